#include "AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace zcontrols::fs {

namespace {

// A hidden name beside the target that does not exist yet is chosen by the caller's retries.
std::string TempNameFor(const std::string& name) {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^
                                           static_cast<unsigned>(std::random_device{}()));
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string base = name.size() > 200 ? name.substr(0, 200) : name;
  std::string out = "." + base + ".";
  for (int i = 0; i < 6; ++i) out += kChars[rng() % (sizeof kChars - 1)];
  return out;
}

}  // namespace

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
  fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 07777);
  if (fd_ < 0) {
    int e = errno;
    // Refused by the file system (or an old kernel): a named temporary instead.
    if (e != EOPNOTSUPP && e != EISDIR && e != EINVAL) {
      Discard();
      return e;
    }
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
      tempName_ = TempNameFor(name_);
      fd_ = ::openat(dirFd_, tempName_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode & 07777);
      if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
      e = errno;
      tempName_.clear();
      Discard();
      return e;
    }
  }
  if (::fchmod(fd_, mode & 07777) != 0) {
    int e = errno;
    Discard();
    return e;
  }
  return 0;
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
  // A write by a process without the right to keep them has cleared the set-ID bits.
  if ((mode_ & 06000) != 0 && ::fchmod(fd_, mode_) != 0) e = errno;
  if (e == 0 && durable && ::fsync(fd_) != 0) e = errno;
  // The name is given only now, right before the rename.
  if (e == 0 && tempName_.empty()) e = LinkUnnamed();
  if (::close(fd_) != 0 && e == 0) e = errno;
  fd_ = -1;
  if (e == 0 && ::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) e = errno;
  if (e == 0) {
    tempName_.clear();
    if (durable) ::fsync(dirFd_);
  }
  Discard();
  return e;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempName_.empty() && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
}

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
