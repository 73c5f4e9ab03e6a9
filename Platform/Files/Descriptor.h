// An open file descriptor that closes itself, and the system's words for an error number: what
// every part that opens files with the system's calls shares.
//
//   zfiles::UniqueFd folder(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
//   if (!folder) return "cannot open " + path + ": " + zfiles::ErrorText(errno);
//   ... ::openat(folder.Get(), name, ...) ...      // closed when `folder` goes out of scope
//
// Closing on the way out keeps errno, so that a failure can be reported after the clean-up. A
// caller that must know whether the close itself failed (a file system that reports a failed
// write-back only then) calls Close.
#pragma once
#include <string>
#include <utility>

namespace zfiles {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes `fd` over; -1 (or any negative value, a failed open's result) holds nothing.
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Hands the descriptor over without closing it.
  int Release() { return std::exchange(fd_, -1); }
  // Closes the descriptor held (errno is kept) and takes `fd` over.
  void Reset(int fd = -1);
  // Closes the descriptor held now: 0, or -1 with errno (EIO for a failed write-back, say). The
  // descriptor is gone either way. 0 when none is held.
  int Close();

 private:
  int fd_ = -1;
};

// The system's words for an errno value ("No such file or directory").
std::string ErrorText(int error);

}  // namespace zfiles
