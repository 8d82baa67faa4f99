// https against a server whose certificate comes from a certificate authority made for the test:
// trusted only when the settings name it. The openssl command line tool makes the certificates
// and serves them; without it the test is skipped.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <netinet/in.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/inet/WinInet.h"
#include "support/HttpTestServer.h"
#include "support/ScopedEnvironment.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

bool RunQuietly(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

bool Connectable(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

class InetTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RunQuietly("openssl version"))
            GTEST_SKIP() << "no openssl command";
        char pattern[] = "/tmp/vm-tls-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        ASSERT_TRUE(MakeAuthority("ca") && MakeAuthority("other"));
        ASSERT_TRUE(MakeServerCertificate());
        fs::create_directory(m_Dir / "certs");
        fs::copy_file(m_Dir / "ca.pem", m_Dir / "certs" / "ca.pem");
        ASSERT_TRUE(RunQuietly("openssl rehash " + (m_Dir / "certs").string()));
        ASSERT_TRUE(StartServer());
    }
    void TearDown() override {
        if (m_Server > 0) {
            ::kill(m_Server, SIGTERM);
            ::waitpid(m_Server, nullptr, 0);
        }
        if (!m_Dir.empty())
            fs::remove_all(m_Dir);
    }

    std::string File(const std::string& name) const { return (m_Dir / name).string(); }

    bool MakeAuthority(const std::string& name) {
        return RunQuietly(
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
            " -days 2 -subj /CN=Vellmark-test-" +
            name + " -addext basicConstraints=critical,CA:TRUE" +
            " -addext keyUsage=critical,keyCertSign,cRLSign -keyout " + File(name + ".key") +
            " -out " + File(name + ".pem"));
    }
    bool MakeServerCertificate() {
        const std::string ext = File("server.ext");
        if (!RunQuietly("printf 'subjectAltName=IP:127.0.0.1\\n' > " + ext))
            return false;
        return RunQuietly("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
                          " -subj /CN=127.0.0.1 -keyout " +
                          File("server.key") + " -out " + File("server.csr")) &&
               RunQuietly("openssl x509 -req -days 2 -in " + File("server.csr") + " -CA " +
                          File("ca.pem") + " -CAkey " + File("ca.key") +
                          " -CAcreateserial -extfile " + ext + " -out " + File("server.pem"));
    }
    bool StartServer() {
        m_Port = HttpTestServer::UnusedPort();
        const std::string accept = "127.0.0.1:" + std::to_string(m_Port);
        const std::string cert = File("server.pem"), key = File("server.key");
        const char* argv[] = {"openssl", "s_server",     "-quiet", "-www",
                              "-accept", accept.c_str(), "-cert",  cert.c_str(),
                              "-key",    key.c_str(),    nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = posix_spawnp(&m_Server, "openssl", &actions, nullptr,
                                         const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            m_Server = 0;
            return false;
        }
        for (int i = 0; i < 100; ++i) {
            if (Connectable(m_Port))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The status of a GET of the server's page, 0 when the transfer failed.
    DWORD Get() {
        HINTERNET session =
            InternetOpenW(u"Vellmark", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
        const std::string url = "https://127.0.0.1:" + std::to_string(m_Port) + "/";
        const std::u16string wide(url.begin(), url.end());
        HINTERNET request = InternetOpenUrlW(session, wide.c_str(), nullptr, 0, 0, 0);
        DWORD status = 0, size = sizeof status;
        if (!request || !HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER,
                                        &status, &size, nullptr))
            status = 0;
        if (request)
            InternetCloseHandle(request);
        InternetCloseHandle(session);
        return status;
    }

    fs::path m_Dir;
    pid_t m_Server = 0;
    int m_Port = 0;
};

TEST_F(InetTlsTest, TrustsTheAuthoritiesTheSettingsName) {
    const std::string ca = File("ca.pem"), other = File("other.pem");
    const std::string folder = (m_Dir / "certs").string();
    struct Case {
        const char* what;
        const char* curlBundle;
        const char* sslFile;
        const char* sslDir;
        bool trusted;
    } cases[] = {
        {"system store only", nullptr, nullptr, nullptr, false},
        {"CURL_CA_BUNDLE", ca.c_str(), nullptr, nullptr, true},
        {"SSL_CERT_FILE", nullptr, ca.c_str(), nullptr, true},
        {"SSL_CERT_DIR", nullptr, nullptr, folder.c_str(), true},
        {"CURL_CA_BUNDLE before SSL_CERT_FILE", other.c_str(), ca.c_str(), nullptr, false},
        {"another authority", other.c_str(), nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        ScopedEnvironment curlBundle("CURL_CA_BUNDLE", c.curlBundle);
        ScopedEnvironment sslFile("SSL_CERT_FILE", c.sslFile);
        ScopedEnvironment sslDir("SSL_CERT_DIR", c.sslDir);
        EXPECT_EQ(Get(), c.trusted ? 200u : 0u) << c.what;
    }
}

} // namespace
