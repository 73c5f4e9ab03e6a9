#include "Files/Descriptor.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zfiles {

void UniqueFd::Reset(int fd) {
  if (fd_ >= 0) {
    const int error = errno;
    ::close(fd_);
    errno = error;
  }
  fd_ = fd < 0 ? -1 : fd;
}

int UniqueFd::Close() {
  if (fd_ < 0) return 0;
  return ::close(std::exchange(fd_, -1));
}

std::string ErrorText(int error) {
  char buffer[256];
  // The GNU strerror_r: the text is the buffer or a constant of the C library's own.
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace zfiles
