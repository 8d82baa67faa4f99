// The page's native XML markup: writing the whole page or its selection, and loading a parsed
// document or a markup file in its place.
#include "page/CRedFile.h"

#include <new>
#include <string>
#include <string_view>
#include <unordered_set>

#include "element/CRedElement.h"
#include "io/CRedIO.h"
#include "page/CRedUser.h"
#include "shared/EngineState.h"
#include "xml/NativeMarkupDocument.h"
#include "xml/XmlNode.h"

namespace {

bool IsEntitiesName(std::u16string_view name) {
    static constexpr char16_t kName[] = u"entities";
    if (name.size() != 8)
        return false;
    for (size_t i = 0; i < 8; ++i) {
        char16_t c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != kName[i])
            return false;
    }
    return true;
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

int CRedFile::ReadMarkupXml(const XmlNode* root, XmlAuthorMode mode) {
    if (root == nullptr)
        return 0;
    const XmlNode* header = root->GetChild(u"Header");
    if (header == nullptr)
        return 0;
    MarkupHeaderInfo info;
    NativeHeaderDialect dialect;
    ReadNativeHeader(*header, info, dialect);
    // The other dialect is not read here: its document counts as unknown.
    if (dialect.IsR360)
        return 0;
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
    if (root.Load(text.c_str(), text.size(), XmlDefaultParseOptions) == nullptr)
        return XmlFileBroken;
    return ReadMarkupXml(&root, mode) ? XmlFileTaken : XmlFileBroken;
}

HRESULT CRedFile::LoadFileXML(LPCWSTR path, XmlAuthorMode mode) {
    // A file without markup text loads nothing, which is no failure.
    const XmlFileLoad load = LoadXmlMarkupFile(path, mode);
    return load == XmlFileBroken || load == XmlFileUnreadable ? E_FAIL : S_OK;
}
