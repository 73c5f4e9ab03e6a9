#include "Lease.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "FileRewrite.h"

namespace zelmar::converter {

namespace {
std::atomic<bool> g_leasesRefused{false};

// Counts the forks of this process as seen from the child: a copy of the process made by fork has
// none of its parent's threads, so it must not use the parent's owner thread.
std::atomic<unsigned> g_forks{0};
void CountFork() { ++g_forks; }
std::once_flag g_forkCounter;
}  // namespace

LeaseOwner::~LeaseOwner() {
  if (!thread_.joinable()) return;
  if (::getpid() != process_) {
    thread_.detach();  // the thread lives in the parent; this copy of the process has none
    return;
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stop_.notify_one();
  thread_.join();
}

bool LeaseOwner::Start() {
  std::call_once(g_forkCounter, [] { ::pthread_atfork(nullptr, nullptr, CountFork); });
  // Every signal blocked from the thread's first instruction on: it inherits this mask, so no
  // signal meant for the host is ever handled there.
  sigset_t all, old;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    thread_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      tid_ = ::gettid();
      stop_.notify_one();
      stop_.wait(lock, [this] { return stopping_; });
    });
  } catch (...) {
    failed_ = true;
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (failed_) return false;
  std::unique_lock lock(mutex_);
  stop_.wait(lock, [this] { return tid_ != 0; });
  process_ = ::getpid();
  forks_ = g_forks;
  return true;
}

bool LeaseOwner::Give(int fd) {
  if (failed_) return false;
  if (!thread_.joinable() && !Start()) return false;
  if (g_forks != forks_) return false;
  const f_owner_ex owner{F_OWNER_PGRP, tid_};
  return ::fcntl(fd, F_SETOWN_EX, &owner) == 0;
}

Lease TakeLease(int fd, LeaseOwner* owner, bool* owned, int* error, LeaseKind kind) {
  *error = 0;
  *owned = false;
  if (g_leasesRefused) return Lease::None;
  *owned = owner && owner->Give(fd);
  // Without an owner of our choosing, a break would send SIGIO, whose default ends the process:
  // SIGURG instead, which the kernel drops unless the host asks for it.
  if (!*owned && ::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::None;
  if (::fcntl(fd, F_SETLEASE, kind == LeaseKind::Read ? F_RDLCK : F_WRLCK) != 0) {
    switch (errno) {
      case EAGAIN: return Lease::InUse;  // open for writing somewhere (any open, for a write lease)
      case EACCES:                       // another owner's file, and no CAP_LEASE
      case EPERM:
      case EINVAL:  // a file system without leases, or leases turned off
      case ENOSYS:
      case EOPNOTSUPP: return Lease::None;
      default: *error = errno; return Lease::None;
    }
  }
  // Taking the lease made this process the owner: no signal at all from now on.
  if (!*owned) ::fcntl(fd, F_SETOWN, 0);
  return Lease::Held;
}

bool Broken(int fd) { return ::fcntl(fd, F_GETLEASE) != F_RDLCK; }

bool WriterCame(int fd) {
  // A break by a reader only asks for the lease to be lowered to a read lease.
  const int now = ::fcntl(fd, F_GETLEASE);
  return now != F_WRLCK && now != F_RDLCK;
}

bool StillAlone(int fd, bool owned) {
  const bool alone = ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0;
  if (alone && !owned) ::fcntl(fd, F_SETOWN, 0);
  return alone;
}

namespace hooks {
void SetLeasesRefused(bool refused) { g_leasesRefused = refused; }
}  // namespace hooks

}  // namespace zelmar::converter
