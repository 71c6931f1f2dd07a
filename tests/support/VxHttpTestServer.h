// A small HTTP/1.1 server on the loopback interface for the fetching and loading tests. It serves
// one connection at a time on its own thread and stops by itself after a while.
#ifndef VORNCOMMON_TESTS_SUPPORT_VXHTTPTESTSERVER_H
#define VORNCOMMON_TESTS_SUPPORT_VXHTTPTESTSERVER_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vxtest {

class HttpServer {
public:
    /// Writes the whole response for a request path to the connection.
    using Handler = std::function<void(HttpServer& server, int fd, const std::string& path)>;

    explicit HttpServer(Handler h, int lifetimeSeconds = 30) : handler(std::move(h)) {
        // The tests talk to the loopback interface directly, never through a proxy.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        setenv("NO_PROXY", "127.0.0.1,localhost", 1);
        listenFd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(listenFd, 8) != 0)
            return;
        socklen_t len = sizeof addr;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
        deadline = std::chrono::steady_clock::now() + std::chrono::seconds(lifetimeSeconds);
        worker = std::thread([this] { run(); });
    }
    ~HttpServer() {
        stop = true;
        if (worker.joinable()) worker.join();
        if (listenFd >= 0) close(listenFd);
    }
    bool ok() const { return port != 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    bool stopping() const { return stop || std::chrono::steady_clock::now() > deadline; }

    static bool sendAll(int fd, const std::string& data) {
        size_t done = 0;
        while (done < data.size()) {
            ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    /// A complete response with "Connection: close".
    static void respond(int fd, const std::string& status, const std::string& headers,
                        const std::string& body) {
        sendAll(fd, "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }

    std::atomic<int> requests{0};

private:
    void run() {
        while (!stopping()) {
            pollfd p{listenFd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            int fd = accept(listenFd, nullptr, nullptr);
            if (fd < 0) continue;
            std::string request;
            char buf[2048];
            while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
                pollfd q{fd, POLLIN, 0};
                if (poll(&q, 1, 2000) <= 0) break;
                ssize_t n = recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            {
                std::lock_guard<std::mutex> g(mutex);
                lastRequest = request;
            }
            size_t sp1 = request.find(' ');
            size_t sp2 = sp1 == std::string::npos ? sp1 : request.find(' ', sp1 + 1);
            if (sp2 != std::string::npos) {
                ++requests;
                handler(*this, fd, request.substr(sp1 + 1, sp2 - sp1 - 1));
            }
            shutdown(fd, SHUT_WR);
            close(fd);
        }
    }

    Handler handler;
    int listenFd = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point deadline;
    std::thread worker;

    std::mutex mutex;
    std::string lastRequest;

public:
    /// The text of the last request received.
    std::string getLastRequest() {
        std::lock_guard<std::mutex> g(mutex);
        return lastRequest;
    }
};

} // namespace vxtest

#endif
