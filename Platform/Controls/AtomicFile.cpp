#include "AtomicFile.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace zcontrols::fs {

namespace {

constexpr std::string_view kSuffix = ".zelmar-tmp";
constexpr std::size_t kRandom = 6;
constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
std::function<void(int, const std::string&)>& BeforeReplaceHook() {
  static std::function<void(int, const std::string&)> hook;
  return hook;
}
std::atomic<bool> gUnnamedRefused{false};

// A hidden name beside the target, ".<name>.XXXXXX.zelmar-tmp"; one that does not exist yet is
// chosen by the caller's retries.
std::string TempNameFor(const std::string& name) {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^
                                           static_cast<unsigned>(std::random_device{}()));
  std::string out = "." + (name.size() > 200 ? name.substr(0, 200) : name) + ".";
  for (std::size_t i = 0; i < kRandom; ++i) out += kChars[rng() % (sizeof kChars - 1)];
  return out += kSuffix;
}

// Takes the exclusive lock that marks a temporary as in use. A file system without locks leaves
// the temporary unmarked (RemoveLeftover then never removes it either): 0 in that case too.
int Lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL ? 0 : errno;
}

// The permission bits of a temporary until Commit: its owner's alone. A named temporary (or one in
// a folder with a default access list, or one that gets its group from a set-group-ID folder before
// its maker sets the right one) must not be opened by another user meanwhile, who could keep the
// descriptor and read, or write, what follows.
constexpr mode_t kWhileWritten = S_IRUSR | S_IWUSR;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

bool AtomicFile::IsTemporaryName(std::string_view name) {
  // ".", at least one byte of the target's name, ".", the random part, the suffix.
  if (name.size() < 3 + kRandom + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return false;
  std::string_view random = name.substr(name.size() - kSuffix.size() - kRandom, kRandom);
  if (name[name.size() - kSuffix.size() - kRandom - 1] != '.') return false;
  return random.find_first_not_of(std::string_view(kChars, sizeof kChars - 1)) == std::string_view::npos;
}

int AtomicFile::RemoveLeftover(int dirFd, const std::string& name) {
  if (!IsTemporaryName(name) || name.find('/') != std::string::npos) return EINVAL;
  struct stat seen {
  }, opened{}, there{};
  if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISREG(seen.st_mode)) return EINVAL;
  int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == EACCES)
    fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? EINVAL : errno;
  int e = 0;
  if (::fstat(fd, &opened) != 0) {
    e = errno;
  } else if (!S_ISREG(opened.st_mode) || !SameFile(seen, opened)) {
    e = EINVAL;  // something else was put there meanwhile
  } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    e = errno == EWOULDBLOCK ? EBUSY : errno;
  } else if (::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, there)) {
    // Renamed into place by its maker, or removed by another run, before the lock was ours.
    e = ENOENT;
  } else if (::unlinkat(dirFd, name.c_str(), 0) != 0) {
    e = errno;
  }
  ::close(fd);
  return e;
}

int AtomicFile::Open(int dirFd, const std::string& path, mode_t mode) {
  Discard();
  mode_ = mode & 07777;
  std::string folder = ".";
  name_ = path;
  if (auto slash = path.rfind('/'); slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name_ = path.substr(slash + 1);
  }
  if (name_.empty() || name_ == "." || name_ == "..") return EISDIR;
  // A name alone lives in the folder given: a copy of its descriptor spares a look-up.
  dirFd_ = folder == "." && dirFd != AT_FDCWD ? ::fcntl(dirFd, F_DUPFD_CLOEXEC, 0)
                                              : ::openat(dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return errno;
  const bool refused = gUnnamedRefused;
  fd_ = refused ? -1 : ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kWhileWritten);
  int e = fd_ >= 0 ? Lock(fd_) : refused ? EOPNOTSUPP : errno;
  // Refused by the file system (or an old kernel): a named temporary instead.
  if (fd_ < 0 && (e == EOPNOTSUPP || e == EISDIR || e == EINVAL)) e = OpenNamed();
  // A file system that keeps one mode for all its files (FAT) refuses other bits: the bits asked
  // for then, as Commit would give them.
  if (e == 0 && ::fchmod(fd_, kWhileWritten) != 0 && ::fchmod(fd_, mode_) != 0) e = errno;
  if (e != 0) Discard();
  return e;
}

int AtomicFile::OpenNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempNameFor(name_);
    int fd = ::openat(dirFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWhileWritten);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    // Between its creation and the lock, another run may have taken the new file for a leftover
    // and removed it: only a file still there under its name, locked by us, will do.
    struct stat mine {
    }, there{};
    int e = Lock(fd);
    if (e == 0 && (::fstat(fd, &mine) != 0 || ::fstatat(dirFd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                   !SameFile(mine, there)))
      e = EWOULDBLOCK;
    if (e == 0) {
      fd_ = fd;
      tempName_ = std::move(name);
      return 0;
    }
    ::close(fd);
    if (e != EWOULDBLOCK) return e;
  }
  return EEXIST;
}

int AtomicFile::LinkUnnamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = TempNameFor(name_);
    int r = ::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH);
    if (r != 0 && (errno == ENOENT || errno == EPERM)) {
      // Kernels before 6.10 allow that only to privileged processes: through /proc instead.
      char proc[64];
      std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd_);
      r = ::linkat(AT_FDCWD, proc, dirFd_, name.c_str(), AT_SYMLINK_FOLLOW);
    }
    if (r == 0) {
      tempName_ = name;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int AtomicFile::Commit(bool durable) {
  if (fd_ < 0) return EBADF;
  int e = 0;
  // The bits asked for, only now that the data is written (and with the set-ID bits that a write
  // by a process without the right to keep them has cleared).
  if (::fchmod(fd_, mode_) != 0) e = errno;
  if (e == 0 && durable && ::fsync(fd_) != 0) e = errno;
  // The name is given only now, right before the rename.
  if (e == 0 && tempName_.empty()) e = LinkUnnamed();
  // The close reports a failed write-back on some file systems, so it comes before the rename;
  // a second descriptor of the same open file keeps the lock until the temporary is gone.
  int lockFd = e == 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
  if (e == 0 && lockFd < 0) e = errno;
  if (::close(fd_) != 0 && e == 0) e = errno;
  fd_ = -1;
  if (e == 0) {
    std::function<void(int, const std::string&)> hook;
    {
      std::lock_guard lock(HookMutex());
      hook = BeforeReplaceHook();
    }
    if (hook) hook(dirFd_, tempName_);
    if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) e = errno;
  }
  if (e == 0) {
    tempName_.clear();
    if (durable) ::fsync(dirFd_);
  }
  Discard();  // a temporary still named is removed while the lock is held
  if (lockFd >= 0) ::close(lockFd);
  return e;
}

void AtomicFile::Discard() {
  // The name goes before the descriptor: the lock guards the name to its end.
  if (!tempName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

namespace hooks {
void SetBeforeReplace(std::function<void(int dirFd, const std::string& tempName)> hook) {
  std::lock_guard lock(HookMutex());
  BeforeReplaceHook() = std::move(hook);
}
void SetUnnamedRefused(bool refused) { gUnnamedRefused = refused; }
}  // namespace hooks

mode_t NewFileMode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

}  // namespace zcontrols::fs
