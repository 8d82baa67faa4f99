#include "platform/sys/Registry.h"

#include "platform/atl/Utf.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- Limits (those of Windows where it has them) ----

constexpr size_t kMaxKeyNameLength = 255;
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxDepth = 512;
constexpr size_t kMaxValueBytes = 1u << 20;
constexpr size_t kMaxFileBytes = 64u << 20;

// ---- The tree ----

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys; // in order of their folded names
};

constexpr size_t kRootCount = 3;
constexpr std::array<const char16_t*, kRootCount> kRootNames = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE"};
constexpr uint32_t kFirstRootHandle = 0x80000000u;

struct Tree {
    std::array<Key, kRootCount> roots;
};

char16_t Fold(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

int CompareFolded(const std::u16string& a, const std::u16string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = Fold(a[i]), y = Fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    return CompareFolded(a, b) == 0;
}

Key* FindChild(Key& key, const std::u16string& name) {
    for (auto& child : key.subkeys)
        if (SameName(child->name, name))
            return child.get();
    return nullptr;
}

Key& AddChild(Key& key, const std::u16string& name) {
    auto at = std::find_if(key.subkeys.begin(), key.subkeys.end(),
                           [&](const auto& child) { return CompareFolded(child->name, name) > 0; });
    auto child = std::make_unique<Key>();
    child->name = name;
    return **key.subkeys.insert(at, std::move(child));
}

Value* FindValue(Key& key, const std::u16string& name) {
    for (Value& v : key.values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

// ---- Names and paths ----

std::u16string ValueName(LPCWSTR name) {
    return name == nullptr ? std::u16string() : name;
}

// Splits a subkey path at backslashes. One trailing backslash is allowed, a leading one or an
// empty part in the middle is not.
LSTATUS SplitSubKey(LPCWSTR subKey, std::vector<std::u16string>& parts) {
    parts.clear();
    if (subKey == nullptr || *subKey == 0)
        return ERROR_SUCCESS;
    std::u16string_view rest(subKey);
    if (rest.front() == u'\\')
        return ERROR_BAD_PATHNAME;
    if (rest.back() == u'\\')
        rest.remove_suffix(1);
    while (true) {
        size_t slash = rest.find(u'\\');
        std::u16string_view part = rest.substr(0, slash);
        if (part.empty())
            return ERROR_BAD_PATHNAME;
        if (part.size() > kMaxKeyNameLength || parts.size() == kMaxDepth)
            return ERROR_INVALID_PARAMETER;
        parts.emplace_back(part);
        if (slash == std::u16string_view::npos)
            return ERROR_SUCCESS;
        rest.remove_prefix(slash + 1);
    }
}

// ---- The text file ----
//
//   VellmarkRegistry 1
//   key "HKEY_CLASSES_ROOT\\CLSID\\{...}"
//   val "" sz "KvRed Class"
//   val "Count" dword 31
//   val "Blob" hex 3 "00ff"
//
// Strings are quoted UTF-8 with \\, \" and \uXXXX (controls and unpaired surrogates) escaped.
// Key paths are split at backslashes after unescaping, which key names cannot contain.

constexpr const char* kHeader = "VellmarkRegistry 1";

void AppendHex4(std::string& out, unsigned v) {
    static const char kDigits[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out.push_back(kDigits[(v >> shift) & 0xF]);
}

std::string Quote(const std::u16string& s) {
    std::string out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        bool paired = high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (paired) {
            AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (c == u'\\' || c == u'"') {
            out.push_back('\\');
            out.push_back(char(c));
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
            AppendHex4(out, c);
        } else {
            AppendUtf8(out, c);
        }
    }
    out.push_back('"');
    return out;
}

std::string HexBytes(const std::vector<BYTE>& data) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0xF]);
    }
    return out;
}

// REG_SZ data that is text with exactly one NUL at its end, as writers normally give it.
std::optional<std::u16string> PlainText(const Value& v) {
    if (v.type != REG_SZ || v.data.size() < 2 || v.data.size() % 2 != 0)
        return std::nullopt;
    std::u16string text(v.data.size() / 2, u'\0');
    std::memcpy(text.data(), v.data.data(), v.data.size());
    if (text.back() != 0 || text.find(u'\0') != text.size() - 1)
        return std::nullopt;
    text.pop_back();
    return text;
}

std::string ValueLine(const Value& v) {
    std::string line = "val " + Quote(v.name) + " ";
    if (std::optional<std::u16string> text = PlainText(v))
        return line + "sz " + Quote(*text);
    if (v.type == REG_DWORD && v.data.size() == 4) {
        DWORD d;
        std::memcpy(&d, v.data.data(), 4);
        return line + "dword " + std::to_string(d);
    }
    return line + "hex " + std::to_string(v.type) + " \"" + HexBytes(v.data) + "\"";
}

void WriteKey(const Key& key, std::u16string path, std::string& out, bool isRoot) {
    if (!isRoot) {
        out += "key " + Quote(path) + "\n";
        for (const Value& v : key.values)
            out += ValueLine(v) + "\n";
    }
    for (const auto& child : key.subkeys)
        WriteKey(*child, path + u"\\" + child->name, out, false);
}

std::string FormatTree(const Tree& tree) {
    std::string out = std::string(kHeader) + "\n";
    for (size_t r = 0; r < kRootCount; ++r) {
        // Values on a root key itself are kept under a key line naming just the root.
        const Key& root = tree.roots[r];
        if (!root.values.empty()) {
            out += "key " + Quote(kRootNames[r]) + "\n";
            for (const Value& v : root.values)
                out += ValueLine(v) + "\n";
        }
        WriteKey(root, kRootNames[r], out, true);
    }
    return out;
}

// Reads the tokens of one line; any fault makes the whole file unreadable.
class LineReader {
public:
    explicit LineReader(std::string_view line) : m_line(line) {}

    bool Word(std::string& word) {
        SkipSpaces();
        size_t start = m_pos;
        while (m_pos < m_line.size() && m_line[m_pos] != ' ')
            ++m_pos;
        word.assign(m_line.substr(start, m_pos - start));
        return !word.empty();
    }

    bool Quoted(std::u16string& out) {
        SkipSpaces();
        out.clear();
        if (m_pos >= m_line.size() || m_line[m_pos] != '"')
            return false;
        ++m_pos;
        while (m_pos < m_line.size()) {
            unsigned char c = static_cast<unsigned char>(m_line[m_pos]);
            if (c == '"') {
                ++m_pos;
                return true;
            }
            if (c < 0x20 || c == 0x7F)
                return false;
            if (c == '\\') {
                if (!Escape(out))
                    return false;
                continue;
            }
            bool valid = true;
            const char32_t cp = DecodeUtf8(m_line, &m_pos, &valid);
            if (!valid)
                return false; // not UTF-8
            AppendUtf16(out, cp);
        }
        return false;
    }

    bool AtEnd() {
        SkipSpaces();
        return m_pos == m_line.size();
    }

private:
    void SkipSpaces() {
        while (m_pos < m_line.size() && m_line[m_pos] == ' ')
            ++m_pos;
    }

    bool Escape(std::u16string& out) {
        if (m_pos + 1 >= m_line.size())
            return false;
        char e = m_line[m_pos + 1];
        if (e == '\\' || e == '"') {
            out.push_back(char16_t(e));
            m_pos += 2;
            return true;
        }
        if (e != 'u' || m_pos + 6 > m_line.size())
            return false;
        unsigned v = 0;
        for (size_t i = m_pos + 2; i < m_pos + 6; ++i) {
            int d = HexDigit(m_line[i]);
            if (d < 0)
                return false;
            v = v * 16 + unsigned(d);
        }
        out.push_back(char16_t(v));
        m_pos += 6;
        return true;
    }

public:
    static int HexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

private:
    std::string_view m_line;
    size_t m_pos = 0;
};

std::optional<DWORD> ParseNumber(const std::string& word) {
    if (word.empty() || word.size() > 10)
        return std::nullopt;
    uint64_t v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > 0xFFFFFFFFull)
        return std::nullopt;
    return DWORD(v);
}

bool ParseHex(const std::u16string& text, std::vector<BYTE>& out) {
    if (text.size() % 2 != 0 || text.size() / 2 > kMaxValueBytes)
        return false;
    out.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = text[i] < 0x80 ? LineReader::HexDigit(char(text[i])) : -1;
        int lo = text[i + 1] < 0x80 ? LineReader::HexDigit(char(text[i + 1])) : -1;
        if (hi < 0 || lo < 0)
            return false;
        out.push_back(BYTE(hi * 16 + lo));
    }
    return true;
}

std::vector<BYTE> TextBytes(const std::u16string& text) {
    std::vector<BYTE> data((text.size() + 1) * 2, 0);
    std::memcpy(data.data(), text.data(), text.size() * 2);
    return data;
}

std::vector<BYTE> DwordBytes(DWORD d) {
    std::vector<BYTE> data(4);
    std::memcpy(data.data(), &d, 4);
    return data;
}

std::optional<size_t> RootIndex(const std::u16string& name) {
    for (size_t r = 0; r < kRootCount; ++r)
        if (SameName(name, kRootNames[r]))
            return r;
    return std::nullopt;
}

Key* ParseKeyLine(Tree& tree, LineReader& reader) {
    std::u16string path;
    if (!reader.Quoted(path) || !reader.AtEnd())
        return nullptr;
    size_t slash = path.find(u'\\');
    std::optional<size_t> root = RootIndex(path.substr(0, slash));
    if (!root)
        return nullptr;
    Key* key = &tree.roots[*root];
    if (slash == std::u16string::npos)
        return key;
    std::vector<std::u16string> parts;
    std::u16string rest = path.substr(slash + 1);
    if (rest.empty() || rest.back() == u'\\' || SplitSubKey(rest.c_str(), parts) != ERROR_SUCCESS)
        return nullptr;
    for (const std::u16string& part : parts) {
        Key* child = FindChild(*key, part);
        key = child != nullptr ? child : &AddChild(*key, part);
    }
    return key;
}

bool ParseValueLine(Key& key, LineReader& reader) {
    Value v;
    std::string kind;
    if (!reader.Quoted(v.name) || v.name.size() > kMaxValueNameLength || !reader.Word(kind))
        return false;
    if (kind == "sz") {
        std::u16string text;
        if (!reader.Quoted(text) || text.size() >= kMaxValueBytes / 2)
            return false;
        v.type = REG_SZ;
        v.data = TextBytes(text);
    } else if (kind == "dword") {
        std::string word;
        std::optional<DWORD> d = reader.Word(word) ? ParseNumber(word) : std::nullopt;
        if (!d)
            return false;
        v.type = REG_DWORD;
        v.data = DwordBytes(*d);
    } else if (kind == "hex") {
        std::string word;
        std::u16string hex;
        std::optional<DWORD> type = reader.Word(word) ? ParseNumber(word) : std::nullopt;
        if (!type || !reader.Quoted(hex) || !ParseHex(hex, v.data))
            return false;
        v.type = *type;
    } else {
        return false;
    }
    if (!reader.AtEnd())
        return false;
    if (Value* existing = FindValue(key, v.name))
        *existing = std::move(v);
    else
        key.values.push_back(std::move(v));
    return true;
}

bool ParseTree(std::string_view text, Tree& tree) {
    size_t pos = 0;
    bool first = true;
    Key* current = nullptr;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != kHeader)
                return false;
            first = false;
            continue;
        }
        if (line.empty())
            continue;
        LineReader reader(line);
        std::string word;
        reader.Word(word);
        if (word == "key")
            current = ParseKeyLine(tree, reader);
        else if (word != "val" || current == nullptr || !ParseValueLine(*current, reader))
            return false;
        if (current == nullptr)
            return false;
    }
    return !first || text.empty();
}

// ---- The file on disk ----

std::string RegistryPath() {
    if (const char* path = std::getenv("VELLMARK_REGISTRY"); path != nullptr && *path != 0)
        return path;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/')
        return std::string(config) + "/vellmark/registry.txt";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == 0) {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/vellmark/registry.txt";
}

// Makes the folders above the file, so the default location works on a fresh account.
void MakeParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0700);
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

LSTATUS ReadTree(const std::string& path, Tree& tree) {
    FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno == ENOENT ? ERROR_SUCCESS : ERROR_BADDB;
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t n = read(fd.Get(), buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || text.size() + size_t(n) > kMaxFileBytes)
            return ERROR_BADDB;
        if (n == 0)
            break;
        text.append(buffer, size_t(n));
    }
    return ParseTree(text, tree) ? ERROR_SUCCESS : ERROR_BADDB;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The new contents go to a temporary file beside the old one, which a rename then replaces.
LSTATUS WriteTree(const std::string& path, const Tree& tree) {
    std::string text = FormatTree(tree);
    std::string temp = path + ".tmp." + std::to_string(getpid());
    bool ok;
    {
        FileDescriptor fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (fd.Get() < 0)
            return ERROR_ACCESS_DENIED;
        ok = WriteAll(fd.Get(), text) && fsync(fd.Get()) == 0;
    }
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return ERROR_WRITE_FAULT;
    }
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    FileDescriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        fsync(dir.Get());
    return ERROR_SUCCESS;
}

// ---- Open keys ----

struct OpenKey {
    size_t root = 0;
    std::vector<std::u16string> path;
    REGSAM access = KEY_ALL_ACCESS;
};

std::mutex g_mutex; // guards g_openKeys and orders this process's file accesses
std::map<uint32_t, OpenKey> g_openKeys;
uint32_t g_nextHandle = 0x1000;

std::optional<OpenKey> Resolve(HKEY key) {
    uint32_t value = HandleValue(key);
    if (value >= kFirstRootHandle && value < kFirstRootHandle + kRootCount)
        return OpenKey{value - kFirstRootHandle, {}, KEY_ALL_ACCESS};
    auto it = g_openKeys.find(value);
    if (it == g_openKeys.end())
        return std::nullopt;
    return it->second;
}

HKEY AddOpenKey(OpenKey key) {
    while (g_openKeys.count(g_nextHandle) != 0 || g_nextHandle == 0 ||
           g_nextHandle >= kFirstRootHandle)
        g_nextHandle = g_nextHandle >= kFirstRootHandle ? 0x1000 : g_nextHandle + 1;
    uint32_t value = g_nextHandle++;
    g_openKeys.emplace(value, std::move(key));
    return HandleFromValue<HKEY>(value);
}

Key* Walk(Tree& tree, const OpenKey& key) {
    Key* k = &tree.roots[key.root];
    for (const std::u16string& part : key.path)
        if ((k = FindChild(*k, part)) == nullptr)
            return nullptr;
    return k;
}

// The work of one call on the tree just read; it sets `changed` when the file must be rewritten.
struct Session {
    Tree tree;
    bool changed = false;
};

// Runs op on the registry as it is on disk, under the process lock and the file lock, and
// writes the tree back when op changed it and succeeded.
template <class Op> LSTATUS WithRegistry(bool writing, Op&& op) {
    std::lock_guard<std::mutex> lock(g_mutex);
    std::string path = RegistryPath();
    if (writing)
        MakeParentFolders(path);
    FileDescriptor lockFile(open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (lockFile.Get() < 0 && writing)
        return ERROR_ACCESS_DENIED;
    if (lockFile.Get() >= 0)
        flock(lockFile.Get(), writing ? LOCK_EX : LOCK_SH);
    Session session;
    if (LSTATUS status = ReadTree(path, session.tree); status != ERROR_SUCCESS)
        return status;
    LSTATUS status = op(session);
    if (status == ERROR_SUCCESS && session.changed)
        status = WriteTree(path, session.tree);
    return status; // the file lock goes with lockFile
}

// Finds the key a handle names, checking the access the call needs.
LSTATUS Target(Session& s, HKEY hKey, REGSAM needed, OpenKey& open, Key*& key) {
    std::optional<OpenKey> resolved = Resolve(hKey);
    if (!resolved)
        return ERROR_INVALID_HANDLE;
    if ((resolved->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    open = *resolved;
    key = Walk(s.tree, open);
    return key != nullptr ? ERROR_SUCCESS : ERROR_KEY_DELETED;
}

LSTATUS CheckValueName(LPCWSTR name) {
    if (name != nullptr && std::u16string_view(name).size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM samDesired,
                        const SECURITY_ATTRIBUTES*, PHKEY phkResult, LPDWORD lpdwDisposition) {
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    if (LSTATUS status = SplitSubKey(lpSubKey, parts); status != ERROR_SUCCESS)
        return status;
    OpenKey result;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    LSTATUS status = WithRegistry(true, [&](Session& s) {
        Key* key;
        if (LSTATUS st = Target(s, hKey, 0, result, key); st != ERROR_SUCCESS)
            return st;
        if (result.path.size() + parts.size() > kMaxDepth)
            return LSTATUS(ERROR_INVALID_PARAMETER);
        for (const std::u16string& part : parts) {
            Key* child = FindChild(*key, part);
            if (child == nullptr) {
                if ((result.access & KEY_CREATE_SUB_KEY) == 0)
                    return LSTATUS(ERROR_ACCESS_DENIED);
                child = &AddChild(*key, part);
                disposition = REG_CREATED_NEW_KEY;
                s.changed = true;
            }
            key = child;
            result.path.push_back(child->name);
        }
        return LSTATUS(ERROR_SUCCESS);
    });
    if (status != ERROR_SUCCESS)
        return status;
    result.access = samDesired;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        *phkResult = AddOpenKey(std::move(result));
    }
    if (lpdwDisposition != nullptr)
        *lpdwDisposition = disposition;
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    if (LSTATUS status = SplitSubKey(lpSubKey, parts); status != ERROR_SUCCESS)
        return status;
    OpenKey result;
    LSTATUS status = WithRegistry(false, [&](Session& s) {
        Key* key;
        if (LSTATUS st = Target(s, hKey, 0, result, key); st != ERROR_SUCCESS)
            return st;
        for (const std::u16string& part : parts) {
            if ((key = FindChild(*key, part)) == nullptr)
                return LSTATUS(ERROR_FILE_NOT_FOUND);
            result.path.push_back(key->name);
        }
        return LSTATUS(ERROR_SUCCESS);
    });
    if (status != ERROR_SUCCESS)
        return status;
    result.access = samDesired;
    std::lock_guard<std::mutex> lock(g_mutex);
    *phkResult = AddOpenKey(std::move(result));
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY hKey) {
    uint32_t value = HandleValue(hKey);
    if (value >= kFirstRootHandle && value < kFirstRootHandle + kRootCount)
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_openKeys.erase(value) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                       DWORD cbData) {
    if ((lpData == nullptr && cbData != 0) || cbData > kMaxValueBytes)
        return ERROR_INVALID_PARAMETER;
    if (LSTATUS status = CheckValueName(lpValueName); status != ERROR_SUCCESS)
        return status;
    std::u16string name = ValueName(lpValueName);
    return WithRegistry(true, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, KEY_SET_VALUE, open, key); st != ERROR_SUCCESS)
            return st;
        Value* value = FindValue(*key, name);
        if (value == nullptr) {
            key->values.push_back(Value{name, REG_NONE, {}});
            value = &key->values.back();
        }
        value->type = dwType;
        value->data.assign(lpData, lpData + cbData);
        s.changed = true;
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    if (lpData != nullptr && lpcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    if (LSTATUS status = CheckValueName(lpValueName); status != ERROR_SUCCESS)
        return status;
    std::u16string name = ValueName(lpValueName);
    return WithRegistry(false, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, KEY_QUERY_VALUE, open, key); st != ERROR_SUCCESS)
            return st;
        const Value* value = FindValue(*key, name);
        if (value == nullptr)
            return LSTATUS(ERROR_FILE_NOT_FOUND);
        if (lpType != nullptr)
            *lpType = value->type;
        if (lpcbData == nullptr)
            return LSTATUS(ERROR_SUCCESS);
        DWORD size = DWORD(value->data.size());
        bool fits = lpData == nullptr || *lpcbData >= size;
        if (lpData != nullptr && fits)
            std::copy(value->data.begin(), value->data.end(), lpData);
        *lpcbData = size;
        return LSTATUS(fits ? ERROR_SUCCESS : ERROR_MORE_DATA);
    });
}

LSTATUS RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    if (LSTATUS status = CheckValueName(lpValueName); status != ERROR_SUCCESS)
        return status;
    std::u16string name = ValueName(lpValueName);
    return WithRegistry(true, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, KEY_SET_VALUE, open, key); st != ERROR_SUCCESS)
            return st;
        auto it = std::find_if(key->values.begin(), key->values.end(),
                               [&](const Value& v) { return SameName(v.name, name); });
        if (it == key->values.end())
            return LSTATUS(ERROR_FILE_NOT_FOUND);
        key->values.erase(it);
        s.changed = true;
        return LSTATUS(ERROR_SUCCESS);
    });
}

namespace {

// Removes the key parts names below the key hKey names; an empty parts removes hKey's own key.
LSTATUS DeleteKey(HKEY hKey, const std::vector<std::u16string>& parts, bool withSubkeys) {
    return WithRegistry(true, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, 0, open, key); st != ERROR_SUCCESS)
            return st;
        std::vector<std::u16string> path = open.path;
        path.insert(path.end(), parts.begin(), parts.end());
        if (path.empty())
            return LSTATUS(ERROR_ACCESS_DENIED); // a root key stays
        Key* parent = &s.tree.roots[open.root];
        for (size_t i = 0; i + 1 < path.size(); ++i)
            if ((parent = FindChild(*parent, path[i])) == nullptr)
                return LSTATUS(ERROR_FILE_NOT_FOUND);
        auto it =
            std::find_if(parent->subkeys.begin(), parent->subkeys.end(),
                         [&](const auto& child) { return SameName(child->name, path.back()); });
        if (it == parent->subkeys.end())
            return LSTATUS(ERROR_FILE_NOT_FOUND);
        if (!withSubkeys && !(*it)->subkeys.empty())
            return LSTATUS(ERROR_ACCESS_DENIED);
        parent->subkeys.erase(it);
        s.changed = true;
        return LSTATUS(ERROR_SUCCESS);
    });
}

} // namespace

LSTATUS RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey) {
    if (lpSubKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::u16string> parts;
    if (LSTATUS status = SplitSubKey(lpSubKey, parts); status != ERROR_SUCCESS)
        return status;
    return DeleteKey(hKey, parts, false);
}

LSTATUS RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey) {
    std::vector<std::u16string> parts;
    if (LSTATUS status = SplitSubKey(lpSubKey, parts); status != ERROR_SUCCESS)
        return status;
    if (!parts.empty())
        return DeleteKey(hKey, parts, true);
    return WithRegistry(true, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, 0, open, key); st != ERROR_SUCCESS)
            return st;
        s.changed = !key->subkeys.empty() || !key->values.empty();
        key->subkeys.clear();
        key->values.clear();
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName, LPDWORD,
                      LPWSTR lpClass, LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    if (lpName == nullptr || lpcchName == nullptr)
        return ERROR_INVALID_PARAMETER;
    return WithRegistry(false, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, KEY_ENUMERATE_SUB_KEYS, open, key); st != ERROR_SUCCESS)
            return st;
        if (dwIndex >= key->subkeys.size())
            return LSTATUS(ERROR_NO_MORE_ITEMS);
        const std::u16string& name = key->subkeys[dwIndex]->name;
        if (name.size() + 1 > *lpcchName)
            return LSTATUS(ERROR_MORE_DATA);
        name.copy(lpName, name.size());
        lpName[name.size()] = 0;
        *lpcchName = DWORD(name.size());
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0) {
            lpClass[0] = 0;
            *lpcchClass = 0;
        }
        if (lpftLastWriteTime != nullptr)
            *lpftLastWriteTime = FILETIME{0, 0}; // no write times are kept
        return LSTATUS(ERROR_SUCCESS);
    });
}

LSTATUS RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                         LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                         LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                         LPDWORD lpcbSecurityDescriptor, FILETIME* lpftLastWriteTime) {
    return WithRegistry(false, [&](Session& s) {
        OpenKey open;
        Key* key;
        if (LSTATUS st = Target(s, hKey, KEY_QUERY_VALUE, open, key); st != ERROR_SUCCESS)
            return st;
        size_t longestKey = 0, longestName = 0, largestData = 0;
        for (const auto& child : key->subkeys)
            longestKey = std::max(longestKey, child->name.size());
        for (const Value& v : key->values) {
            longestName = std::max(longestName, v.name.size());
            largestData = std::max(largestData, v.data.size());
        }
        auto put = [](LPDWORD out, size_t v) {
            if (out != nullptr)
                *out = DWORD(v);
        };
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0)
            lpClass[0] = 0;
        put(lpcchClass, 0);
        put(lpcSubKeys, key->subkeys.size());
        put(lpcbMaxSubKeyLen, longestKey);
        put(lpcbMaxClassLen, 0);
        put(lpcValues, key->values.size());
        put(lpcbMaxValueNameLen, longestName);
        put(lpcbMaxValueLen, largestData);
        put(lpcbSecurityDescriptor, 0);
        if (lpftLastWriteTime != nullptr)
            *lpftLastWriteTime = FILETIME{0, 0};
        return LSTATUS(ERROR_SUCCESS);
    });
}
