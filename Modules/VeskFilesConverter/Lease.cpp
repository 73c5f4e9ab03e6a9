#include "Lease.h"

#include <fcntl.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

#include "FileRewrite.h"

namespace zelmar::converter {

namespace {
std::atomic<bool> g_leasesRefused{false};
}  // namespace

Lease TakeLease(int fd, int* error) {
  *error = 0;
  if (g_leasesRefused) return Lease::None;
  // Without a signal of our choosing, a break would send SIGIO, whose default ends the process.
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::None;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) {
    switch (errno) {
      case EAGAIN: return Lease::InUse;  // open for writing somewhere, or leased for writing
      case EACCES:                       // another owner's file, and no CAP_LEASE
      case EPERM:
      case EINVAL:  // a file system without leases, or leases turned off
      case ENOSYS:
      case EOPNOTSUPP: return Lease::None;
      default: *error = errno; return Lease::None;
    }
  }
  // No signal at all from now on: a break is polled (Broken).
  ::fcntl(fd, F_SETOWN, 0);
  return Lease::Held;
}

bool Broken(int fd) { return ::fcntl(fd, F_GETLEASE) != F_RDLCK; }

bool StillAlone(int fd) { return ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0; }

namespace hooks {
void SetLeasesRefused(bool refused) { g_leasesRefused = refused; }
}  // namespace hooks

}  // namespace zelmar::converter
