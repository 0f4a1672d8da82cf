// One program at a time on a simulated PC, and the hand-over through tray.in.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/sim/sim_machine.hpp"

namespace rgw::platform::sim {

namespace {

// A descriptor closed exactly once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

int lockWait(int fd) {
    int r;
    while ((r = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    return r;
}

// The lock is the open descriptor's: closing it, or the process ending, lets go.
class LockFileClaim final : public InstanceClaim {
public:
    explicit LockFileClaim(int fd) : fd_(fd) {}

private:
    Descriptor fd_;
};

}  // namespace

bool appendToInbox(const fs::path& inbox, const std::string& line) {
    // The tray takes the inbox by renaming it: a descriptor opened just before
    // that names the taken file, so the line goes into whatever is called
    // tray.in once the lock is held.
    for (int tries = 0; tries < 100; ++tries) {
        Descriptor fd(::open(inbox.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
        if (!fd || lockWait(fd.get()) != 0) return false;
        struct stat held {
        }, named{};
        if (::fstat(fd.get(), &held) != 0) return false;
        if (::stat(inbox.c_str(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev) continue;
        const std::string text = line + "\n";
        return ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    return false;
}

std::string readTakenInbox(const fs::path& taken) {
    Descriptor fd(::open(taken.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return {};
    // A writer that opened it before the rename finishes its line first: it
    // holds the lock for one write. The UI thread waits a moment at most.
    for (int tries = 0; tries < 200 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

std::unique_ptr<InstanceClaim> SimInstance::claim() {
    const fs::path lock = m_.dir() / "instance.lock";
    // Not inherited: a browser the program starts must not hold the lock past its end.
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    int r;
    while ((r = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<LockFileClaim>(fd);
}

bool SimInstance::askToShow() {
    const bool delivered = appendToInbox(m_.dir() / "tray.in", "show");
    m_.journal({{"kind", "instance"}, {"op", "handOver"}, {"delivered", delivered}});
    return delivered;
}

}  // namespace rgw::platform::sim
