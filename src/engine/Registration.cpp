/*
 * Builds the registration as a flat list of key, name and value, writes it in order and can take
 * it out again. RegisterServer clears the old class and type library version, then writes entry by
 * entry; the first refused write runs Unregister and ends the call. Unregister does not walk that
 * list but derives the key paths from the same helpers, so an entry placed outside the trees it
 * removes needs a removal step of its own. Nothing is remembered between calls: what may be
 * deleted is decided from the registry's present content.
 */
#include "engine/Registration.h"

#include "platform/sys/Registry.h"
#include "vellmark/IKvRed.h"
#include "vellmark/KvRedIds.h"

#include <string>
#include <vector>

namespace {

constexpr const char16_t* kProgId = u"Vellmark.KvRed.1";
constexpr const char16_t* kVersionIndependentProgId = u"Vellmark.KvRed";
constexpr const char16_t* kDescription = u"KvRed Class";
// Under this model COM creates the object in a single-threaded apartment and marshals calls from
// other apartments to it.
constexpr const char16_t* kThreadingModel = u"Apartment";
constexpr const char16_t* kTypeLibName = u"VELLMARKLib";
// The automation marshaller, which serves dual and dispatch interfaces from their type library.
constexpr const char16_t* kOleAutomationProxy = u"{00020424-0000-0000-C000-000000000046}";

// Gives the registry form 8-4-4-4-12 in braces. The digits are upper case and zero-padded, which
// NamesOurClass relies on when it compares lengths and characters.
std::u16string GuidText(const GUID& g) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out = u"{";
    auto hex = [&](uint64_t v, int digits) {
        // Takes the highest digit first: for four digits the shifts are 12, 8, 4 and 0, so 0x1F
        // gives "001F".
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out.push_back(kDigits[(v >> shift) & 0xF]);
    };
    hex(g.Data1, 8);
    out += u'-';
    hex(g.Data2, 4);
    out += u'-';
    hex(g.Data3, 4);
    out += u'-';
    for (int i = 0; i < 8; ++i) {
        // The fourth group is the first two bytes of Data4; the other six form the last group.
        if (i == 2)
            out += u'-';
        hex(g.Data4[i], 2);
    }
    return out + u"}";
}

// Each part becomes one character, so the text is right for numbers from 0 to 9: 1 and 0 would
// give "1.0".
std::u16string TypeLibVersion() {
    return std::u16string(1, char16_t(u'0' + VELLMARKLib_MajorVersion)) + u"." +
           std::u16string(1, char16_t(u'0' + VELLMARKLib_MinorVersion));
}

std::u16string ClassKey() {
    return u"CLSID\\" + GuidText(CLSID_KvRed);
}
std::u16string TypeLibKey() {
    return u"TypeLib\\" + GuidText(LIBID_VELLMARKLib);
}
std::u16string InterfaceKey(const IID& iid) {
    return u"Interface\\" + GuidText(iid);
}

// Accepts both separators: "C:\a\b.dll" gives "C:\a". A bare file name gives an empty text, and
// HELPDIR is then written empty.
std::u16string Folder(const std::u16string& path) {
    size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// One string value under HKEY_CLASSES_ROOT; an empty name is the key's default value.
struct Entry {
    std::u16string key;
    std::u16string name;
    std::u16string value;
};

// The automation marshaller works from a type description, so the interface key must also name the
// type library and its version, not just the proxy class.
void AddInterface(std::vector<Entry>& e, const IID& iid, const char16_t* name) {
    std::u16string key = InterfaceKey(iid);
    e.push_back({key, u"", name});
    e.push_back({key + u"\\ProxyStubClsid", u"", kOleAutomationProxy});
    e.push_back({key + u"\\ProxyStubClsid32", u"", kOleAutomationProxy});
    e.push_back({key + u"\\TypeLib", u"", GuidText(LIBID_VELLMARKLib)});
    e.push_back({key + u"\\TypeLib", u"Version", TypeLibVersion()});
}

std::vector<Entry> Entries(const std::u16string& modulePath) {
    const std::u16string clsid = GuidText(CLSID_KvRed);
    const std::u16string cls = ClassKey();
    const std::u16string lib = TypeLibKey() + u"\\" + TypeLibVersion();
    // The pointer size of this build picks the platform subkey. The 0 before it is the language
    // identifier for a neutral library.
    const char16_t* platform = sizeof(void*) == 8 ? u"\\0\\win64" : u"\\0\\win32";
    std::vector<Entry> e = {
        {kProgId, u"", kDescription},
        {std::u16string(kProgId) + u"\\CLSID", u"", clsid},
        {kVersionIndependentProgId, u"", kDescription},
        {std::u16string(kVersionIndependentProgId) + u"\\CLSID", u"", clsid},
        {std::u16string(kVersionIndependentProgId) + u"\\CurVer", u"", kProgId},
        {cls, u"", kDescription},
        {cls + u"\\ProgID", u"", kProgId},
        {cls + u"\\VersionIndependentProgID", u"", kVersionIndependentProgId},
        {cls + u"\\InprocServer32", u"", modulePath},
        {cls + u"\\InprocServer32", u"ThreadingModel", kThreadingModel},
        {cls + u"\\TypeLib", u"", GuidText(LIBID_VELLMARKLib)},
        {cls + u"\\Version", u"", TypeLibVersion()},
        {lib, u"", kTypeLibName},
        {lib + platform, u"", modulePath},
        {lib + u"\\FLAGS", u"", u"0"},
        {lib + u"\\HELPDIR", u"", Folder(modulePath)},
    };
    AddInterface(e, IID_IKvRed, u"IKvRed");
    AddInterface(e, DIID__IKvRedEvents, u"_IKvRedEvents");
    return e;
}

// Closes the key when the scope ends, on early returns too. Copying is barred because two owners
// would close one key twice. Out is meant for one fill of a fresh object, as a second would
// overwrite the first key without closing it.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

bool Write(const Entry& entry) {
    KeyHandle key;
    // Opens the key if it exists and otherwise creates it along with missing parents, so the
    // entries need no particular order.
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, key.Out(), nullptr) != ERROR_SUCCESS)
        return false;
    const auto* bytes = reinterpret_cast<const BYTE*>(entry.value.c_str());
    // REG_SZ data is measured in bytes and includes the terminator: "KvRed Class" has 11
    // characters, so (11 + 1) * 2 = 24.
    DWORD size = DWORD((entry.value.size() + 1) * sizeof(char16_t));
    return RegSetValueExW(key.Get(), entry.name.empty() ? nullptr : entry.name.c_str(), 0, REG_SZ,
                          bytes, size) == ERROR_SUCCESS;
}

// A key that is already gone counts as removed, which lets registration start on a clean machine
// and unregistration be repeated.
bool RemoveTree(const std::u16string& key) {
    LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// Deletes a key that holds neither subkeys nor values; absent or still used keys are fine.
bool RemoveIfEmpty(const std::u16string& key) {
    KeyHandle open;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, open.Out()) != ERROR_SUCCESS)
        return true;
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyW(open.Get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    // RegDeleteKeyW refuses a key with subkeys but deletes one that still has values, so both
    // counts are tested first.
    if (subkeys != 0 || values != 0)
        return true;
    LSTATUS status = RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

// A program identifier is ours when its CLSID names our class.
bool NamesOurClass(const std::u16string& progId) {
    KeyHandle key;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (progId + u"\\CLSID").c_str(), 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return true; // a bare key left by a broken registration: ours to clear
    char16_t text[64] = {};
    // One character is held back from the size, so the zeroed buffer stays terminated even if the
    // stored value is not. The 63 that remain are ample for the 38 characters of an identifier.
    DWORD size = sizeof(text) - sizeof(char16_t);
    LSTATUS status = RegQueryValueExW(key.Get(), nullptr, nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(text), &size);
    // The CLSID key exists but has no default value, so it names no other class.
    if (status == ERROR_FILE_NOT_FOUND)
        return true;
    if (status != ERROR_SUCCESS)
        return false; // too long to be our identifier
    std::u16string value(text);
    std::u16string ours = GuidText(CLSID_KvRed);
    if (value.size() != ours.size())
        return false;
    for (size_t i = 0; i < ours.size(); ++i) {
        // Only a to f are folded, since GuidText writes capitals: 'a' is 97, and 97 - 32 = 65 is
        // 'A'.
        char16_t c = value[i] >= u'a' && value[i] <= u'f' ? char16_t(value[i] - 32) : value[i];
        if (c != ours[i])
            return false;
    }
    return true;
}

bool Unregister() {
    // Each removal stands to the left of "&& ok", so it runs even after an earlier one failed, and
    // one failure still shows in the result.
    bool ok = true;
    for (const char16_t* progId : {kProgId, kVersionIndependentProgId})
        if (NamesOurClass(progId))
            ok = RemoveTree(progId) && ok;
    ok = RemoveTree(ClassKey()) && ok;
    ok = RemoveTree(TypeLibKey() + u"\\" + TypeLibVersion()) && ok;
    ok = RemoveTree(InterfaceKey(IID_IKvRed)) && ok;
    ok = RemoveTree(InterfaceKey(DIID__IKvRedEvents)) && ok;
    // Parents follow their children: the library's key can be empty only after its version is
    // gone, and TypeLib only after that. Another registered version keeps both in place.
    ok = RemoveIfEmpty(TypeLibKey()) && ok;
    for (const char16_t* shared : {u"CLSID", u"TypeLib", u"Interface"})
        ok = RemoveIfEmpty(shared) && ok;
    return ok;
}

} // namespace

HRESULT RegisterServer(const char16_t* modulePath) {
    if (modulePath == nullptr || *modulePath == 0)
        return E_INVALIDARG;
    // A class key left from an earlier registration goes first, so no stale server remains.
    if (!RemoveTree(ClassKey()) || !RemoveTree(TypeLibKey() + u"\\" + TypeLibVersion()))
        return SELFREG_E_CLASS;
    for (const Entry& entry : Entries(modulePath)) {
        if (!Write(entry)) {
            // The outcome of this cleanup is ignored; the host is told of the refused write either
            // way.
            Unregister();
            return SELFREG_E_CLASS;
        }
    }
    return S_OK;
}

HRESULT UnregisterServer() {
    return Unregister() ? S_OK : SELFREG_E_CLASS;
}
