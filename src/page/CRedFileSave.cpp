// Saving a page's markup as binary markup files: the page save (shared file with its merge, per-
// author file, stream), the single-author save, the removal of flagged authors, the binary export
// of the selection and the refresh.
//
// Every local file is written beside its target and takes its place only when every write
// succeeded (CRedIO's local writer), so a save that fails half way leaves the stored file as it
// was. The merge reads storage into the page before the other authors in memory are given up,
// and a reload that fails stops the save with the page and the file untouched.
#include "page/CRedFile.h"

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedUser.h"
#include "page/MarkupFileNames.h"
#include "platform/atl/WideCase.h"
#include "platform/sys/Clock.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// What goes into the header besides what the page holds.
struct HeaderValues {
    BOOL SingleAuthor = 0;
    INT BlockCount = 0;
    uint32_t KeepWord = 1; // 0 from DeleteUsers; never read
};

void WriteHeader(CRedFile& page, CRedIO& io, const HeaderValues& values) {
    page.WriteMarkupHeader(&io, values.SingleAuthor, values.BlockCount, values.KeepWord);
}

void WriteTrailer(CRedFile& page, CRedIO& io) {
    page.WriteMarkupTrailer(&io);
}

bool NoError(const CRedFile& page) {
    return page.m_pOwner == nullptr || page.m_pOwner->m_LastError == 0;
}

void SetError(const CRedFile& page, INT code) {
    if (page.m_pOwner != nullptr)
        page.m_pOwner->m_LastError = code;
}

const char16_t* Signature(const CRedFile& page) {
    return page.m_pOwner != nullptr ? page.m_pOwner->m_Signature : EngineState::kUnknownSignature;
}

bool SameSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

// A set read from storage is the stored form of an author in memory when it came from the file
// that author lives in, under the same name, with the same time stamp.
bool IsStoredFormOf(const CRedUser& stored, const CRedUser& author) {
    return author.m_SourcePath[0] != 0 &&
           FixedTextView(stored.m_SourcePath) == FixedTextView(author.m_SourcePath) &&
           FixedTextView(stored.m_Name) == FixedTextView(author.m_Name) &&
           SameSecond(stored.m_TimeStamp, author.m_TimeStamp);
}

// An element is known by its handle and its creation stamp.
uint64_t ElementKey(const CRedElement& e) {
    const SYSTEMTIME& t = e.Created;
    uint64_t stamp = 0;
    for (const WORD part :
         {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds})
        stamp = stamp * 1000003u + part;
    return (uint64_t(e.Handle) << 32) ^ stamp;
}

// A stored set stands for an author's set when it is that set as stored in the author's file, or
// that set or an earlier form of it wherever stored (a copy of the file holds it too): the same
// author, and every element of the stored set is among the author's (elements read from a file
// are never dropped, only marked deleted).
bool StandsFor(const CRedUser& stored, const CRedUser& author) {
    if (CompareNoCaseW(FixedTextView(stored.m_Name), FixedTextView(author.m_Name)) != 0)
        return false;
    if (IsStoredFormOf(stored, author))
        return true;
    std::unordered_set<uint64_t> keys;
    for (int i = 0; i < author.GetElementCount(); ++i)
        keys.insert(ElementKey(*author.GetElement(i)));
    for (int i = 0; i < stored.GetElementCount(); ++i)
        if (keys.count(ElementKey(*stored.GetElement(i))) == 0)
            return false;
    return true;
}

// What a save changes of the author it stamps, to put back when the save fails: the author then
// still matches its stored form, and the page still counts as changed.
struct AuthorStamp {
    char16_t Name[CRedUser::kNameSize];
    char16_t SourcePath[CRedUser::kPathSize];
    SYSTEMTIME TimeStamp;
    BOOL OwnFile;
    uint32_t RedlinesChanged;
};

AuthorStamp Remember(const CRedFile& page, const CRedUser& user) {
    AuthorStamp stamp;
    std::memcpy(stamp.Name, user.m_Name, sizeof(stamp.Name));
    std::memcpy(stamp.SourcePath, user.m_SourcePath, sizeof(stamp.SourcePath));
    stamp.TimeStamp = user.m_TimeStamp;
    stamp.OwnFile = user.m_OwnFile;
    stamp.RedlinesChanged = page.RedlinesChanged;
    return stamp;
}

void PutBack(CRedFile& page, CRedUser& user, const AuthorStamp& stamp) {
    std::memcpy(user.m_Name, stamp.Name, sizeof(stamp.Name));
    std::memcpy(user.m_SourcePath, stamp.SourcePath, sizeof(stamp.SourcePath));
    user.m_TimeStamp = stamp.TimeStamp;
    user.m_OwnFile = stamp.OwnFile;
    page.RedlinesChanged = stamp.RedlinesChanged;
}

// The current user's name and the time of the save go on the set that is written.
void Stamp(CRedFile& page, CRedUser& user, std::u16string_view sourcePath) {
    CopyFixedText(user.m_Name, Signature(page));
    GetSystemTime(&user.m_TimeStamp);
    CopyFixedText(user.m_SourcePath, sourcePath);
    page.RedlinesChanged = 0;
}

// Writes one author's set with header and trailer to an open target; 1 when every write and the
// close succeeded.
int WriteSingleAuthor(CRedFile& page, CRedIO& io, CRedUser& user) {
    HeaderValues values;
    values.SingleAuthor = 1;
    values.BlockCount = 1;
    WriteHeader(page, io, values);
    user.WriteUserBlock(&io);
    WriteTrailer(page, io);
    io.Close();
    return NoError(page) ? 1 : 0;
}

// The page's tables that a reload replaces, kept to be put back when the reload fails.
struct PageTables {
    explicit PageTables(const CRedFile& page)
        : Views(std::make_unique<SavedView[]>(CRedFile::kMaxViews)), Layers(page.m_Layers),
          ViewCount(page.m_ViewCount), LayerCount(page.m_LayerCount), Settings(page.m_Settings),
          Header(page.m_Header) {
        std::copy(page.m_Views, page.m_Views + CRedFile::kMaxViews, Views.get());
    }
    void Restore(CRedFile& page) const {
        std::copy(Views.get(), Views.get() + CRedFile::kMaxViews, page.m_Views);
        page.m_Layers = Layers;
        page.m_ViewCount = ViewCount;
        page.m_LayerCount = LayerCount;
        page.m_Settings = Settings;
        page.m_Header = Header;
    }

    std::unique_ptr<SavedView[]> Views;
    OnDemandArray<MarkupLayer, CRedFile::kMaxLayers> Layers;
    INT ViewCount;
    INT LayerCount;
    MarkupSettings Settings;
    MarkupHeaderInfo Header;
};

// Moves every author of the table out, in order; the table is left empty.
std::vector<std::unique_ptr<CRedUser>> TakeUsers(CRedFile& page) {
    std::vector<std::unique_ptr<CRedUser>> users;
    users.reserve(static_cast<size_t>(std::max<int>(page.m_UserCount, 0)));
    for (int i = 0; i < page.m_UserCount; ++i)
        users.push_back(std::move(page.m_Users[i]));
    page.m_UserCount = 0;
    page.m_CurrentUser = 0;
    return users;
}

void ClearUsers(CRedFile& page) {
    for (int i = 0; i < page.m_UserCount; ++i)
        page.m_Users[i].reset();
    page.m_UserCount = 0;
    page.m_CurrentUser = 0;
}

void PutUsersBack(CRedFile& page, std::vector<std::unique_ptr<CRedUser>>& users, int current) {
    ClearUsers(page);
    for (auto& user : users)
        page.m_Users[page.m_UserCount++] = std::move(user);
    page.m_CurrentUser = static_cast<SHORT>(current);
}

// The page as it was before a merge, to be put back when the save fails: its authors in their
// order (those the merged table does not hold are kept here), the current index, the tables the
// reload replaced and the load flag.
class PageBeforeMerge {
public:
    explicit PageBeforeMerge(CRedFile& page) : m_Tables(page), m_Current(page.m_CurrentUser) {}
    const MarkupSettings& Settings() const { return m_Tables.Settings; }

    // Takes the page's authors; the table is left empty.
    std::vector<CRedUser*> TakeAuthors(CRedFile& page) {
        m_Held = TakeUsers(page);
        std::vector<CRedUser*> order;
        for (const auto& user : m_Held)
            order.push_back(user.get());
        m_Order = order;
        return order;
    }
    // Hands an author over to the merged table.
    std::unique_ptr<CRedUser> Lend(CRedUser* user) {
        for (auto& held : m_Held)
            if (held.get() == user)
                return std::move(held);
        return nullptr;
    }
    void Restore(CRedFile& page) {
        std::vector<std::unique_ptr<CRedUser>> table = TakeUsers(page);
        std::vector<std::unique_ptr<CRedUser>> back;
        for (CRedUser* user : m_Order) {
            std::unique_ptr<CRedUser> own = Lend(user);
            for (auto& lent : table)
                if (!own && lent.get() == user)
                    own = std::move(lent);
            back.push_back(std::move(own));
        }
        PutUsersBack(page, back, m_Current);
        m_Tables.Restore(page);
        page.m_Loaded = 1;
    }

private:
    PageTables m_Tables;
    int m_Current;
    std::vector<CRedUser*> m_Order;
    std::vector<std::unique_ptr<CRedUser>> m_Held;
};

// Removes the authors of the table for which which() holds; the others keep their order.
template <class Which> void DropWhere(CRedFile& page, Which which) {
    for (int i = page.m_UserCount - 1; i >= 0; --i)
        if (page.m_Users[i] && which(*page.m_Users[i]))
            page.DeleteUser(static_cast<uint16_t>(i));
}

int IndexWhere(const CRedFile& page, const CRedUser& author,
               bool (*test)(const CRedUser&, const CRedUser&), bool storedFirst) {
    for (int i = 0; i < page.m_UserCount; ++i)
        if (page.m_Users[i] &&
            (storedFirst ? test(*page.m_Users[i], author) : test(author, *page.m_Users[i])))
            return i;
    return -1;
}

// Reads the sets in storage again so that what others saved meanwhile survives the save; the
// current author keeps its edits from memory. On failure (the host refused the file, a read
// failed or came short, no room) the page is as it was, the last-error word says why, and the
// answer is false.
//
// What was read stands for the other authors in memory that came from the files read: their
// sets there replace them (or, gone from there, they go). The other authors in memory that came
// from elsewhere (a save to a new path, a file gone or emptied meanwhile) stay and are written,
// unless what was read holds the same set. Stored sets that stand for the current author (its
// own earlier save, or the set it was read from) are dropped, as is the empty set the load adds
// for the current user, so the user's set is stored once; another set of the same user stays.
bool MergeWithStorage(CRedFile& page, PageBeforeMerge& before) {
    const int current = page.m_CurrentUser;
    if (current < 0 || current >= page.m_UserCount)
        return false;
    const std::vector<CRedUser*> authors = before.TakeAuthors(page);
    CRedUser& kept = *authors[static_cast<size_t>(current)];

    page.m_Loaded = 0;
    int loaded = 0;
    try {
        loaded = page.LoadPage(CRedFile::LoadPurpose::ReadStorage);
    } catch (const std::bad_alloc&) {
        loaded = 0;
        SetError(page, CRedIO::kErrRead); // what storage holds could not be taken in
    }
    if (!loaded || !NoError(page)) {
        if (NoError(page))
            SetError(page, CRedIO::kErrOpenRead); // the host refused the stored file
        before.Restore(page);
        return false;
    }
    page.m_Settings = before.Settings();

    if (page.m_ChosenSet < 0) {
        // The new empty set of the current user that the load added stands for the kept author.
        CRedUser* added = page.GetCurrentUser();
        if (added != nullptr && added->GetElementCount() == 0 && added->m_SourcePath[0] == 0)
            page.DeleteUser(static_cast<uint16_t>(page.m_CurrentUser));
    }
    std::unordered_set<std::u16string> read;
    for (int i = 0; i < page.m_UserCount; ++i)
        if (page.m_Users[i]->m_SourcePath[0] != 0)
            read.insert(std::u16string(FixedTextView(page.m_Users[i]->m_SourcePath)));
    DropWhere(page, [&](const CRedUser& stored) { return StandsFor(stored, kept); });

    std::vector<CRedUser*> staying;
    for (size_t i = 0; i < authors.size(); ++i) {
        CRedUser& author = *authors[i];
        if (&author == &kept || read.count(std::u16string(FixedTextView(author.m_SourcePath))))
            continue;
        const int older = IndexWhere(page, author, StandsFor, true);
        if (older >= 0)
            page.DeleteUser(static_cast<uint16_t>(older)); // the same set: memory's is newer
        else if (IndexWhere(page, author, StandsFor, false) >= 0)
            continue; // storage holds a newer form of it
        staying.push_back(&author);
    }
    staying.push_back(&kept);
    if (page.m_UserCount + static_cast<int>(staying.size()) > CRedFile::kMaxUsers) {
        // No room for the page's sets beside every stored set: nothing is given up.
        SetError(page, CRedIO::kErrOpenRead);
        before.Restore(page);
        return false;
    }
    for (CRedUser* author : staying)
        page.m_Users[page.m_UserCount++] = before.Lend(author);
    page.m_CurrentUser = static_cast<SHORT>(page.m_UserCount - 1);
    return true;
}

// The merge runs unless the other sets in memory were changed on purpose: when the page holds
// other authors, and for a shared file also when the current author is alone, so that a set
// another user stored in the file after this page was loaded is not overwritten.
bool NeedsMerge(const CRedFile& page) {
    // A page the host never bound has read no storage and cannot read it now.
    if (page.OtherUsersChanged || !page.m_pContainer)
        return false;
    if (page.m_UserCount > 1)
        return true;
    const bool shared = page.m_MarkupPath[0] != 0 ||
                        (page.m_pOwner != nullptr && IsSharedNaming(page.m_pOwner->m_FileType));
    return !page.m_pStream && shared;
}

int SaveToStream(CRedFile& page, CRedUser& user) {
    const AuthorStamp before = Remember(page, user);
    Stamp(page, user, u"");
    user.m_OwnFile = 1;
    if (user.GetElementCount() == 0)
        return 1;
    CRedIO io(page.m_pOwner);
    if (!io.OpenStreamWrite(page.m_pStream)) {
        PutBack(page, user, before);
        return 0;
    }
    if (WriteSingleAuthor(page, io, user))
        return 1;
    PutBack(page, user, before);
    return 0;
}

// Per-author file: the author's own file once it has one, else the first free name beside the
// base path, taken exclusively.
int SavePerAuthor(CRedFile& page, CRedUser& user, const std::u16string& basePath) {
    const AuthorStamp before = Remember(page, user);
    std::u16string target(FixedTextView(user.m_SourcePath));
    Stamp(page, user, target);
    user.m_OwnFile = 1;
    if (user.GetElementCount() == 0)
        return 1;
    bool reserved = false;
    if (target.empty()) {
        if (ReservePerAuthorFile(basePath, page.m_pOwner->m_FileType, target) != RESERVE_TAKEN ||
            target.size() >= CRedUser::kPathSize) {
            PutBack(page, user, before);
            SetError(page, CRedIO::kErrOpenWrite); // no free name, or the folder takes no file
            return 0;
        }
        reserved = true;
        CopyFixedText(user.m_SourcePath, target);
    }
    CRedIO io(page.m_pOwner);
    const bool written = io.OpenWrite(target.c_str()) && WriteSingleAuthor(page, io, user);
    if (written)
        return 1;
    if (reserved) {
        INT error = page.m_pOwner->m_LastError;
        io.Remove(target.c_str()); // the empty file that held the name
        page.m_pOwner->m_LastError = error;
    }
    PutBack(page, user, before);
    return 0;
}

int SaveShared(CRedFile& page, CRedUser& user, const std::u16string& target) {
    const AuthorStamp before = Remember(page, user);
    Stamp(page, user, target);
    std::vector<BOOL> ownFiles;
    int withElements = 0;
    for (int i = 0; i < page.m_UserCount; ++i) {
        CRedUser* author = page.GetUser(i);
        ownFiles.push_back(author != nullptr ? author->m_OwnFile : 0);
        if (author != nullptr) {
            author->m_OwnFile = 0;
            if (author->GetElementCount() > 0)
                ++withElements;
        }
    }
    if (withElements == 0)
        return 1; // nothing to store: the file stays as it was
    CRedIO io(page.m_pOwner);
    if (io.OpenWrite(target.c_str())) {
        HeaderValues values;
        values.BlockCount = withElements;
        WriteHeader(page, io, values);
        for (int i = 0; i < page.m_UserCount; ++i) {
            CRedUser* author = page.GetUser(i);
            if (author != nullptr && author->GetElementCount() > 0)
                author->WriteUserBlock(&io);
        }
        WriteTrailer(page, io);
        io.Close();
        if (NoError(page))
            return 1;
    }
    for (int i = 0; i < page.m_UserCount && i < static_cast<int>(ownFiles.size()); ++i)
        if (CRedUser* author = page.GetUser(i))
            author->m_OwnFile = ownFiles[static_cast<size_t>(i)];
    PutBack(page, user, before);
    return 0;
}

} // namespace

namespace {

// The page save once the page holds what is to be written.
int SaveMerged(CRedFile& page) {
    CRedUser* user = page.GetCurrentUser();
    if (user == nullptr || page.m_pOwner == nullptr) {
        SetError(page, CRedIO::kErrWrite);
        return 0;
    }
    if (page.m_pStream)
        return SaveToStream(page, *user);

    const MarkupNaming naming = NamingOf(*page.m_pOwner);
    std::u16string target;
    if (page.m_MarkupPath[0] != 0) {
        // The merge names the file by the naming rules too: their subfolder is made as well.
        target = FixedTextView(page.m_MarkupPath);
        std::u16string rules;
        if (MarkupBasePath(naming, FixedTextView(page.m_DrawingPath), rules) && rules == target)
            EnsureMarkupFolder(naming, target);
        return SaveShared(page, *user, target);
    }
    const bool perAuthor = !IsSharedNaming(naming.FileType);
    if (perAuthor && user->m_SourcePath[0] != 0)
        return SavePerAuthor(page, *user, std::u16string());
    if (!MarkupBasePath(naming, FixedTextView(page.m_DrawingPath), target)) {
        SetError(page, CRedIO::kErrOpenWrite); // the settings name no folder to write in
        return 0;
    }
    EnsureMarkupFolder(naming, target);
    return perAuthor ? SavePerAuthor(page, *user, target) : SaveShared(page, *user, target);
}

} // namespace

// A save that fails leaves the page as it was before the merge, and says why.
int CRedFile::SavePage() {
    if (m_UserCount <= 0) {
        RedlinesChanged = 0;
        return 1;
    }
    if (!NeedsMerge(*this))
        return SaveMerged(*this);
    PageBeforeMerge before(*this);
    if (!MergeWithStorage(*this, before))
        return 0;
    const int saved = SaveMerged(*this);
    if (!saved) {
        if (NoError(*this))
            SetError(*this, CRedIO::kErrWrite);
        before.Restore(*this);
    }
    return saved;
}

int CRedFile::SaveCurrentUser(LPCWSTR path) {
    if (m_UserCount <= 0) {
        RedlinesChanged = 0;
        return 1;
    }
    CRedUser* user = GetCurrentUser();
    if (path == nullptr || path[0] == 0 || user == nullptr) {
        SetError(*this, CRedIO::kErrOpenWrite);
        return 0;
    }
    const std::u16string target(path);
    if (target.size() >= CRedUser::kPathSize) {
        SetError(*this, CRedIO::kErrOpenWrite);
        return 0;
    }
    const AuthorStamp before = Remember(*this, *user);
    Stamp(*this, *user, target);
    user->m_OwnFile = 1;
    if (user->GetElementCount() == 0)
        return 1;
    CRedIO io(m_pOwner);
    if (io.OpenWrite(target.c_str()) && WriteSingleAuthor(*this, io, *user))
        return 1;
    PutBack(*this, *user, before);
    return 0;
}

int CRedFile::ExportSelectedBinary(LPCWSTR path) {
    CRedUser* user = GetCurrentUser();
    if (user == nullptr || user->GetElementCount() == 0)
        return 0;
    CRedIO io(m_pOwner);
    if (!io.OpenWrite(path))
        return 0;
    HeaderValues values;
    values.SingleAuthor = 1;
    values.BlockCount = 1;
    WriteHeader(*this, io, values);
    user->WriteElementsBlock(&io, true);
    io.Close();
    return NoError(*this) ? 1 : 0;
}

// A reload after a failed save would drop the edits that could not be stored: the page then
// stays as it is. A reload that fails leaves the page as the save left it.
void CRedFile::RefreshFile() {
    if (!SavePage())
        return;
    PageBeforeMerge before(*this);
    before.TakeAuthors(*this);
    m_Loaded = 0;
    if (!LoadPage() || !NoError(*this))
        before.Restore(*this);
}

namespace {

// Rewrites the shared file without the flagged sets set aside in kept; the file is read into the
// (empty) table first. A file that cannot be read whole is left as it is. When no set remains the
// file is removed.
void RewriteSharedFile(CRedFile& page, const std::u16string& path,
                       const std::vector<std::unique_ptr<CRedUser>>& kept) {
    CRedIO io(page.m_pOwner);
    if (!io.OpenRead(path.c_str())) {
        if (!io.Exists(path.c_str()))
            SetError(page, 0);
        return;
    }
    const PageTables tables(page);
    page.m_ChosenSet = -1;
    const int taken = page.LoadMarkupFile(path.c_str(), &io, 1);
    io.Close();
    // A file that is not read whole, or not read as markup at all, is left as it is.
    if (!taken || !NoError(page)) {
        tables.Restore(page);
        return;
    }
    for (int i = page.m_UserCount - 1; i >= 0; --i) {
        const CRedUser* stored = page.m_Users[i].get();
        for (const auto& author : kept) {
            if (stored != nullptr && author && author->m_DeleteFlag &&
                IsStoredFormOf(*stored, *author)) {
                page.DeleteUser(static_cast<uint16_t>(i));
                break;
            }
        }
    }
    if (page.m_UserCount == 0) {
        io.Remove(path.c_str());
        return;
    }
    CRedIO out(page.m_pOwner);
    if (!out.OpenWrite(path.c_str()))
        return;
    HeaderValues values;
    values.BlockCount = page.m_UserCount;
    values.KeepWord = 0;
    WriteHeader(page, out, values);
    for (int i = 0; i < page.m_UserCount; ++i)
        if (CRedUser* author = page.GetUser(i))
            author->WriteUserBlock(&out);
    WriteTrailer(page, out);
    out.Close();
}

void DeleteFlagged(CRedFile& page, bool (*which)(const CRedUser&), CRedIO* remover) {
    for (int i = page.m_UserCount - 1; i >= 0; --i) {
        const CRedUser* user = page.GetUser(i);
        if (user == nullptr || !user->m_DeleteFlag || !which(*user))
            continue;
        if (remover != nullptr)
            remover->Remove(user->m_SourcePath);
        page.DeleteUser(static_cast<uint16_t>(i));
    }
}

} // namespace

void CRedFile::DeleteUsers() {
    if (CRedUser* current = GetCurrentUser())
        current->m_CurrentMark = 1;

    DeleteFlagged(
        *this, [](const CRedUser& u) { return u.m_SourcePath[0] == 0; }, nullptr);
    CRedIO remover(m_pOwner);
    DeleteFlagged(
        *this, [](const CRedUser& u) { return u.m_OwnFile != 0; }, &remover);

    std::u16string shared;
    for (int i = 0; i < m_UserCount; ++i)
        if (const CRedUser* user = GetUser(i); user != nullptr && user->m_DeleteFlag)
            shared = FixedTextView(user->m_SourcePath);

    if (!shared.empty()) {
        int current = m_CurrentUser;
        std::vector<std::unique_ptr<CRedUser>> kept = TakeUsers(*this);
        try {
            RewriteSharedFile(*this, shared, kept);
        } catch (const std::bad_alloc&) {
            SetError(*this, CRedIO::kErrRead); // the file is left as it was
        }
        PutUsersBack(*this, kept, current);
        DeleteFlagged(
            *this, [](const CRedUser&) { return true; }, nullptr);
    }

    int marked = -1;
    for (int i = 0; i < m_UserCount; ++i)
        if (CRedUser* user = GetUser(i); user != nullptr && user->m_CurrentMark) {
            marked = i;
            user->m_CurrentMark = 0;
        }
    if (marked >= 0)
        m_CurrentUser = static_cast<SHORT>(marked);
    else
        AddUser(Signature(*this));
    UpdateOk2Save();
}
