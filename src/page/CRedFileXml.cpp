// The page's native XML markup: writing the whole page or its selection, and loading a parsed
// document or a markup file in its place.
#include "page/CRedFile.h"

#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedUser.h"
#include "render/Pictures.h"
#include "shared/EngineState.h"
#include "shared/FixedText.h"
#include "xml/CR360Reader.h"
#include "xml/CR360Writer.h"
#include "xml/NativeMarkupDocument.h"
#include "xml/XmlNode.h"
#include "xml/XmlTagWriters.h"

namespace {

// Names compared without regard to letter case; key is lower case.
bool NameIs(std::u16string_view name, std::u16string_view key) {
    if (name.size() != key.size())
        return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != key[i])
            return false;
    }
    return true;
}

bool IsEntitiesName(std::u16string_view name) {
    return NameIs(name, u"entities");
}

NativeHeaderValues HeaderOf(const CRedFile& page) {
    NativeHeaderValues h;
    h.Scale = page.m_OriginalScaling;
    h.OrigoX = page.m_OriginalTranslationX;
    h.OrigoY = page.m_OriginalTranslationY;
    h.MediaMinX = page.m_MediaMinX;
    h.MediaMaxX = page.m_MediaMaxX;
    h.MediaMinY = page.m_MediaMinY;
    h.MediaMaxY = page.m_MediaMaxY;
    h.MediaMinZ = page.m_MediaMinZ;
    h.MediaMaxZ = page.m_MediaMaxZ;
    h.DirectionX = page.m_DirectionX;
    h.DirectionY = page.m_DirectionY;
    return h;
}

// Every element child of an author's Entities becomes an element of the author. taken holds
// the handles on the page, so that each stored handle is tested once against all of them.
// Without it (no memory for the set) each test walks the page.
// False when memory ran out for an element: the document is then not read whole, which the
// load must not report as success. The elements read so far stay.
bool ReadEntities(CRedUser& user, const XmlNode& entities, std::unordered_set<uint32_t>* taken) {
    const int32_t count = entities.GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        const XmlNode* record = entities.GetChildAt(i);
        if (record == nullptr || record->m_Type != XML_NODE_ELEMENT)
            continue;
        CRedElement* element = nullptr;
        if (!user.NewElement(&element) || element == nullptr)
            return false;
        element->LoadXML(record, taken);
    }
    return true;
}

} // namespace

int CRedFile::WriteMarkupXml(CRedIO* stream, BOOL selectedOnly) {
    if (stream == nullptr)
        return 0;
    WriteNativeDocumentStart(stream, HeaderOf(*this), m_UserCount);
    for (int i = 0; i < m_UserCount; ++i) {
        CRedUser* user = m_Users[i].get();
        if (user == nullptr)
            continue;
        WriteNativeUserStart(stream, user->m_Name);
        if (selectedOnly)
            user->WriteSelectedXml(stream);
        else
            user->WriteXml(stream);
        WriteNativeUserEnd(stream);
    }
    WriteNativeDocumentEnd(stream);
    return 1;
}

namespace {

int SaveXml(CRedFile& page, LPCWSTR path, BOOL selectedOnly) {
    CRedIO io(page.m_pOwner);
    if (!io.OpenWrite(path))
        return 0;
    page.WriteMarkupXml(&io, selectedOnly);
    io.Close();
    // A failed write or upload must not pass for a saved page.
    return page.m_pOwner != nullptr && page.m_pOwner->m_LastError != 0 ? 0 : 1;
}

} // namespace

int CRedFile::SaveFileXML(LPCWSTR path) {
    return SaveXml(*this, path, 0);
}

int CRedFile::ExportSelectedXml(LPCWSTR path) {
    return SaveXml(*this, path, 1);
}

namespace {

// The "R360" document names its one author by the last ID under Users; "Web" without one.
std::u16string R360AuthorName(const XmlNode& root) {
    std::u16string name = u"Web";
    const XmlNode* users = root.GetChild(u"Users");
    if (users == nullptr)
        return name;
    for (int32_t i = 0; i < users->GetChildCount(); ++i) {
        const XmlNode* user = users->GetChildAt(i);
        if (user == nullptr || user->m_Type != XML_NODE_ELEMENT)
            continue;
        for (int32_t j = 0; j < user->GetChildCount(); ++j) {
            const XmlNode* id = user->GetChildAt(j);
            if (id != nullptr && id->m_Type == XML_NODE_ELEMENT && NameIs(id->m_Name, u"id"))
                name = std::u16string_view(id->m_Value);
        }
    }
    return name;
}

struct R360Load {
    CRedUser& author;
    const CR360Reader& reader;
    std::unordered_set<uint32_t>& taken;
};

// One entity into a new element of the author; null when it could not be taken whole.
CRedElement* ReadR360Entity(R360Load& load, const XmlNode& entity) {
    CRedElement* element = nullptr;
    if (!load.author.NewElement(&element) || element == nullptr)
        return nullptr;
    if (load.reader.ReadEntity(*element, entity) != S_OK)
        return nullptr;
    CopyFixedText(element->CreatedBy, CRedElement::kNameSize, FixedTextView(load.author.m_Name));
    load.taken.insert(element->Handle);
    return element;
}

bool IsNestedEntity(const XmlNode& node) {
    return node.m_Type == XML_NODE_ELEMENT &&
           std::u16string_view(node.m_Name).substr(0, 6) == u"Entity";
}

// An entity and the entities nested in it, right after it; a nested line or dimension groups
// itself and its parent.
bool ReadR360Group(R360Load& load, const XmlNode& entity) {
    CRedElement* parent = ReadR360Entity(load, entity);
    if (parent == nullptr)
        return false;
    for (int32_t i = 0; i < entity.GetChildCount(); ++i) {
        const XmlNode* child = entity.GetChildAt(i);
        if (child == nullptr || !IsNestedEntity(*child))
            continue;
        CRedElement* nested = ReadR360Entity(load, *child);
        if (nested == nullptr)
            return false;
        if (nested->Type == ELEMENT_LINE) {
            nested->Flags2 |= ELEMENT_FLAG2_GROUPED;
            parent->Flags2 |= ELEMENT_FLAG2_GROUPED;
        }
    }
    return true;
}

// The "R360" document is read into an author of its own first: only a document read whole
// replaces the page's authors (or joins them), so that one that cannot be trusted (a picture
// that is no PNG, more entities than an author holds, no memory) leaves the page as it was.
int ReadR360Document(CRedFile& page, const XmlNode& root, const MarkupHeaderInfo& info,
                     const NativeHeaderDialect& dialect, CRedFile::XmlAuthorMode mode) {
    const XmlNode* entities = root.GetChild(u"Entities");
    if (entities == nullptr)
        return 0; // no markup in it
    const bool add = mode == CRedFile::XmlAddAuthors;
    if (add && page.m_UserCount >= CRedFile::kMaxUsers)
        return 0;
    try {
        const std::u16string name = R360AuthorName(root);
        auto author = std::make_unique<CRedUser>(name.c_str(), &page, page.m_pOwner);
        // Handles of what stays on the page: the extra author's, and every author's when the
        // document joins them.
        std::unordered_set<uint32_t> taken;
        for (int a = add ? 0 : page.m_UserCount; a < page.GetAuthorCount(); ++a) {
            for (int i = 0; i < page.GetAuthorElementCount(a); ++i) {
                if (const CRedElement* element = page.GetAuthorElement(a, i))
                    taken.insert(element->Handle);
            }
        }
        R360ReadContext context;
        context.FormatCode = dialect.FormatCode;
        context.Version = dialect.R360Version;
        context.DocType = page.m_DocType;
        context.Taken = &taken;
        const CR360Reader reader(context);
        R360Load load{*author, reader, taken};
        for (int32_t i = 0; i < entities->GetChildCount(); ++i) {
            const XmlNode* entity = entities->GetChildAt(i);
            if (entity != nullptr && entity->m_Type == XML_NODE_ELEMENT &&
                !ReadR360Group(load, *entity))
                return 0;
        }
        if (!add) {
            for (int i = 0; i < page.m_UserCount; ++i)
                page.m_Users[i].reset();
            page.m_UserCount = 0;
            page.m_HitElement = -1;
            page.m_HitUser = 0;
        }
        page.m_CurrentUser = page.m_UserCount;
        page.m_Users[page.m_UserCount++] = std::move(author);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    page.m_Header = info;
    page.Ok2Save = 1;
    return 1;
}

R360PageValues R360ValuesOf(const CRedFile& page) {
    R360PageValues v;
    v.Scale = page.m_OriginalScaling;
    v.OrigoX = page.m_OriginalTranslationX;
    v.OrigoY = page.m_OriginalTranslationY;
    v.DirectionX = page.m_DirectionX;
    v.DirectionY = page.m_DirectionY;
    v.MediaMinX = page.m_MediaMinX;
    v.MediaMinY = page.m_MediaMinY;
    v.HasDepth = page.m_HasDepth != 0;
    v.Pdf = page.FilterIs(kR360PdfFilter);
    v.FileName = FixedTextView(GetFileNamePartOrWhole(page.m_DrawingPath),
                               FixedTextLength(page.m_DrawingPath));
    return v;
}

} // namespace

int CRedFile::Write360Markup(CRedIO* stream) {
    if (stream == nullptr)
        return 0;
    CR360Writer writer(stream, R360ValuesOf(*this));
    writer.WriteDocumentStart();
    // Counted before the purge of deleted new elements, as the list of authors is written first.
    for (int i = 0; i < m_UserCount; ++i) {
        const CRedUser* user = m_Users[i].get();
        if (user != nullptr && user->GetElementCount() != 0)
            writer.WriteUser(user->m_Name);
    }
    writer.WriteEntitiesStart();
    for (int i = 0; i < m_UserCount; ++i) {
        if (CRedUser* user = m_Users[i].get())
            user->Write360Xml(writer);
    }
    writer.WriteDocumentEnd();
    return 1;
}

int CRedFile::Save360XML(LPCWSTR path) {
    CRedIO io(m_pOwner);
    if (!io.OpenWrite(path))
        return 0;
    try {
        Write360Markup(&io);
    } catch (const std::bad_alloc&) {
        WriteUtf8Failed(&io); // the page values could not be had: nothing was written
    }
    io.Close();
    // A failed write, picture or upload must not pass for a saved page.
    return m_pOwner != nullptr && m_pOwner->m_LastError != 0 ? 0 : 1;
}

int CRedFile::ReadMarkupXml(const XmlNode* root, XmlAuthorMode mode) {
    if (root == nullptr)
        return 0;
    const XmlNode* header = root->GetChild(u"Header");
    if (header == nullptr)
        return 0;
    MarkupHeaderInfo info;
    NativeHeaderDialect dialect;
    ReadNativeHeader(*header, info, dialect);
    if (dialect.IsR360)
        return ReadR360Document(*this, *root, info, dialect, mode);
    // Without Users the document holds no markup sets: the page keeps its own authors.
    const XmlNode* users = root->GetChild(u"Users");
    if (users == nullptr)
        return 0;

    if (mode == XmlReplaceAuthors) {
        for (int i = 0; i < m_UserCount; ++i)
            m_Users[i].reset();
        m_UserCount = 0;
        m_CurrentUser = 0;
        m_HitElement = -1;
        m_HitUser = 0;
    }
    m_Header = info;

    // Handles taken on the page by what stays: the extra author's elements, and the authors
    // read before when the document adds to them.
    std::unordered_set<uint32_t> takenSet;
    std::unordered_set<uint32_t>* taken = &takenSet;
    try {
        for (int a = 0; a < GetAuthorCount(); ++a) {
            for (int i = 0; i < GetAuthorElementCount(a); ++i) {
                if (const CRedElement* element = GetAuthorElement(a, i))
                    takenSet.insert(element->Handle);
            }
        }
    } catch (const std::bad_alloc&) {
        taken = nullptr;
    }

    const int32_t count = users->GetChildCount();
    for (int32_t i = 0; i < count; ++i) {
        const XmlNode* userNode = users->GetChildAt(i);
        if (userNode == nullptr || userNode->m_Type != XML_NODE_ELEMENT)
            continue;
        const char16_t* name = userNode->GetAttrValue(u"name");
        if (m_UserCount >= kMaxUsers)
            continue; // 1000 authors: this one is skipped with its elements
        if (!AddUser(name != nullptr ? name : u""))
            return 0; // out of memory: what was read stays, the load fails
        CRedUser* user = GetCurrentUser();
        const int32_t parts = userNode->GetChildCount();
        for (int32_t j = 0; j < parts && user != nullptr; ++j) {
            const XmlNode* part = userNode->GetChildAt(j);
            if (part != nullptr && part->m_Type == XML_NODE_ELEMENT &&
                IsEntitiesName(part->m_Name) && !ReadEntities(*user, *part, taken))
                return 0;
        }
    }
    Ok2Save = 1;
    return 1;
}

CRedFile::XmlFileLoad CRedFile::LoadXmlMarkupFile(LPCWSTR path, XmlAuthorMode mode) {
    std::u16string text;
    switch (ReadXmlFileText(path, text)) {
    case XML_FILE_UNREADABLE:
        return XmlFileUnreadable;
    case XML_FILE_NOT_TEXT:
        return XmlFileNotMarkup;
    case XML_FILE_TEXT:
        break;
    }
    if (text.find(u"<VantrellMarkup>") == std::u16string::npos)
        return XmlFileNotMarkup;
    XmlDefaultParseOptions.ClearError();
    XmlNode root;
    if (root.Load(std::move(text), XmlDefaultParseOptions) == nullptr)
        return XmlFileBroken;
    return ReadMarkupXml(&root, mode) ? XmlFileTaken : XmlFileBroken;
}

HRESULT CRedFile::LoadFileXML(LPCWSTR path, XmlAuthorMode mode) {
    // A file without markup text loads nothing, which is no failure.
    const XmlFileLoad load = LoadXmlMarkupFile(path, mode);
    return load == XmlFileBroken || load == XmlFileUnreadable ? E_FAIL : S_OK;
}
