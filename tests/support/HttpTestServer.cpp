#include "support/HttpTestServer.h"

#include "platform/atl/Base64.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

const char* Reason(int status) {
    static const struct {
        int status;
        const char* text;
    } kReasons[] = {{200, "OK"},           {201, "Created"},    {204, "No Content"},
                    {301, "Moved"},        {302, "Found"},      {307, "Temporary Redirect"},
                    {400, "Bad Request"},  {403, "Forbidden"},  {404, "Not Found"},
                    {500, "Server Error"}, {503, "Unavailable"}};
    for (const auto& r : kReasons)
        if (r.status == status)
            return r.text;
    return "Status";
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until `buffer` holds at least `size` bytes; false when the peer stops first.
bool ReadAtLeast(int fd, std::string& buffer, size_t size) {
    char chunk[4096];
    while (buffer.size() < size) {
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

bool ReadHead(int fd, std::string& buffer, size_t& headEnd) {
    char chunk[4096];
    for (;;) {
        headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos)
            return true;
        if (buffer.size() > 64 * 1024)
            return false;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
        // Not a request line (a TLS greeting, say): give up at once rather than wait.
        if (buffer[0] < 'A' || buffer[0] > 'Z')
            return false;
    }
}

std::string Response(int status, const std::string& body, const std::string& extra = "") {
    return "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
           extra + "\r\n" + body;
}

} // namespace

std::string HttpTestServer::Request::Credentials() const {
    auto it = headers.find("authorization");
    if (it == headers.end() || it->second.compare(0, 6, "Basic ") != 0)
        return "";
    std::vector<uint8_t> bytes;
    if (!Base64Decode(std::string_view(it->second).substr(6), &bytes))
        return "?";
    return std::string(bytes.begin(), bytes.end());
}

HttpTestServer::HttpTestServer() = default;

HttpTestServer::~HttpTestServer() {
    Stop();
}

bool HttpTestServer::Start() {
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener < 0)
        return false;
    int yes = 1;
    ::setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_Listener, 16) != 0 ||
        ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(m_Listener);
        m_Listener = -1;
        return false;
    }
    m_Port = ntohs(address.sin_port);
    m_Stop = false;
    m_Thread = std::thread([this] { Serve(); });
    return true;
}

void HttpTestServer::Stop() {
    m_Stop = true;
    if (m_Thread.joinable())
        m_Thread.join();
    if (m_Listener >= 0)
        ::close(m_Listener);
    m_Listener = -1;
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_Port) + path;
}

std::u16string HttpTestServer::WideUrl(const std::string& path) const {
    const std::string url = Url(path);
    return std::u16string(url.begin(), url.end());
}

void HttpTestServer::SetBody(const std::string& path, const std::string& body) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Bodies[path] = body;
}

bool HttpTestServer::GetBody(const std::string& path, std::string& body) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Bodies.find(path);
    if (it == m_Bodies.end())
        return false;
    body = it->second;
    return true;
}

void HttpTestServer::SetStatus(const std::string& path, int status) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Statuses[path] = status;
}

void HttpTestServer::DropConnection(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drops[path] = true;
}

void HttpTestServer::Redirect(const std::string& path, const std::string& location, int status) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Redirects[path] = {status, location};
}

void HttpTestServer::SlowDrip(const std::string& path, long long announced) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stalls[path] = {Stall::Drip, announced};
}

void HttpTestServer::WithholdBody(const std::string& path, unsigned long long announced) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stalls[path] = {Stall::Withhold, static_cast<long long>(announced)};
}

void HttpTestServer::Silence(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Stalls[path] = {Stall::Silent, -1};
}

bool HttpTestServer::PeerHungUp(const std::string& path) const {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_StallEnded.wait_for(lock, std::chrono::seconds(40), [&] { return m_HungUp.count(path); });
    auto it = m_HungUp.find(path);
    return it != m_HungUp.end() && it->second;
}

void HttpTestServer::FailPuts(int count, int status) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_FailPuts = count;
    m_FailStatus = status;
}

std::vector<HttpTestServer::Request> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Requests;
}

int HttpTestServer::CountRequests(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    int count = 0;
    for (const auto& r : m_Requests)
        count += r.method == method;
    return count;
}

int HttpTestServer::UnusedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

void HttpTestServer::Serve() {
    while (!m_Stop) {
        pollfd waiting{m_Listener, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        timeval timeout{5, 0};
        ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        Handle(client);
        ::close(client);
    }
}

void HttpTestServer::Handle(int client) {
    std::string buffer;
    size_t headEnd = 0;
    if (!ReadHead(client, buffer, headEnd))
        return;
    Request request;
    const std::string head = buffer.substr(0, headEnd);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t space1 = requestLine.find(' ');
    const size_t space2 = requestLine.find(' ', space1 + 1);
    if (space1 == std::string::npos || space2 == std::string::npos)
        return;
    request.method = requestLine.substr(0, space1);
    request.path = requestLine.substr(space1 + 1, space2 - space1 - 1);
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const size_t next = head.find("\r\n", lineEnd + 2);
        const std::string line = head.substr(
            lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            size_t value = colon + 1;
            while (value < line.size() && line[value] == ' ')
                ++value;
            request.headers[Lower(line.substr(0, colon))] = line.substr(value);
        }
        lineEnd = next;
    }
    const size_t bodyStart = headEnd + 4;
    auto length = request.headers.find("content-length");
    if (length != request.headers.end()) {
        const size_t size = std::strtoul(length->second.c_str(), nullptr, 10);
        if (!ReadAtLeast(client, buffer, bodyStart + size))
            return;
        request.body = buffer.substr(bodyStart, size);
    }
    Stall stall;
    if (FindStall(request, stall)) {
        RunStall(client, request.path, stall);
        return;
    }
    bool drop = false;
    const std::string answer = Answer(request, drop);
    if (!drop)
        SendAll(client, answer);
}

std::string HttpTestServer::Answer(const Request& request, bool& drop) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Requests.push_back(request);
    if (m_Drops.count(request.path)) {
        drop = true;
        return {};
    }
    auto redirect = m_Redirects.find(request.path);
    if (redirect != m_Redirects.end())
        return Response(redirect->second.first, "",
                        "Location: " + redirect->second.second + "\r\n");
    auto status = m_Statuses.find(request.path);
    if (status != m_Statuses.end())
        return Response(status->second, "");
    if (request.method == "GET") {
        auto body = m_Bodies.find(request.path);
        return body == m_Bodies.end() ? Response(404, "") : Response(200, body->second);
    }
    if (request.method == "PUT") {
        if (m_FailPuts > 0) {
            --m_FailPuts;
            return Response(m_FailStatus, "");
        }
        const bool existed = m_Bodies.count(request.path) != 0;
        m_Bodies[request.path] = request.body;
        return Response(existed ? 200 : 201, "");
    }
    return Response(400, "");
}

bool HttpTestServer::FindStall(const Request& request, Stall& stall) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Stalls.find(request.path);
    if (it == m_Stalls.end())
        return false;
    m_Requests.push_back(request);
    m_HungUp.erase(request.path);
    stall = it->second;
    return true;
}

bool HttpTestServer::WaitForHangUp(int client, int ms) const {
    char chunk[4096];
    for (int waited = 0; waited < ms && !m_Stop; waited += 20) {
        pollfd peer{client, POLLIN, 0};
        if (::poll(&peer, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(client, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            return true;
    }
    return false;
}

void HttpTestServer::RunStall(int client, const std::string& path, const Stall& stall) {
    bool hungUp = false;
    if (stall.kind == Stall::Silent) {
        hungUp = WaitForHangUp(client, 30000);
    } else {
        std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
        if (stall.announced >= 0)
            head += "Content-Length: " + std::to_string(stall.announced) + "\r\n";
        if (!SendAll(client, head + "\r\n"))
            hungUp = true;
        else if (stall.kind == Stall::Withhold)
            hungUp = WaitForHangUp(client, 5000);
        else
            // 50 bytes a second for at most 30 s, unless the peer goes first.
            for (int i = 0; i < 300 && !hungUp && !m_Stop; ++i)
                hungUp = !SendAll(client, "drip.") || WaitForHangUp(client, 100);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_HungUp[path] = hungUp;
    m_StallEnded.notify_all();
}
