#include <gtest/gtest.h>

#include <string>

#include "platform/inet/InetSettings.h"
#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

struct Handle {
    HINTERNET h;
    explicit Handle(HINTERNET value) : h(value) {}
    ~Handle() {
        if (h)
            InternetCloseHandle(h);
    }
};

TEST(InternetCrackUrlTest, SplitsAddresses) {
    struct Case {
        const char16_t* url;
        bool ok;
        INTERNET_SCHEME scheme;
        const char* host;
        INTERNET_PORT port;
        const char* user;
        const char* password;
        const char* path;
    } cases[] = {
        {u"http://ann:pw@example.com:8080/a/b.xcm?v=1", true, INTERNET_SCHEME_HTTP, "example.com",
         8080, "ann", "pw", "/a/b.xcm?v=1"},
        {u"https://example.com/p", true, INTERNET_SCHEME_HTTPS, "example.com", 443, "", "", "/p"},
        {u"HTTP://host", true, INTERNET_SCHEME_HTTP, "host", 80, "", "", ""},
        {u"http://bob@host/x", true, INTERNET_SCHEME_HTTP, "host", 80, "bob", "", "/x"},
        {u"http://[::1]:81/x", true, INTERNET_SCHEME_HTTP, "[::1]", 81, "", "", "/x"},
        {u"http://host:99999/", false, {}, "", 0, "", "", ""},
        {u"http://host:8x/", false, {}, "", 0, "", "", ""},
        {u"http:///path", false, {}, "", 0, "", "", ""},
        {u"plan.dwg", false, {}, "", 0, "", "", ""},
    };
    for (const auto& c : cases) {
        WCHAR host[64], user[16], password[16], path[64];
        URL_COMPONENTSW parts = {};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 64;
        parts.lpszUserName = user;
        parts.dwUserNameLength = 16;
        parts.lpszPassword = password;
        parts.dwPasswordLength = 16;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 64;
        const std::string url = Narrow(c.url);
        ASSERT_EQ(InternetCrackUrlW(c.url, 0, 0, &parts), c.ok ? TRUE : FALSE) << url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.nScheme, c.scheme) << url;
        EXPECT_EQ(Narrow(host), c.host) << url;
        EXPECT_EQ(parts.nPort, c.port) << url;
        EXPECT_EQ(Narrow(user), c.user) << url;
        EXPECT_EQ(Narrow(password), c.password) << url;
        EXPECT_EQ(Narrow(path), c.path) << url;
    }
}

TEST(InternetCrackUrlTest, RefusesPartsLongerThanTheirBuffers) {
    const std::u16string url = u"http://" + std::u16string(40, u'h') + u"/p";
    WCHAR host[16];
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host;
    parts.dwHostNameLength = 16;
    EXPECT_FALSE(InternetCrackUrlW(url.c_str(), 0, 0, &parts));
}

class InetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_Server.Start());
        m_Session = InternetOpenW(u"Vellmark", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        ASSERT_NE(m_Session, nullptr);
    }
    void TearDown() override {
        InternetCloseHandle(m_Session);
        m_Server.Stop();
    }
    DWORD Status(HINTERNET request) {
        DWORD status = 0, size = sizeof status;
        if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                            &size, nullptr))
            return 0;
        return status;
    }

    HttpTestServer m_Server;
    HINTERNET m_Session = nullptr;
};

TEST_F(InetTest, GetAnswersStatusAndBody) {
    m_Server.SetBody("/m.xcm", "markup bytes");
    Handle request(InternetOpenUrlW(m_Session, m_Server.WideUrl("/m.xcm").c_str(), nullptr, 0,
                                    INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ASSERT_NE(request.h, nullptr);
    EXPECT_EQ(Status(request.h), 200u);
    WCHAR text[8];
    DWORD bytes = sizeof text;
    ASSERT_TRUE(HttpQueryInfoW(request.h, HTTP_QUERY_STATUS_CODE, text, &bytes, nullptr));
    EXPECT_EQ(std::u16string(text), u"200");

    char buffer[64] = {};
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(request.h, buffer, 6, &got));
    EXPECT_EQ(std::string(buffer, got), "markup");
    EXPECT_EQ(InternetSetFilePointer(request.h, 0, nullptr, 0, 0), 0u);
    ASSERT_TRUE(InternetReadFile(request.h, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "markup bytes");
    ASSERT_TRUE(InternetReadFile(request.h, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(InternetSetFilePointer(request.h, 0, nullptr, 2, 0), 12u);
    EXPECT_EQ(InternetSetFilePointer(request.h, 1, nullptr, 2, 0), 0xFFFFFFFFu);
    EXPECT_EQ(m_Server.Requests().at(0).headers["user-agent"], "Vellmark");
}

TEST_F(InetTest, ErrorStatusesAreAnswersNotFailures) {
    Handle missing(
        InternetOpenUrlW(m_Session, m_Server.WideUrl("/none").c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(missing.h, nullptr);
    EXPECT_EQ(Status(missing.h), 404u);
    m_Server.SetStatus("/broken", 500);
    Handle broken(
        InternetOpenUrlW(m_Session, m_Server.WideUrl("/broken").c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(broken.h, nullptr);
    EXPECT_EQ(Status(broken.h), 500u);
}

TEST_F(InetTest, RedirectsStayOnHttp) {
    m_Server.SetBody("/b", "moved here");
    m_Server.Redirect("/a", m_Server.Url("/b"));
    Handle followed(InternetOpenUrlW(m_Session, m_Server.WideUrl("/a").c_str(), nullptr, 0, 0, 0));
    ASSERT_NE(followed.h, nullptr);
    EXPECT_EQ(Status(followed.h), 200u);
    char buffer[32] = {};
    DWORD got = 0;
    ASSERT_TRUE(InternetReadFile(followed.h, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "moved here");

    for (const char* target : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
        m_Server.Redirect("/evil", target);
        Handle refused(
            InternetOpenUrlW(m_Session, m_Server.WideUrl("/evil").c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(refused.h, nullptr) << target;
    }
    Handle direct(InternetOpenUrlW(m_Session, u"file:///etc/passwd", nullptr, 0, 0, 0));
    EXPECT_EQ(direct.h, nullptr);
}

TEST_F(InetTest, UnreachableAndDroppedFail) {
    const std::string url =
        "http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + "/x";
    Handle unreachable(InternetOpenUrlW(m_Session, Wide(url).c_str(), nullptr, 0, 0, 0));
    EXPECT_EQ(unreachable.h, nullptr);
    m_Server.DropConnection("/drop");
    Handle dropped(
        InternetOpenUrlW(m_Session, m_Server.WideUrl("/drop").c_str(), nullptr, 0, 0, 0));
    EXPECT_EQ(dropped.h, nullptr);
}

TEST_F(InetTest, PutStreamsTheBodyInPieces) {
    Handle connection(InternetConnectW(m_Session, u"127.0.0.1",
                                       static_cast<INTERNET_PORT>(m_Server.Port()), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_NE(connection.h, nullptr);
    Handle request(HttpOpenRequestW(connection.h, u"PUT", u"/up/m.xcm", nullptr, nullptr, nullptr,
                                    INTERNET_FLAG_NO_CACHE_WRITE, 0));
    ASSERT_NE(request.h, nullptr);
    std::string body;
    for (int i = 0; i < 5000; ++i)
        body += static_cast<char>('a' + i % 26);
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = static_cast<DWORD>(body.size());
    ASSERT_TRUE(HttpSendRequestExW(request.h, &buffers, nullptr, 0, 0));
    for (size_t at = 0; at < body.size(); at += 1024) {
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(1024, body.size() - at));
        DWORD written = 0;
        ASSERT_TRUE(InternetWriteFile(request.h, body.data() + at, piece, &written));
        EXPECT_EQ(written, piece);
    }
    DWORD written = 0;
    EXPECT_FALSE(InternetWriteFile(request.h, "x", 1, &written)); // more than announced
    ASSERT_TRUE(HttpEndRequestW(request.h, nullptr, 0, 0));
    EXPECT_EQ(Status(request.h), 201u);
    std::string stored;
    ASSERT_TRUE(m_Server.GetBody("/up/m.xcm", stored));
    EXPECT_EQ(stored, body);
    EXPECT_EQ(m_Server.Requests().at(0).headers["content-length"], "5000");
}

TEST_F(InetTest, PutEndedShortIsAbandoned) {
    Handle connection(InternetConnectW(m_Session, u"127.0.0.1",
                                       static_cast<INTERNET_PORT>(m_Server.Port()), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    Handle request(
        HttpOpenRequestW(connection.h, u"PUT", u"/short", nullptr, nullptr, nullptr, 0, 0));
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = 100;
    ASSERT_TRUE(HttpSendRequestExW(request.h, &buffers, nullptr, 0, 0));
    DWORD written = 0;
    ASSERT_TRUE(InternetWriteFile(request.h, "abc", 3, &written));
    EXPECT_FALSE(HttpEndRequestW(request.h, nullptr, 0, 0));
    std::string stored;
    EXPECT_FALSE(m_Server.GetBody("/short", stored));
}

TEST_F(InetTest, PutToUnreachableServerFailsToSend) {
    Handle connection(InternetConnectW(m_Session, u"127.0.0.1",
                                       static_cast<INTERNET_PORT>(HttpTestServer::UnusedPort()),
                                       nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    ASSERT_NE(connection.h, nullptr); // nothing is reached before the request
    Handle request(HttpOpenRequestW(connection.h, u"PUT", u"/x", nullptr, nullptr, nullptr, 0, 0));
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = 10;
    EXPECT_FALSE(HttpSendRequestExW(request.h, &buffers, nullptr, 0, 0));
}

TEST_F(InetTest, StaleHandlesAreRefused) {
    HINTERNET request =
        InternetOpenUrlW(m_Session, m_Server.WideUrl("/none").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(request));
    char buffer[4];
    DWORD got = 0;
    EXPECT_FALSE(InternetReadFile(request, buffer, 4, &got));
    EXPECT_EQ(InternetOpenUrlW(request, m_Server.WideUrl("/none").c_str(), nullptr, 0, 0, 0),
              nullptr);
}

// What an address's credentials become on the wire: the same for a GET of the address and for
// a PUT to it through InternetCrackUrlW with ICU_DECODE.
TEST_F(InetTest, CredentialsAreSentDecodedOnGetAndPut) {
    struct Case {
        const char* userInfo;
        const char* sent; // nullptr: the address is refused
    } cases[] = {
        {"user:pa%3Ass", "user:pa:ss"},
        {"ann%40site:p%25w", "ann@site:p%w"},
        {"j%C3%B6rg:%E2%82%AC", "j\xC3\xB6rg:\xE2\x82\xAC"},
        {"bob:100%", "bob:100%"}, // a '%' that starts no escape stands for itself
        {"bob:a%zz", "bob:a%zz"},
        {"bob", "bob:"},
        {"bob:pw%00x", nullptr}, // a NUL cannot be sent as meant
        {"bob:%FF", nullptr},    // nor bytes that are not UTF-8
    };
    m_Server.SetBody("/g.xcm", "markup");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.userInfo);
        const std::u16string url = Wide("http://" + std::string(c.userInfo) +
                                        "@127.0.0.1:" + std::to_string(m_Server.Port()) + "/g.xcm");
        const size_t before = m_Server.Requests().size();
        Handle get(InternetOpenUrlW(m_Session, url.c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(get.h != nullptr, c.sent != nullptr);

        WCHAR host[64], user[32], password[32], path[64];
        URL_COMPONENTSW parts = {};
        parts.dwStructSize = sizeof parts;
        parts.lpszHostName = host;
        parts.dwHostNameLength = 64;
        parts.lpszUserName = user;
        parts.dwUserNameLength = 32;
        parts.lpszPassword = password;
        parts.dwPasswordLength = 32;
        parts.lpszUrlPath = path;
        parts.dwUrlPathLength = 64;
        const BOOL cracked = InternetCrackUrlW(url.c_str(), 0, ICU_DECODE, &parts);
        ASSERT_EQ(cracked, c.sent ? TRUE : FALSE);
        if (!c.sent) {
            EXPECT_EQ(m_Server.Requests().size(), before); // nothing went out
            continue;
        }
        Handle connection(InternetConnectW(m_Session, host, parts.nPort, user,
                                           password[0] ? password : nullptr, INTERNET_SERVICE_HTTP,
                                           0, 0));
        Handle put(HttpOpenRequestW(connection.h, u"PUT", path, nullptr, nullptr, nullptr, 0, 0));
        INTERNET_BUFFERSW buffers = {};
        buffers.dwStructSize = sizeof buffers;
        buffers.dwBufferTotal = 2;
        DWORD written = 0;
        ASSERT_TRUE(HttpSendRequestExW(put.h, &buffers, nullptr, 0, 0));
        ASSERT_TRUE(InternetWriteFile(put.h, "ok", 2, &written));
        ASSERT_TRUE(HttpEndRequestW(put.h, nullptr, 0, 0));

        const auto requests = m_Server.Requests();
        ASSERT_EQ(requests.size(), before + 2);
        EXPECT_EQ(requests[before].method, "GET");
        EXPECT_EQ(requests[before].Credentials(), c.sent);
        EXPECT_EQ(requests[before + 1].method, "PUT");
        EXPECT_EQ(requests[before + 1].Credentials(), c.sent);
        EXPECT_EQ(requests[before].path, "/g.xcm"); // credentials never reach the path
    }
}

TEST(InternetCrackUrlTest, DecodedCredentialsNeedBuffers) {
    URL_COMPONENTSW parts = {};
    parts.dwStructSize = sizeof parts;
    parts.dwPasswordLength = 1; // asked for, but no buffer to decode into
    EXPECT_FALSE(InternetCrackUrlW(u"http://a:b%3Ac@host/", 0, ICU_DECODE, &parts));
    WCHAR password[4];
    parts.lpszPassword = password;
    parts.dwPasswordLength = 4; // "b:c" and its NUL
    ASSERT_TRUE(InternetCrackUrlW(u"http://a:b%3Ac@host/", 0, ICU_DECODE, &parts));
    EXPECT_EQ(std::u16string(password), u"b:c");
    parts.dwPasswordLength = 3;
    EXPECT_FALSE(InternetCrackUrlW(u"http://a:b%3Ac@host/", 0, ICU_DECODE, &parts));
}

// Transfers that never end on their own are ended by the limits; a small one keeps it short.
TEST_F(InetTest, StalledTransfersEndWithAnError) {
    ScopedEnvironment timeout("VELLMARK_HTTP_TIMEOUT", "1");
    struct Case {
        const char* path;
        long long announced; // by the dripping server; below 0: no length
    } drips[] = {
        {"/drip", -1},                        // only the overall limit stops it
        {"/drip-announced", 4 * 1024 * 1024}, // its size earns 64 s: the low-speed floor ends it
    };
    for (const auto& c : drips) {
        m_Server.SlowDrip(c.path, c.announced);
        Handle request(
            InternetOpenUrlW(m_Session, m_Server.WideUrl(c.path).c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(request.h, nullptr) << c.path;
    }
    m_Server.Silence("/silent");
    Handle get(InternetOpenUrlW(m_Session, m_Server.WideUrl("/silent").c_str(), nullptr, 0, 0, 0));
    EXPECT_EQ(get.h, nullptr);

    Handle connection(InternetConnectW(m_Session, u"127.0.0.1",
                                       static_cast<INTERNET_PORT>(m_Server.Port()), nullptr,
                                       nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    Handle put(HttpOpenRequestW(connection.h, u"PUT", u"/silent", nullptr, nullptr, nullptr, 0, 0));
    INTERNET_BUFFERSW buffers = {};
    buffers.dwStructSize = sizeof buffers;
    buffers.dwBufferTotal = 6;
    ASSERT_TRUE(HttpSendRequestExW(put.h, &buffers, nullptr, 0, 0));
    DWORD written = 0;
    ASSERT_TRUE(InternetWriteFile(put.h, "markup", 6, &written));
    EXPECT_FALSE(HttpEndRequestW(put.h, nullptr, 0, 0)); // the answer never came
    DWORD status = 0, size = sizeof status;
    EXPECT_FALSE(HttpQueryInfoW(put.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                                &size, nullptr));
    for (const char* path : {"/drip", "/drip-announced", "/silent"})
        EXPECT_TRUE(m_Server.PeerHungUp(path)) << path;
}

// An answer announced larger than a markup file can be is refused before its body is read:
// the server holds the body back, and the client hangs up at once instead of waiting for it.
TEST_F(InetTest, OversizeAnswerIsRefusedAtOnce) {
    for (unsigned long long announced : {uint64_t{kMaxInetBody + 1}, uint64_t{1} << 40}) {
        const std::string path = "/huge" + std::to_string(announced);
        m_Server.WithholdBody(path, announced);
        Handle request(
            InternetOpenUrlW(m_Session, m_Server.WideUrl(path).c_str(), nullptr, 0, 0, 0));
        EXPECT_EQ(request.h, nullptr) << announced;
        EXPECT_TRUE(m_Server.PeerHungUp(path)) << announced;
    }
}

TEST(InetSettingsTest, ComeFromTheEnvironment) {
    struct Case {
        const char* timeout;
        const char* curlBundle;
        const char* sslFile;
        const char* sslDir;
        uint32_t seconds;
        const char* bundle;
        const char* folder;
    } cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 60, "", ""},
        {"5", "/ca/curl.pem", "/ca/ssl.pem", "/ca/dir", 5, "/ca/curl.pem", "/ca/dir"},
        {"86400", nullptr, "/ca/ssl.pem", nullptr, 86400, "/ca/ssl.pem", ""},
        {"", "", "/ca/ssl.pem", nullptr, 60, "/ca/ssl.pem", ""}, // empty counts as unset
        {"0", nullptr, nullptr, nullptr, 60, "", ""},
        {"-3", nullptr, nullptr, nullptr, 60, "", ""},
        {"1.5", nullptr, nullptr, nullptr, 60, "", ""},
        {"86401", nullptr, nullptr, nullptr, 60, "", ""},
        {"99999999999", nullptr, nullptr, nullptr, 60, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timeout ? c.timeout : "(unset)");
        ScopedEnvironment timeout("VELLMARK_HTTP_TIMEOUT", c.timeout);
        ScopedEnvironment curlBundle("CURL_CA_BUNDLE", c.curlBundle);
        ScopedEnvironment sslFile("SSL_CERT_FILE", c.sslFile);
        ScopedEnvironment sslDir("SSL_CERT_DIR", c.sslDir);
        const InetSettings settings = ReadInetSettings();
        EXPECT_EQ(settings.timeoutSeconds, c.seconds);
        EXPECT_EQ(settings.caBundle, c.bundle);
        EXPECT_EQ(settings.caFolder, c.folder);
    }
}

TEST(InetSettingsTest, LimitGrowsWithTheSize) {
    InetSettings settings;
    settings.timeoutSeconds = 60;
    EXPECT_EQ(settings.TransferLimitMs(0), 60000u);
    EXPECT_EQ(settings.TransferLimitMs(1024 * 1024), 76000u); // 64 KiB a second
    EXPECT_EQ(settings.TransferLimitMs(kMaxInetBody), (60u + 2048u) * 1000u);
    EXPECT_GT(settings.TransferLimitMs(~uint64_t{0}), settings.TransferLimitMs(kMaxInetBody));
    EXPECT_EQ(settings.StallSeconds(), 30u);
    settings.timeoutSeconds = 2;
    EXPECT_EQ(settings.StallSeconds(), 2u);
}

} // namespace
