#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

#include "io/CRedIO.h"
#include "shared/EngineState.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

namespace fs = std::filesystem;

namespace {

std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

std::string Pattern(size_t size) {
    std::string data(size, '\0');
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 13 + i / 97) & 0xFF);
    return data;
}

// The temporary folder of the test, so that files left behind show.
class CRedIOUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/vm-redurl-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Temp = pattern;
        const char* saved = std::getenv("TMPDIR");
        m_HadTmpDir = saved != nullptr;
        if (saved)
            m_SavedTmpDir = saved;
        ::setenv("TMPDIR", m_Temp.c_str(), 1);
        ::setenv("no_proxy", "127.0.0.1", 1);
        ASSERT_TRUE(m_Server.Start());
    }
    void TearDown() override {
        m_Server.Stop();
        if (m_HadTmpDir)
            ::setenv("TMPDIR", m_SavedTmpDir.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(m_Temp);
    }
    bool TempFolderEmpty() const { return fs::is_empty(m_Temp); }
    std::u16string UnreachableUrl(const std::string& path) const {
        return Wide("http://127.0.0.1:" + std::to_string(HttpTestServer::UnusedPort()) + path);
    }

    EngineState m_State;
    HttpTestServer m_Server;
    fs::path m_Temp;
    bool m_HadTmpDir = false;
    std::string m_SavedTmpDir;
};

TEST_F(CRedIOUrlTest, GetReadsTheMarkupAndShortReadBlocks) {
    const std::string data = Pattern(5000);
    m_Server.SetBody("/plans/hall.xcm", data);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenRead(m_Server.WideUrl("/plans/hall.xcm").c_str()));
    EXPECT_EQ(io.m_UrlMode, 1);
    std::string back(4000, '\0');
    ASSERT_TRUE(io.Read(&back[0], 34));
    io.Seek(0, 0);
    EXPECT_EQ(io.m_Position, 0u);
    for (size_t i = 0; i < 4000; i += 4)
        ASSERT_TRUE(io.Read(&back[i], 4));
    EXPECT_EQ(back, data.substr(0, 4000));
    EXPECT_EQ(io.m_Position, 4000u);
    char rest[1001];
    EXPECT_FALSE(io.Read(rest, 1001));
    EXPECT_EQ(m_State.m_LastError, 5);
    EXPECT_FALSE(io.Read(rest, 1));
    io.Close();
    EXPECT_EQ(m_Server.CountRequests("GET"), 1);
}

TEST_F(CRedIOUrlTest, NotFoundMeansNoMarkupOtherFailuresLeaveCode6) {
    struct Case {
        const char* what;
        int status; // 0: drop the connection
        INT error;
    } cases[] = {{"missing", 404, 0},
                 {"error page", 500, 6},
                 {"forbidden", 403, 6},
                 {"no content", 204, 0},
                 {"dropped", 0, 6}};
    for (const auto& c : cases) {
        const std::string path = "/" + std::to_string(c.status) + ".xcm";
        if (c.status == 0)
            m_Server.DropConnection(path);
        else if (c.status != 404)
            m_Server.SetStatus(path, c.status);
        CRedIO io(&m_State);
        m_State.m_LastError = 99;
        const BOOL opened = io.OpenRead(m_Server.WideUrl(path).c_str());
        EXPECT_EQ(opened, c.status == 204 ? 1 : 0) << c.what;
        EXPECT_EQ(m_State.m_LastError, c.error) << c.what;
        if (opened) {
            // An empty answer reads as an empty file.
            char byte;
            EXPECT_FALSE(io.Read(&byte, 1));
            EXPECT_EQ(m_State.m_LastError, 5);
        }
    }
}

TEST_F(CRedIOUrlTest, UnreachableAddressLeavesCode6) {
    CRedIO io(&m_State);
    ::testing::internal::CaptureStdout();
    const std::u16string url = u"http://ann:secret@127.0.0.1:" +
                               Wide(std::to_string(HttpTestServer::UnusedPort())) + u"/m.xcm";
    EXPECT_FALSE(io.OpenRead(url.c_str()));
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(m_State.m_LastError, 6);
    EXPECT_NE(printed.find("Can't open Internet URL handle : http://127.0.0.1:"), std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("secret"), std::string::npos);
    EXPECT_EQ(printed.find("ann"), std::string::npos);
    char byte;
    EXPECT_FALSE(io.Read(&byte, 1));
}

TEST_F(CRedIOUrlTest, RedirectsFollowHttpOnly) {
    m_Server.SetBody("/new.xcm", "moved markup");
    m_Server.Redirect("/old.xcm", m_Server.Url("/new.xcm"), 301);
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenRead(m_Server.WideUrl("/old.xcm").c_str()));
        char text[12];
        ASSERT_TRUE(io.Read(text, 12));
        EXPECT_EQ(std::string(text, 12), "moved markup");
    }
    for (const char* target :
         {"file:///etc/passwd", "ftp://127.0.0.1/m.xcm", "dict://127.0.0.1/"}) {
        m_Server.Redirect("/evil.xcm", target);
        CRedIO io(&m_State);
        EXPECT_FALSE(io.OpenRead(m_Server.WideUrl("/evil.xcm").c_str())) << target;
        EXPECT_EQ(m_State.m_LastError, 6) << target;
    }
}

TEST_F(CRedIOUrlTest, WriteUploadsOnePutAtClose) {
    const std::string data = Pattern(10000);
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/up/hall.xcm").c_str()));
    EXPECT_EQ(io.m_Secure, 0);
    EXPECT_EQ(std::u16string(io.m_UrlPath), u"/up/hall.xcm");
    // One temporary file with the prefix "red", readable by this user only.
    const std::string temp = fs::directory_iterator(m_Temp)->path().string();
    EXPECT_EQ(fs::path(temp).filename().string().substr(0, 3), "red");
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    for (size_t i = 0; i < data.size(); i += 100)
        ASSERT_TRUE(io.Write(data.data() + i, 100));
    EXPECT_EQ(io.m_Position, 10000u);
    EXPECT_EQ(m_Server.CountRequests("PUT"), 0); // nothing leaves before Close
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    ASSERT_EQ(m_Server.CountRequests("PUT"), 1);
    const auto request = m_Server.Requests().at(0);
    EXPECT_EQ(request.path, "/up/hall.xcm");
    EXPECT_EQ(request.body, data);
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CRedIOUrlTest, FailedUploadIsTriedOnceMore) {
    struct Case {
        int failures;
        int puts;
        INT error;
    } cases[] = {{1, 2, 0}, {2, 2, 4}};
    for (const auto& c : cases) {
        m_Server.FailPuts(c.failures, 500);
        const std::string path = "/retry" + std::to_string(c.failures) + ".xcm";
        const int before = m_Server.CountRequests("PUT");
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl(path).c_str()));
        ASSERT_TRUE(io.Write("markup", 6));
        io.Close();
        EXPECT_EQ(m_Server.CountRequests("PUT") - before, c.puts) << c.failures;
        EXPECT_EQ(m_State.m_LastError, c.error) << c.failures;
        std::string stored;
        EXPECT_EQ(m_Server.GetBody(path, stored), c.error == 0) << c.failures;
        EXPECT_TRUE(TempFolderEmpty());
    }
}

TEST_F(CRedIOUrlTest, UploadToUnreachableOrDroppingServerLeavesCode4) {
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(UnreachableUrl("/m.xcm").c_str())); // nothing is reached yet
        ASSERT_TRUE(io.Write("abc", 3));
        io.Close();
        EXPECT_EQ(m_State.m_LastError, 4);
        EXPECT_TRUE(TempFolderEmpty());
    }
    m_Server.DropConnection("/drop.xcm");
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/drop.xcm").c_str()));
    ASSERT_TRUE(io.Write("abc", 3));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 4);
    EXPECT_EQ(m_Server.CountRequests("PUT"), 2);
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CRedIOUrlTest, SecurePrefixIgnoresCase) {
    const std::string port = std::to_string(m_Server.Port());
    CRedIO io(&m_State);
    // The local server speaks plain http, so a secure request to it fails: no PUT arrives.
    ASSERT_TRUE(io.OpenWrite(Wide("HTTPS://127.0.0.1:" + port + "/s.xcm").c_str()));
    EXPECT_EQ(io.m_UrlMode, 1);
    EXPECT_EQ(io.m_Secure, 1);
    ASSERT_TRUE(io.Write("abc", 3));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 4);
    EXPECT_EQ(m_Server.CountRequests("PUT"), 0);
    EXPECT_TRUE(TempFolderEmpty());

    m_Server.SetBody("/plain.xcm", "x");
    CRedIO reader(&m_State);
    ASSERT_TRUE(reader.OpenRead(Wide("Http://127.0.0.1:" + port + "/plain.xcm").c_str()));
    EXPECT_EQ(reader.m_Secure, 0);
}

TEST_F(CRedIOUrlTest, FailedTemporaryWriteSendsNothing) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/big.xcm").c_str()));
        rlimit limit = saved;
        limit.rlim_cur = 2000;
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string data = Pattern(1000);
        for (int i = 0; i < 20; ++i)
            io.Write(data.data(), 1000);
        io.Close();
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(m_State.m_LastError, 4);
    }
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(m_Server.CountRequests("PUT"), 0); // a part of the markup never replaces it
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CRedIOUrlTest, ObjectDestroyedWithoutCloseUploadsNothingAndCleansUp) {
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/m.xcm").c_str()));
        ASSERT_TRUE(io.Write("abc", 3));
        EXPECT_FALSE(TempFolderEmpty());
    }
    EXPECT_EQ(m_Server.CountRequests("PUT"), 0);
    EXPECT_TRUE(TempFolderEmpty());
    // Opening another target also drops a pending upload's file.
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/a.xcm").c_str()));
    ASSERT_TRUE(io.OpenWrite(m_Server.WideUrl("/b.xcm").c_str()));
    EXPECT_EQ(std::distance(fs::directory_iterator(m_Temp), fs::directory_iterator()), 1);
    io.Close();
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CRedIOUrlTest, EscapedPasswordIsSentDecodedOnReadAndWrite) {
    const std::u16string url =
        Wide("http://ann:pa%3Ass@127.0.0.1:" + std::to_string(m_Server.Port()) + "/m.xcm");
    m_Server.SetBody("/m.xcm", "markup");
    {
        CRedIO io(&m_State);
        ASSERT_TRUE(io.OpenRead(url.c_str()));
    }
    CRedIO io(&m_State);
    ASSERT_TRUE(io.OpenWrite(url.c_str()));
    ASSERT_TRUE(io.Write("new markup", 10));
    io.Close();
    EXPECT_EQ(m_State.m_LastError, 0);
    const auto requests = m_Server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Credentials(), "ann:pa:ss");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].Credentials(), "ann:pa:ss");
}

// A server that trickles or never answers ends the load or save with an error, within the
// limit (made short here), and leaves no temporary file.
TEST_F(CRedIOUrlTest, StalledServerEndsReadAndWriteWithAnError) {
    ScopedEnvironment timeout("VELLMARK_HTTP_TIMEOUT", "1");
    m_Server.SlowDrip("/drip.xcm");
    CRedIO reader(&m_State);
    EXPECT_FALSE(reader.OpenRead(m_Server.WideUrl("/drip.xcm").c_str()));
    EXPECT_EQ(m_State.m_LastError, 6);

    m_Server.Silence("/silent.xcm");
    CRedIO writer(&m_State);
    ASSERT_TRUE(writer.OpenWrite(m_Server.WideUrl("/silent.xcm").c_str()));
    ASSERT_TRUE(writer.Write("markup", 6));
    writer.Close();
    EXPECT_EQ(m_State.m_LastError, 4);
    EXPECT_EQ(m_Server.CountRequests("PUT"), 2); // the upload and its one retry
    EXPECT_TRUE(TempFolderEmpty());
}

TEST_F(CRedIOUrlTest, AddressPartsBeyondTheirLimitsAreRefused) {
    CRedIO io(&m_State);
    const std::u16string longHost = u"http://" + std::u16string(1100, u'h') + u"/m.xcm";
    EXPECT_FALSE(io.OpenWrite(longHost.c_str()));
    EXPECT_EQ(m_State.m_LastError, 7);
    const std::u16string longPath = m_Server.WideUrl("/") + std::u16string(1100, u'p') + u".xcm";
    EXPECT_FALSE(io.OpenWrite(longPath.c_str()));
    EXPECT_EQ(m_State.m_LastError, 7);
    EXPECT_TRUE(TempFolderEmpty());
}

} // namespace
