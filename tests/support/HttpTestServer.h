// A small HTTP/1.1 server on 127.0.0.1 for tests: an ephemeral port, its own thread, GET and PUT
// served from an in-memory map of paths to bodies, one answer per connection. Tests make it fail
// on purpose: a fixed status for a path, a dropped connection, a redirect, the first N PUTs
// answered with an error, an answer that trickles, withholds its body or never comes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class HttpTestServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::map<std::string, std::string> headers; // names in lower case
        std::string body;
        // "user:password" of a Basic Authorization header, "" when there is none.
        std::string Credentials() const;
    };

    HttpTestServer();
    ~HttpTestServer(); // stops the server
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool Start();
    void Stop();
    int Port() const { return m_Port; }
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const;
    std::u16string WideUrl(const std::string& path) const;

    void SetBody(const std::string& path, const std::string& body);
    bool GetBody(const std::string& path, std::string& body) const;
    // Every request for the path is answered with this status (and an empty body).
    void SetStatus(const std::string& path, int status);
    // Requests for the path are read and the connection closed without an answer.
    void DropConnection(const std::string& path);
    void Redirect(const std::string& path, const std::string& location, int status = 302);
    // The next `count` PUTs are read whole and answered with `status`; nothing is stored.
    void FailPuts(int count, int status = 500);
    // Answers 200 announcing `announced` bytes (below 0: the body ends with the connection),
    // then sends 5 bytes every 100 ms, 50 a second, until the peer hangs up.
    void SlowDrip(const std::string& path, long long announced = -1);
    // Answers 200 announcing `announced` bytes and sends none of them, waiting for the peer to
    // hang up (5 s at most).
    void WithholdBody(const std::string& path, unsigned long long announced);
    // Requests for the path are read whole and never answered.
    void Silence(const std::string& path);
    // Whether the peer hung up on the last stalled answer for the path; waits for the server
    // to finish that answer first.
    bool PeerHungUp(const std::string& path) const;

    std::vector<Request> Requests() const;
    int CountRequests(const std::string& method) const;

    // A port on 127.0.0.1 that nothing listens on (bound and released again).
    static int UnusedPort();

private:
    void Serve();
    void Handle(int client);
    std::string Answer(const Request& request, bool& drop);
    struct Stall {
        enum Kind { Drip, Withhold, Silent } kind = Drip;
        long long announced = -1;
    };
    bool FindStall(const Request& request, Stall& stall);
    void RunStall(int client, const std::string& path, const Stall& stall);
    // Waits up to `ms` for the peer to close; false when it did not (or the server stops).
    bool WaitForHangUp(int client, int ms) const;

    int m_Listener = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    mutable std::mutex m_Mutex;
    std::map<std::string, std::string> m_Bodies;
    std::map<std::string, int> m_Statuses;
    std::map<std::string, std::pair<int, std::string>> m_Redirects;
    std::map<std::string, bool> m_Drops;
    std::map<std::string, Stall> m_Stalls;
    std::map<std::string, bool> m_HungUp;
    mutable std::condition_variable m_StallEnded;
    int m_FailPuts = 0;
    int m_FailStatus = 500;
    std::vector<Request> m_Requests;
};
