// WinINet handles over libcurl easy and multi handles.
#include "platform/inet/WinInet.h"

#include "platform/atl/Utf.h"
#include "platform/inet/InetSettings.h"

#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool Narrow(LPCWSTR text, std::string& out) {
    out.clear();
    if (!text)
        return true;
    if (!IsValidUtf16(text))
        return false;
    out = Utf16ToUtf8(text);
    return true;
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// "http" or "https" with "://", in any case; the scheme is lowered in place.
bool NormaliseScheme(std::string& url) {
    static const char* const kSchemes[] = {"http://", "https://"};
    for (const char* scheme : kSchemes) {
        const size_t n = std::strlen(scheme);
        if (url.size() < n)
            continue;
        bool same = true;
        for (size_t i = 0; i < n && same; ++i)
            same = Lower(url[i]) == scheme[i];
        if (same) {
            url.replace(0, n, scheme);
            return true;
        }
    }
    return false;
}

struct CurlDeleter {
    void operator()(CURL* e) const { curl_easy_cleanup(e); }
};
struct MultiDeleter {
    void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

enum class Kind { Session, Connection, Request };

struct InetObject {
    Kind kind = Kind::Session;
    InetSettings settings;
    Clock::time_point start; // of the transfer
    std::string agent;
    bool direct = false;
    // Connection and request.
    std::string host;
    INTERNET_PORT port = 0;
    std::string user, password;
    // Request.
    std::string url, verb;
    std::unique_ptr<CURL, CurlDeleter> easy;
    std::unique_ptr<CURLM, MultiDeleter> multi;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    bool inMulti = false;
    std::vector<char> body; // the answer's body
    size_t readPos = 0;
    bool bodyTooLarge = false;
    DWORD status = 0;
    // Streamed upload.
    uint64_t total = 0, sent = 0, queued = 0;
    std::vector<char> pending;
    size_t pendingPos = 0;
    bool started = false, paused = false, readCalled = false, done = false;
    CURLcode result = CURLE_OK;

    ~InetObject() {
        if (inMulti)
            curl_multi_remove_handle(multi.get(), easy.get());
    }
};

class InetTable {
public:
    HINTERNET Add(std::shared_ptr<InetObject> object) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        do {
            m_Next = (m_Next + 4) & 0x7FFFFFFCu;
        } while (m_Next == 0 || m_Objects.count(m_Next));
        m_Objects.emplace(m_Next, std::move(object));
        return reinterpret_cast<HINTERNET>(static_cast<uintptr_t>(m_Next));
    }
    std::shared_ptr<InetObject> Get(HINTERNET h, Kind kind) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Objects.find(reinterpret_cast<uintptr_t>(h));
        if (it == m_Objects.end() || it->second->kind != kind)
            return nullptr;
        return it->second;
    }
    bool Remove(HINTERNET h) {
        std::shared_ptr<InetObject> object;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto it = m_Objects.find(reinterpret_cast<uintptr_t>(h));
            if (it == m_Objects.end())
                return false;
            object = std::move(it->second);
            m_Objects.erase(it);
        }
        return true; // the object ends outside the lock
    }

private:
    std::mutex m_Mutex;
    uintptr_t m_Next = 0x1000;
    std::unordered_map<uintptr_t, std::shared_ptr<InetObject>> m_Objects;
};

InetTable& Objects() {
    static InetTable table;
    return table;
}

bool CurlReady() {
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<InetObject*>(user);
    const size_t n = size * count;
    if (r->body.size() + n > kMaxInetBody) {
        r->bodyTooLarge = true;
        return 0; // ends the transfer with an error
    }
    r->body.insert(r->body.end(), data, data + n);
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<InetObject*>(user);
    const size_t n = size * count;
    // A new status line starts a new answer (after a redirect): only the last one's body counts.
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0)
        r->body.clear();
    return n;
}

size_t OnUploadData(char* buffer, size_t size, size_t count, void* user) {
    auto* r = static_cast<InetObject*>(user);
    r->readCalled = true;
    const size_t room = size * count;
    const size_t available = r->pending.size() - r->pendingPos;
    if (available > 0) {
        const size_t n = available < room ? available : room;
        std::memcpy(buffer, r->pending.data() + r->pendingPos, n);
        r->pendingPos += n;
        r->sent += n;
        return n;
    }
    if (r->sent >= r->total)
        return 0;
    r->paused = true; // the next InternetWriteFile brings more
    return CURL_READFUNC_PAUSE;
}

// The overall limit grows with the size: the announced answer (known once its headers are in)
// and the body sent.
int OnProgress(void* user, curl_off_t downloadTotal, curl_off_t /*downloaded*/,
               curl_off_t uploadTotal, curl_off_t /*uploaded*/) {
    const auto* r = static_cast<const InetObject*>(user);
    const uint64_t size = uint64_t(downloadTotal > 0 ? downloadTotal : 0) +
                          uint64_t(uploadTotal > 0 ? uploadTotal : 0);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r->start).count();
    return uint64_t(elapsed) > r->settings.TransferLimitMs(size) ? 1 : 0; // 1 aborts
}

void ApplyLimits(CURL* e, InetObject& r, uint64_t uploadSize) {
    r.settings = ReadInetSettings();
    r.start = Clock::now();
    const InetSettings& s = r.settings;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(s.StallSeconds()));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, long(InetSettings::kLowSpeedBytesPerSecond));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, long(s.StallSeconds()));
    // A larger announced answer is refused before its body is read.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kMaxInetBody));
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r);
    // Should the progress calls stop coming, libcurl's own limit still ends the transfer.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, long(s.TransferLimitMs(uploadSize + kMaxInetBody)));
    if (!s.caBundle.empty())
        curl_easy_setopt(e, CURLOPT_CAINFO, s.caBundle.c_str());
    if (!s.caFolder.empty())
        curl_easy_setopt(e, CURLOPT_CAPATH, s.caFolder.c_str());
}

void ApplyCommonOptions(CURL* e, InetObject& r, uint64_t uploadSize) {
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    ApplyLimits(e, r, uploadSize);
    curl_easy_setopt(e, CURLOPT_USERAGENT, r.agent.c_str());
    if (r.direct)
        curl_easy_setopt(e, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
}

void NoteFinished(InetObject& r) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(r.multi.get(), &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == r.easy.get()) {
            r.done = true;
            r.result = msg->data.result;
        }
    }
}

// Runs the transfer until the condition holds or it has ended.
template <class Until> void Pump(InetObject& r, Until until) {
    while (!r.done && !until()) {
        int running = 0;
        if (curl_multi_perform(r.multi.get(), &running) != CURLM_OK) {
            r.done = true;
            r.result = CURLE_FAILED_INIT;
            break;
        }
        NoteFinished(r);
        if (r.done || until())
            break;
        curl_multi_poll(r.multi.get(), nullptr, 0, 1000, nullptr);
    }
}

void Resume(InetObject& r) {
    if (r.paused) {
        r.paused = false;
        curl_easy_pause(r.easy.get(), CURLPAUSE_CONT);
    }
}

std::unique_ptr<curl_slist, ListDeleter> HeaderList(const std::string& text) {
    std::unique_ptr<curl_slist, ListDeleter> list;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            curl_slist* grown =
                curl_slist_append(list.get(), text.substr(start, end - start).c_str());
            if (grown) {
                list.release();
                list.reset(grown);
            }
        }
        start = end + 2;
    }
    return list;
}

// ---- Address splitting ----

// The one reading of an address, for GET and PUT alike, so that both send the same host,
// port and credentials.

struct UrlPart {
    size_t start = 0, length = 0;
};

struct UrlLayout {
    INTERNET_SCHEME scheme = INTERNET_SCHEME_UNKNOWN;
    UrlPart schemeName, user, password, host, path;
    UrlPart userInfo; // user name and password with the '@' behind them
    INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER;
};

bool ParsePort(std::u16string_view text, INTERNET_PORT& port) {
    if (text.empty() || text.size() > 5)
        return false;
    uint32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    if (value == 0 || value > 65535)
        return false;
    port = static_cast<INTERNET_PORT>(value);
    return true;
}

INTERNET_SCHEME SchemeOf(std::u16string_view name) {
    static const struct {
        const char* name;
        INTERNET_SCHEME scheme;
    } kSchemes[] = {{"http", INTERNET_SCHEME_HTTP}, {"https", INTERNET_SCHEME_HTTPS}};
    std::string lowered;
    for (char16_t c : name)
        lowered += c < 0x80 ? Lower(static_cast<char>(c)) : '?';
    for (const auto& s : kSchemes)
        if (lowered == s.name)
            return s.scheme;
    return INTERNET_SCHEME_UNKNOWN;
}

INTERNET_PORT DefaultPort(INTERNET_SCHEME scheme) {
    return scheme == INTERNET_SCHEME_HTTPS  ? INTERNET_DEFAULT_HTTPS_PORT
           : scheme == INTERNET_SCHEME_HTTP ? INTERNET_DEFAULT_HTTP_PORT
                                            : INTERNET_INVALID_PORT_NUMBER;
}

// The host and the port behind it, from `start` to the path.
bool SplitHost(std::u16string_view url, size_t start, size_t pathStart, UrlLayout& out) {
    size_t portColon = std::u16string_view::npos;
    if (start < pathStart && url[start] == u'[') {
        const size_t close = url.find(u']', start);
        if (close == std::u16string_view::npos || close >= pathStart)
            return false;
        if (close + 1 < pathStart) {
            if (url[close + 1] != u':')
                return false;
            portColon = close + 1;
        }
    } else {
        const size_t found = url.find(u':', start);
        if (found != std::u16string_view::npos && found < pathStart)
            portColon = found;
    }
    out.port = DefaultPort(out.scheme);
    size_t hostEnd = pathStart;
    if (portColon != std::u16string_view::npos) {
        hostEnd = portColon;
        if (!ParsePort(url.substr(portColon + 1, pathStart - portColon - 1), out.port))
            return false;
    }
    out.host = {start, hostEnd - start};
    return out.host.length != 0;
}

bool SplitUrl(std::u16string_view url, UrlLayout& out) {
    const size_t colon = url.find(u':');
    if (colon == std::u16string_view::npos || colon == 0 || url.substr(colon, 3) != u"://")
        return false;
    out.schemeName = {0, colon};
    out.scheme = SchemeOf(url.substr(0, colon));
    const size_t authority = colon + 3;
    size_t pathStart = url.find_first_of(u"/?#", authority);
    if (pathStart == std::u16string_view::npos)
        pathStart = url.size();
    out.user = out.password = out.userInfo = {authority, 0};
    size_t hostStart = authority;
    const size_t at =
        pathStart > authority ? url.rfind(u'@', pathStart - 1) : std::u16string_view::npos;
    if (at != std::u16string_view::npos && at >= authority) {
        const size_t split = url.find(u':', authority);
        const size_t userEnd = (split != std::u16string_view::npos && split < at) ? split : at;
        out.user = {authority, userEnd - authority};
        if (userEnd < at)
            out.password = {userEnd + 1, at - userEnd - 1};
        hostStart = at + 1;
        out.userInfo = {authority, hostStart - authority};
    }
    out.path = {pathStart, url.size() - pathStart};
    return SplitHost(url, hostStart, pathStart, out);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = Lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
}

// A user name or password as it is meant: "%3A" is ':'. The escapes carry UTF-8; a '%' that
// starts no escape stands for itself. A NUL or bytes that are not UTF-8 cannot be sent as
// meant, and are refused.
bool DecodeCredential(std::u16string_view text, std::string& out) {
    if (!IsValidUtf16(text))
        return false;
    const std::string raw = Utf16ToUtf8(text);
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        const int high = raw[i] == '%' && i + 2 < raw.size() ? HexDigit(raw[i + 1]) : -1;
        const int low = high >= 0 ? HexDigit(raw[i + 2]) : -1;
        if (low < 0) {
            out += raw[i];
            continue;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out.find('\0') == std::string::npos && IsValidUtf8(out);
}

bool CopyPart(LPCWSTR url, UrlPart part, LPWSTR& buffer, DWORD& length) {
    if (buffer) {
        if (part.length >= length)
            return false;
        std::memcpy(buffer, url + part.start, part.length * sizeof(char16_t));
        buffer[part.length] = 0;
        length = static_cast<DWORD>(part.length);
    } else if (length) {
        buffer = const_cast<LPWSTR>(url + part.start);
        length = static_cast<DWORD>(part.length);
    }
    return true;
}

// A decoded part exists only as a copy: it needs the caller's buffer when it is asked for.
bool CopyDecoded(std::u16string_view part, LPWSTR buffer, DWORD& length) {
    if (!buffer)
        return length == 0;
    std::string decoded;
    if (!DecodeCredential(part, decoded))
        return false;
    const std::u16string text = Utf8ToUtf16(decoded);
    if (text.size() >= length)
        return false;
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    length = static_cast<DWORD>(text.size());
    return true;
}

// The credentials of an address go to libcurl decoded and apart from the address, as those of
// a connection do, so a GET and a PUT of one address send the same.
bool PrepareGet(LPCWSTR address, InetObject& r) {
    std::u16string url(address);
    UrlLayout layout;
    if (!SplitUrl(url, layout) || layout.scheme == INTERNET_SCHEME_UNKNOWN)
        return false;
    if (layout.userInfo.length) {
        const std::u16string_view view(url);
        if (!DecodeCredential(view.substr(layout.user.start, layout.user.length), r.user) ||
            !DecodeCredential(view.substr(layout.password.start, layout.password.length),
                              r.password))
            return false;
        url.erase(layout.userInfo.start, layout.userInfo.length);
    }
    return Narrow(url.c_str(), r.url) && NormaliseScheme(r.url);
}

void ApplyCredentials(CURL* e, const InetObject& r) {
    if (r.user.empty() && r.password.empty())
        return;
    curl_easy_setopt(e, CURLOPT_USERNAME, r.user.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, r.password.c_str());
}

} // namespace

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR /*lpszProxy*/,
                        LPCWSTR /*lpszProxyBypass*/, DWORD /*dwFlags*/) {
    if (!CurlReady())
        return nullptr;
    auto session = std::make_shared<InetObject>();
    session->kind = Kind::Session;
    if (!Narrow(lpszAgent, session->agent))
        return nullptr;
    // The preconfigured settings are the usual proxy variables, which libcurl reads itself.
    session->direct = dwAccessType == INTERNET_OPEN_TYPE_DIRECT;
    return Objects().Add(std::move(session));
}

HINTERNET InternetOpenUrlW(HINTERNET hInternet, LPCWSTR lpszUrl, LPCWSTR lpszHeaders,
                           DWORD dwHeadersLength, DWORD /*dwFlags*/, DWORD_PTR /*dwContext*/) {
    auto session = Objects().Get(hInternet, Kind::Session);
    auto r = std::make_shared<InetObject>();
    if (!session || !lpszUrl || !PrepareGet(lpszUrl, *r))
        return nullptr;
    r->kind = Kind::Request;
    r->agent = session->agent;
    r->direct = session->direct;
    r->easy.reset(curl_easy_init());
    if (!r->easy)
        return nullptr;
    CURL* e = r->easy.get();
    ApplyCommonOptions(e, *r, 0);
    ApplyCredentials(e, *r);
    curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    if (lpszHeaders) {
        std::string headers;
        std::u16string wide = dwHeadersLength == 0xFFFFFFFFu || dwHeadersLength == 0
                                  ? std::u16string(lpszHeaders)
                                  : std::u16string(lpszHeaders, dwHeadersLength);
        if (!Narrow(wide.c_str(), headers))
            return nullptr;
        r->headers = HeaderList(headers);
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers.get());
    }
    if (curl_easy_perform(e) != CURLE_OK || r->bodyTooLarge)
        return nullptr;
    long code = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &code);
    r->status = static_cast<DWORD>(code);
    r->done = true;
    return Objects().Add(std::move(r));
}

BOOL InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                      LPDWORD lpdwNumberOfBytesRead) {
    auto r = Objects().Get(hFile, Kind::Request);
    if (!lpdwNumberOfBytesRead)
        return FALSE;
    *lpdwNumberOfBytesRead = 0;
    if (!r || !r->done || (!lpBuffer && dwNumberOfBytesToRead))
        return FALSE;
    const size_t available = r->body.size() - r->readPos;
    const size_t n = available < dwNumberOfBytesToRead ? available : dwNumberOfBytesToRead;
    if (n)
        std::memcpy(lpBuffer, r->body.data() + r->readPos, n);
    r->readPos += n;
    *lpdwNumberOfBytesRead = static_cast<DWORD>(n);
    return TRUE;
}

DWORD InternetSetFilePointer(HINTERNET hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                             DWORD dwMoveMethod, DWORD_PTR /*dwContext*/) {
    auto r = Objects().Get(hFile, Kind::Request);
    if (!r || !r->done || dwMoveMethod > 2)
        return 0xFFFFFFFFu;
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh)
        distance = static_cast<int64_t>((uint64_t(uint32_t(*lpDistanceToMoveHigh)) << 32) |
                                        uint32_t(lDistanceToMove));
    const int64_t base[] = {0, static_cast<int64_t>(r->readPos),
                            static_cast<int64_t>(r->body.size())};
    const int64_t target = base[dwMoveMethod] + distance;
    if (target < 0 || target > static_cast<int64_t>(r->body.size()))
        return 0xFFFFFFFFu;
    r->readPos = static_cast<size_t>(target);
    if (lpDistanceToMoveHigh)
        *lpDistanceToMoveHigh = static_cast<LONG>(uint64_t(target) >> 32);
    return static_cast<DWORD>(target);
}

BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD dwFlags, URL_COMPONENTSW* c) {
    if (!lpszUrl || !c)
        return FALSE;
    const std::u16string url =
        dwUrlLength ? std::u16string(lpszUrl, dwUrlLength) : std::u16string(lpszUrl);
    UrlLayout layout;
    if (!SplitUrl(url, layout))
        return FALSE;
    UrlPart path = layout.path, extra{url.size(), 0};
    if (c->lpszExtraInfo || c->dwExtraInfoLength) {
        const size_t query = url.find_first_of(u"?#", path.start);
        if (query != std::u16string::npos) {
            path.length = query - path.start;
            extra = {query, url.size() - query};
        }
    }
    const bool decode = dwFlags & ICU_DECODE;
    auto credential = [&](UrlPart part, LPWSTR& buffer, DWORD& length) {
        return decode ? CopyDecoded(std::u16string_view(url).substr(part.start, part.length),
                                    buffer, length)
                      : CopyPart(lpszUrl, part, buffer, length);
    };
    // Positions in the copy are positions in the caller's text, which parts may point into.
    if (!CopyPart(lpszUrl, layout.schemeName, c->lpszScheme, c->dwSchemeLength) ||
        !CopyPart(lpszUrl, layout.host, c->lpszHostName, c->dwHostNameLength) ||
        !credential(layout.user, c->lpszUserName, c->dwUserNameLength) ||
        !credential(layout.password, c->lpszPassword, c->dwPasswordLength) ||
        !CopyPart(lpszUrl, path, c->lpszUrlPath, c->dwUrlPathLength) ||
        !CopyPart(lpszUrl, extra, c->lpszExtraInfo, c->dwExtraInfoLength))
        return FALSE;
    c->nScheme = layout.scheme;
    c->nPort = layout.port;
    return TRUE;
}

HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort,
                           LPCWSTR lpszUserName, LPCWSTR lpszPassword, DWORD dwService,
                           DWORD /*dwFlags*/, DWORD_PTR /*dwContext*/) {
    auto session = Objects().Get(hInternet, Kind::Session);
    if (!session || !lpszServerName || !*lpszServerName || dwService != INTERNET_SERVICE_HTTP)
        return nullptr;
    // As in WinINet, nothing is sent yet: the server is reached by the first request.
    auto connection = std::make_shared<InetObject>();
    connection->kind = Kind::Connection;
    connection->agent = session->agent;
    connection->direct = session->direct;
    connection->port = nServerPort;
    if (!Narrow(lpszServerName, connection->host) || !Narrow(lpszUserName, connection->user) ||
        !Narrow(lpszPassword, connection->password))
        return nullptr;
    if (connection->host.find_first_of("/?#@ ") != std::string::npos)
        return nullptr; // a host name never carries a path or credentials
    return Objects().Add(std::move(connection));
}

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName,
                           LPCWSTR /*lpszVersion*/, LPCWSTR /*lpszReferrer*/,
                           LPCWSTR* /*lplpszAcceptTypes*/, DWORD dwFlags, DWORD_PTR /*dwContext*/) {
    auto connection = Objects().Get(hConnect, Kind::Connection);
    if (!connection)
        return nullptr;
    auto r = std::make_shared<InetObject>();
    r->kind = Kind::Request;
    r->agent = connection->agent;
    r->direct = connection->direct;
    r->user = connection->user;
    r->password = connection->password;
    std::string object;
    if (!Narrow(lpszVerb ? lpszVerb : u"GET", r->verb) || !Narrow(lpszObjectName, object))
        return nullptr;
    if (object.empty() || object[0] != '/')
        object.insert(0, "/");
    const bool secure = dwFlags & INTERNET_FLAG_SECURE;
    INTERNET_PORT port = connection->port;
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    std::string host = connection->host;
    if (host.find(':') != std::string::npos && host[0] != '[')
        host = "[" + host + "]";
    r->url =
        std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
    return Objects().Add(std::move(r));
}

BOOL HttpSendRequestExW(HINTERNET hRequest, INTERNET_BUFFERSW* lpBuffersIn,
                        INTERNET_BUFFERSW* /*lpBuffersOut*/, DWORD /*dwFlags*/,
                        DWORD_PTR /*dwContext*/) {
    auto r = Objects().Get(hRequest, Kind::Request);
    if (!r || r->started || r->url.empty())
        return FALSE;
    r->easy.reset(curl_easy_init());
    r->multi.reset(curl_multi_init());
    if (!r->easy || !r->multi)
        return FALSE;
    r->total = lpBuffersIn ? lpBuffersIn->dwBufferTotal : 0;
    if (lpBuffersIn && lpBuffersIn->lpvBuffer && lpBuffersIn->dwBufferLength) {
        const char* first = static_cast<const char*>(lpBuffersIn->lpvBuffer);
        r->pending.assign(first, first + lpBuffersIn->dwBufferLength);
        r->queued = r->pending.size();
    }
    CURL* e = r->easy.get();
    ApplyCommonOptions(e, *r, r->total);
    ApplyCredentials(e, *r);
    curl_easy_setopt(e, CURLOPT_URL, r->url.c_str());
    // A streamed body cannot be sent twice, so redirects are not followed here.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    if (r->verb != "PUT")
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r->total));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, OnUploadData);
    curl_easy_setopt(e, CURLOPT_READDATA, r.get());
    curl_easy_setopt(e, CURLOPT_WRITEDATA, r.get());
    curl_easy_setopt(e, CURLOPT_HEADERDATA, r.get());
    // The body follows at once: no wait for "100 Continue".
    r->headers = HeaderList("Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, r->headers.get());
    if (curl_multi_add_handle(r->multi.get(), e) != CURLM_OK)
        return FALSE;
    r->inMulti = true;
    r->started = true;
    Pump(*r, [&] { return r->readCalled; });
    return (r->done && r->result != CURLE_OK) ? FALSE : TRUE;
}

BOOL InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                       LPDWORD lpdwNumberOfBytesWritten) {
    auto r = Objects().Get(hFile, Kind::Request);
    if (!lpdwNumberOfBytesWritten)
        return FALSE;
    *lpdwNumberOfBytesWritten = 0;
    if (!r || !r->started || r->done || (!lpBuffer && dwNumberOfBytesToWrite) ||
        r->queued + dwNumberOfBytesToWrite > r->total)
        return FALSE;
    const char* data = static_cast<const char*>(lpBuffer);
    r->pending.erase(r->pending.begin(),
                     r->pending.begin() + static_cast<ptrdiff_t>(r->pendingPos));
    r->pendingPos = 0;
    r->pending.insert(r->pending.end(), data, data + dwNumberOfBytesToWrite);
    r->queued += dwNumberOfBytesToWrite;
    Resume(*r);
    Pump(*r, [&] { return r->pendingPos == r->pending.size(); });
    if (r->pendingPos != r->pending.size())
        return FALSE; // the transfer ended before the piece went out
    *lpdwNumberOfBytesWritten = dwNumberOfBytesToWrite;
    return TRUE;
}

BOOL HttpEndRequestW(HINTERNET hRequest, INTERNET_BUFFERSW* /*lpBuffersOut*/, DWORD /*dwFlags*/,
                     DWORD_PTR /*dwContext*/) {
    auto r = Objects().Get(hRequest, Kind::Request);
    if (!r || !r->started)
        return FALSE;
    if (r->queued < r->total && !r->done) {
        // Fewer bytes than announced: the request is abandoned rather than left hanging.
        curl_multi_remove_handle(r->multi.get(), r->easy.get());
        r->inMulti = false;
        r->done = true;
        r->result = CURLE_SEND_ERROR;
        return FALSE;
    }
    Resume(*r);
    Pump(*r, [] { return false; });
    if (r->result != CURLE_OK || r->bodyTooLarge)
        return FALSE;
    long code = 0;
    curl_easy_getinfo(r->easy.get(), CURLINFO_RESPONSE_CODE, &code);
    r->status = static_cast<DWORD>(code);
    return r->status != 0 ? TRUE : FALSE;
}

BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer,
                    LPDWORD lpdwBufferLength, LPDWORD /*lpdwIndex*/) {
    auto r = Objects().Get(hRequest, Kind::Request);
    if (!r || !r->done || r->status == 0 || !lpdwBufferLength ||
        (dwInfoLevel & 0xFFFFu) != HTTP_QUERY_STATUS_CODE)
        return FALSE;
    if (dwInfoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (!lpBuffer || *lpdwBufferLength < sizeof(DWORD)) {
            *lpdwBufferLength = sizeof(DWORD);
            return FALSE;
        }
        std::memcpy(lpBuffer, &r->status, sizeof(DWORD));
        *lpdwBufferLength = sizeof(DWORD);
        return TRUE;
    }
    const std::string digits = std::to_string(r->status);
    const DWORD bytes = static_cast<DWORD>((digits.size() + 1) * sizeof(char16_t));
    if (!lpBuffer || *lpdwBufferLength < bytes) {
        *lpdwBufferLength = bytes;
        return FALSE;
    }
    auto* out = static_cast<char16_t*>(lpBuffer);
    for (size_t i = 0; i < digits.size(); ++i)
        out[i] = static_cast<char16_t>(digits[i]);
    out[digits.size()] = 0;
    *lpdwBufferLength = bytes - sizeof(char16_t);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET hInternet) {
    return Objects().Remove(hInternet) ? TRUE : FALSE;
}
