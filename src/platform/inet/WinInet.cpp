// WinINet handles over libcurl easy and multi handles.
#include "platform/inet/WinInet.h"

#include "platform/atl/Utf.h"

#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// An answer larger than this is refused instead of filling memory.
constexpr size_t kMaxBody = size_t(1) << 30;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kStallSeconds = 60;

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
    if (r->body.size() + n > kMaxBody) {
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

void ApplyCommonOptions(CURL* e, const InetObject& r) {
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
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

struct UrlPart {
    size_t start = 0, length = 0;
};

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

bool ParsePort(const std::u16string& text, INTERNET_PORT& port) {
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
    if (!session || !lpszUrl || !Narrow(lpszUrl, r->url) || !NormaliseScheme(r->url))
        return nullptr;
    r->kind = Kind::Request;
    r->agent = session->agent;
    r->direct = session->direct;
    r->easy.reset(curl_easy_init());
    if (!r->easy)
        return nullptr;
    CURL* e = r->easy.get();
    ApplyCommonOptions(e, *r);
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

BOOL InternetCrackUrlW(LPCWSTR lpszUrl, DWORD dwUrlLength, DWORD /*dwFlags*/, URL_COMPONENTSW* c) {
    if (!lpszUrl || !c)
        return FALSE;
    const std::u16string url =
        dwUrlLength ? std::u16string(lpszUrl, dwUrlLength) : std::u16string(lpszUrl);
    const size_t colon = url.find(u':');
    if (colon == std::u16string::npos || colon == 0 || url.compare(colon, 3, u"://") != 0)
        return FALSE;
    std::string scheme;
    Narrow(url.substr(0, colon).c_str(), scheme);
    for (char& ch : scheme)
        ch = Lower(ch);
    c->nScheme = scheme == "http"    ? INTERNET_SCHEME_HTTP
                 : scheme == "https" ? INTERNET_SCHEME_HTTPS
                                     : INTERNET_SCHEME_UNKNOWN;
    const size_t authority = colon + 3;
    size_t pathStart = url.find_first_of(u"/?#", authority);
    if (pathStart == std::u16string::npos)
        pathStart = url.size();
    UrlPart user{authority, 0}, password{authority, 0}, host{authority, 0};
    const size_t at = url.rfind(u'@', pathStart - 1);
    size_t hostStart = authority;
    if (at != std::u16string::npos && at >= authority && pathStart > authority) {
        const size_t split = url.find(u':', authority);
        const size_t userEnd = (split != std::u16string::npos && split < at) ? split : at;
        user = {authority, userEnd - authority};
        if (userEnd < at)
            password = {userEnd + 1, at - userEnd - 1};
        hostStart = at + 1;
    }
    size_t hostEnd = pathStart;
    size_t portColon = std::u16string::npos;
    if (hostStart < pathStart && url[hostStart] == u'[') {
        const size_t close = url.find(u']', hostStart);
        if (close == std::u16string::npos || close >= pathStart)
            return FALSE;
        if (close + 1 < pathStart) {
            if (url[close + 1] != u':')
                return FALSE;
            portColon = close + 1;
        }
    } else {
        const size_t found = url.find(u':', hostStart);
        if (found != std::u16string::npos && found < pathStart)
            portColon = found;
    }
    INTERNET_PORT port = c->nScheme == INTERNET_SCHEME_HTTPS  ? INTERNET_DEFAULT_HTTPS_PORT
                         : c->nScheme == INTERNET_SCHEME_HTTP ? INTERNET_DEFAULT_HTTP_PORT
                                                              : INTERNET_INVALID_PORT_NUMBER;
    if (portColon != std::u16string::npos) {
        hostEnd = portColon;
        if (!ParsePort(url.substr(portColon + 1, pathStart - portColon - 1), port))
            return FALSE;
    }
    host = {hostStart, hostEnd - hostStart};
    if (host.length == 0)
        return FALSE;
    UrlPart path{pathStart, url.size() - pathStart}, extra{url.size(), 0};
    if (c->lpszExtraInfo || c->dwExtraInfoLength) {
        size_t query = url.find_first_of(u"?#", pathStart);
        if (query != std::u16string::npos) {
            path.length = query - pathStart;
            extra = {query, url.size() - query};
        }
    }
    // Positions in the copy are positions in the caller's text, which parts may point into.
    if (!CopyPart(lpszUrl, UrlPart{0, colon}, c->lpszScheme, c->dwSchemeLength) ||
        !CopyPart(lpszUrl, host, c->lpszHostName, c->dwHostNameLength) ||
        !CopyPart(lpszUrl, user, c->lpszUserName, c->dwUserNameLength) ||
        !CopyPart(lpszUrl, password, c->lpszPassword, c->dwPasswordLength) ||
        !CopyPart(lpszUrl, path, c->lpszUrlPath, c->dwUrlPathLength) ||
        !CopyPart(lpszUrl, extra, c->lpszExtraInfo, c->dwExtraInfoLength))
        return FALSE;
    c->nPort = port;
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
    ApplyCommonOptions(e, *r);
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
    if (!r->user.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, r->user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, r->password.c_str());
    }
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
