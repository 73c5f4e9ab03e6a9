// Test helpers: other programs and other users at work on the files a conversion handles (child
// processes, a second user, a process without a capability), and inode flags.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace converter_tests {

constexpr uid_t kNobody = 65534;

// Runs `body` in a child process and gives its exit status (or 128 + the signal that ended it).
inline int InChild(const std::function<int()>& body) {
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `body` in a child process as the unprivileged user nobody, in the groups `groups` only.
inline int AsNobody(const std::function<int()>& body, const std::vector<gid_t>& groups = {}) {
  return InChild([&] {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 10;
    return body();
  });
}

// Takes the capability `cap` away from this process (a child's, in a test). False when it cannot.
inline bool DropCapability(int cap) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const std::uint32_t bit = 1u << (cap % 32);
  data[cap / 32].effective &= ~bit;
  data[cap / 32].permitted &= ~bit;
  data[cap / 32].inheritable &= ~bit;
  return ::syscall(SYS_capset, &header, data) == 0;
}

// A file's inode flags, -1 where the file system keeps none.
inline int FlagsOf(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int flags = -1;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}
inline bool SetFlags(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// True once the kernel has begun breaking a lease on the file with this inode number: a program
// that opens it for writing is then held in its open until the lease is let go.
inline bool LeaseBreaking(ino_t inode) {
  std::ifstream locks("/proc/locks");
  const std::string tag = ":" + std::to_string(inode) + " ";
  for (std::string line; std::getline(locks, line);)
    if (line.find("BREAKING") != std::string::npos && line.find(tag) != std::string::npos) return true;
  return false;
}

// Another program that changes a file: `change` runs in a child process. Where the file is leased,
// an open for writing waits until the converter lets the lease go: Start returns as soon as the
// kernel holds the child there, or when the child is done (a change that needs no such open, or
// no lease); Wait waits for its end.
class OtherProgram {
 public:
  ~OtherProgram() { Wait(); }
  void Start(const std::string& path, const std::function<void(const std::string&)>& change) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Another program has none of the converter's descriptors (a copy of the leased one would
      // hold the lease for as long as this process lives).
      ::close_range(3, ~0U, 0);
      change(path);
      ::_exit(0);
    }
    for (;;) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      if (LeaseBreaking(st.st_ino)) return;
      ::usleep(1000);
    }
  }
  void Wait() {
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

// A program that keeps a file open for writing: it opens the file (Open's `how`: O_WRONLY |
// O_APPEND, O_RDWR, or O_RDWR with `map` for a shared writable mapping whose descriptor it then
// closes) and waits; Write makes it write `bytes` (appended, or at the start) and end.
class Writer {
 public:
  ~Writer() { Write(""); }
  bool Open(const std::string& path, int how, bool map) {
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(go_) != 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(go_[1]);
      int fd = ::open(path.c_str(), how | O_CLOEXEC);
      char* mapped = nullptr;
      if (fd >= 0 && map) {
        void* m = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        mapped = m == MAP_FAILED ? nullptr : static_cast<char*>(m);
        ::close(fd);
        fd = mapped ? 0 : -1;
      }
      char ok = fd >= 0 ? 1 : 0;
      (void)!::write(ready[1], &ok, 1);
      char buf[256];
      ssize_t n = ::read(go_[0], buf, sizeof buf);
      if (n > 0 && mapped) {
        std::copy(buf, buf + n, mapped);
        ::msync(mapped, 4096, MS_SYNC);
      } else if (n > 0) {
        (void)!::write(fd, buf, static_cast<std::size_t>(n));
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(go_[0]);
    char ok = 0;
    const bool opened = ::read(ready[0], &ok, 1) == 1 && ok == 1;
    ::close(ready[0]);
    return opened;
  }
  void Write(const std::string& bytes) {
    if (pid_ <= 0) return;
    if (!bytes.empty()) (void)!::write(go_[1], bytes.data(), bytes.size());
    ::close(go_[1]);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int go_[2] = {-1, -1};
};

// Waits until `done` holds, at most `timeoutMs`; whether it held.
inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  for (int waited = 0; !done(); ++waited) {
    if (waited >= timeoutMs) return false;
    ::usleep(1000);
  }
  return true;
}

// A program that appends a numbered line ("TAG N" and CR LF) to a file every few milliseconds, as
// a logger does: it opens the file (O_APPEND) for each line and closes it again, or, with
// `keepOpen`, opens it once and writes every line to that descriptor. It tells each line written;
// Stop ends it and gives how many it wrote.
class LineWriter {
 public:
  explicit LineWriter(std::string tag) : tag_(std::move(tag)) {}
  ~LineWriter() { Stop(); }
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  void Start(const std::string& path, bool keepOpen, int periodUs = 2000) {
    if (pid_ > 0 || ::pipe(told_) != 0 || ::pipe(stop_) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      // Another program has none of the converter's descriptors (a copy of a leased one would hold
      // the lease for as long as this process lives).
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != told_[1] && fd != stop_[0]) ::close(fd);
      int fd = -1;
      for (int n = 1;; ++n) {
        pollfd stop{stop_[0], POLLIN, 0};
        if (::poll(&stop, 1, 0) != 0) break;
        if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const std::string line = tag_ + " " + std::to_string(n) + "\r\n";
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(1);
        if (!keepOpen) {
          ::close(fd);
          fd = -1;
        }
        (void)!::write(told_[1], "+", 1);
        ::usleep(static_cast<useconds_t>(periodUs));
      }
      ::_exit(0);
    }
    ::close(told_[1]);
    ::close(stop_[0]);
    ::fcntl(told_[0], F_SETFL, O_NONBLOCK);
  }
  // The lines written so far.
  int Written() {
    char buf[256];
    for (ssize_t n; pid_ > 0 && (n = ::read(told_[0], buf, sizeof buf)) > 0;) written_ += static_cast<int>(n);
    return written_;
  }
  int Stop() {
    if (pid_ <= 0) return written_;
    (void)!::write(stop_[1], "x", 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::fcntl(told_[0], F_SETFL, 0);
    Written();
    ::close(told_[0]);
    ::close(stop_[1]);
    pid_ = -1;
    failed_ = !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    return written_;
  }
  const std::string& Tag() const { return tag_; }
  // Whether a write failed (the program ended at once).
  bool Failed() const { return failed_; }

 private:
  std::string tag_;
  pid_t pid_ = -1;
  int told_[2] = {-1, -1};
  int stop_[2] = {-1, -1};
  int written_ = 0;
  bool failed_ = false;
};

}  // namespace converter_tests
