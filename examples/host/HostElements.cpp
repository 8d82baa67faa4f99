#include "HostElements.h"

#include "HostPage.h"
#include "HostText.h"
#include "vellmark/OleAuto.h"

#include <cstdio>

namespace {

// A BSTR owned by the host for the length of a call.
class Text {
public:
    explicit Text(const std::u16string& text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

std::string Take(BSTR text) {
    std::string out = text ? Narrow(std::u16string_view(text, SysStringLen(text))) : "";
    SysFreeString(text);
    return out;
}

// The second markup file: another author's page with a box and a text, saved beside the
// drawing of the same name.
HRESULT MakeSecondMarkup(IKvRed* red, const std::u16string& drawing) {
    static const char16_t* const kRecords[] = {
        u"<VantrellMarkup><Entity><Type>3</Type><Rect x1=\"100\" y1=\"100\" x2=\"300\" "
        u"y2=\"200\"/></Entity></VantrellMarkup>",
        u"<VantrellMarkup><Entity><Type>5</Type><Text>Checked by the reviewer</Text>"
        u"<Rect x1=\"120\" y1=\"220\" x2=\"400\" y2=\"260\"/></Entity></VantrellMarkup>",
    };
    red->put_Signature(Text(u"Reviewer"));
    Text name(drawing);
    HRESULT hr = red->OpenFile(name);
    if (SUCCEEDED(hr)) {
        IPageContainer* container = CreateHostPageContainer();
        hr = red->OpenPage(name, Text(u"Model"), container);
        container->Release();
    }
    for (const char16_t* record : kRecords) {
        LONG handle = 0;
        if (SUCCEEDED(hr))
            hr = red->AddElementXML(-1, Text(record), &handle);
    }
    if (SUCCEEDED(hr))
        hr = red->SaveFile();
    red->CloseFile(name);
    red->put_Signature(Text(u"Sample host"));
    return hr;
}

void ListAuthors(IKvRed* red) {
    SHORT users = 0;
    red->get_NoOfUsers(&users);
    std::printf("%d author(s) on the page\n", users);
    for (SHORT i = 0; i < users; ++i) {
        BSTR name = nullptr, date = nullptr, file = nullptr;
        red->GetUserInfo(i, &name, &date, &file);
        LONG count = 0;
        red->get_NoOfElements(i, &count);
        std::printf("  author %d: %s, saved %s, %d element(s)\n", i, Take(name).c_str(),
                    Take(date).c_str(), static_cast<int>(count));
        SysFreeString(file);
    }
}

// Every element of every author with its type, handle and text; the first element of the
// current author's import is returned for the delete.
LONG ListElements(IKvRed* red) {
    SHORT users = 0;
    red->get_NoOfUsers(&users);
    LONG last = 0;
    for (SHORT user = 0; user < users; ++user) {
        LONG count = 0;
        red->get_NoOfElements(user, &count);
        for (LONG i = 0; i < count; ++i) {
            LONG handle = 0, type = 0, subType = 0, alt, marker, color, layer, rotation;
            double width = 0;
            red->GetElementInfoIndex(user, i, &handle, &type, &subType, &alt, &marker, &color,
                                     &layer, &width, &rotation);
            BSTR text = nullptr;
            const HRESULT hr = red->GetElementText(handle, &text);
            LONG deleted = 0;
            red->get_IsDeleted(handle, &deleted);
            std::printf("    author %d element %d: handle 0x%08X type %d.%d%s%s%s\n", user,
                        static_cast<int>(i), static_cast<unsigned>(handle), static_cast<int>(type),
                        static_cast<int>(subType), hr == S_OK ? ", text \"" : "",
                        hr == S_OK ? Take(text).c_str() : "", hr == S_OK ? "\"" : "");
            if (deleted)
                std::printf("      (deleted)\n");
            last = handle;
        }
    }
    return last;
}

void PrintDeleted(IKvRed* red, LONG handle, const char* when) {
    LONG deleted = -1;
    red->get_IsDeleted(handle, &deleted);
    std::printf("element 0x%08X %s: IsDeleted %d\n", static_cast<unsigned>(handle), when,
                static_cast<int>(deleted));
}

} // namespace

int ImportAndListElements(IKvRed* red, BSTR drawing, const std::string& folder) {
    HRESULT hr = MakeSecondMarkup(red, Wide(folder + "/second.dwg"));
    std::printf("made %s/second.XCM: 0x%08X\n", folder.c_str(), static_cast<unsigned>(hr));
    red->SetActiveFile(drawing);
    if (FAILED(hr))
        return 1;
    hr = red->ImportFile(Text(Wide(folder + "/second.XCM")));
    std::printf("imported second.XCM into the page: 0x%08X\n", static_cast<unsigned>(hr));
    if (FAILED(hr))
        return 1;
    ListAuthors(red);
    const LONG handle = ListElements(red);
    if (handle == 0)
        return 1;
    hr = red->DeleteElement(handle);
    PrintDeleted(red, handle, "after DeleteElement");
    // Undeleting is a command of the command interpreter.
    LONG result = 0;
    const std::u16string command = u"18:" + Wide(std::to_string(handle));
    hr = red->GenericCmd(Text(command), &result);
    std::printf("GenericCmd %s answered 0x%08X\n", Narrow(command).c_str(),
                static_cast<unsigned>(hr));
    PrintDeleted(red, handle, "after the undelete command");
    return 0;
}
