#pragma once
// A stand-in for the Discord client's IPC endpoint: a Unix socket at the
// simulated PC's pipes/<name>, served by a thread. It records the frames it
// receives and can send frames or hang up, as the client does when it quits;
// as a hostile program serving the name would, it can stop reading or send
// empty frames without end.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace rgw::test {

class FakeDiscord {
public:
    struct Frame {
        uint32_t op;
        std::string payload;
    };

    FakeDiscord(const std::filesystem::path& machineDir, const std::string& name) {
        std::filesystem::create_directories(machineDir / "pipes");
        path_ = (machineDir / "pipes" / name).string();
        std::filesystem::remove(path_);
        listenFd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
        ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listenFd_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeDiscord() {
        stopFlood();
        stop_ = true;
        ::shutdown(listenFd_, SHUT_RDWR);
        hangUp();
        thread_.join();
        ::close(listenFd_);
        std::filesystem::remove(path_);
    }

    std::vector<Frame> frames() {
        std::lock_guard lock(m_);
        return frames_;
    }
    int connections() const { return connections_; }
    // Sends raw bytes to the connected client.
    void send(const std::string& bytes) {
        std::lock_guard lock(m_);
        if (conn_ >= 0) ::send(conn_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    // Ends the current connection, as a quitting client does.
    void hangUp() {
        std::lock_guard lock(m_);
        if (conn_ >= 0) ::shutdown(conn_, SHUT_RDWR);
    }
    // Keeps the connection open but reads nothing more.
    void stopReading() { reading_ = false; }
    // Sends empty frames (bare headers) to the connected client until stopFlood.
    void startFlood() {
        int fd;
        {
            std::lock_guard lock(m_);
            fd = conn_;
        }
        flooding_ = true;
        flood_ = std::thread([this, fd] {
            const std::string empties(4096, '\0');  // 512 headers of op 0, length 0
            while (flooding_)
                if (::send(fd, empties.data(), empties.size(), MSG_NOSIGNAL) <= 0) return;
        });
    }
    // Ends the flood; the connection is hung up, so a send waiting on it returns.
    void stopFlood() {
        if (!flood_.joinable()) return;
        flooding_ = false;
        hangUp();
        flood_.join();
    }
    // Waits (up to 2 s) until n frames arrived.
    bool waitFrames(size_t n) {
        for (int i = 0; i < 200; ++i) {
            if (frames().size() >= n) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

private:
    void serve() {
        while (!stop_) {
            const int c = ::accept(listenFd_, nullptr, nullptr);
            if (c < 0) return;
            {
                std::lock_guard lock(m_);
                conn_ = c;
            }
            ++connections_;
            std::string buf;
            char chunk[4096];
            for (;;) {
                if (!reading_) {
                    if (stop_) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
                if (n <= 0) break;
                buf.append(chunk, static_cast<size_t>(n));
                while (buf.size() >= 8) {
                    uint32_t op, len;
                    std::memcpy(&op, buf.data(), 4);
                    std::memcpy(&len, buf.data() + 4, 4);
                    if (buf.size() < 8 + size_t{len}) break;
                    std::lock_guard lock(m_);
                    frames_.push_back({op, buf.substr(8, len)});
                    buf.erase(0, 8 + size_t{len});
                }
            }
            std::lock_guard lock(m_);
            ::close(c);
            conn_ = -1;
        }
    }

    std::string path_;
    int listenFd_ = -1;
    int conn_ = -1;
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    std::atomic<bool> flooding_{false};
    std::thread flood_;
    std::atomic<int> connections_{0};
    std::mutex m_;
    std::vector<Frame> frames_;
    std::thread thread_;
};

}  // namespace rgw::test
