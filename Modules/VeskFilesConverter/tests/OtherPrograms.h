// Test helpers: other programs and other users at work on the files a conversion handles (child
// processes, a second user, a process without a capability), and inode flags.
#pragma once
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/fs.h>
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

}  // namespace converter_tests
