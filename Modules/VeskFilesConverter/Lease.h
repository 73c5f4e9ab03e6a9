// The read lease under which the original is read and replaced: the kernel grants it only while no
// other process has the file open for writing, and a process that opens it for writing meanwhile
// breaks it (see FileRewrite.h). No signal is waited for: breaks are polled.
//
// Signals. The kernel sends a signal to a leased descriptor's owner when the lease is broken, and
// taking a lease makes this process that owner unless the descriptor has one already. A host may
// handle SIGURG or SIGIO for sockets of its own, or block them to take them with sigwait: it must
// never get one of the converter's. So every leased descriptor is first given an owner that no
// signal reaches (LeaseOwner), which taking and asking again for the lease leave in place.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zelmar::converter {

// An owner for leased descriptors that no signal reaches: the process group whose id is that of a
// thread of this object's own. A thread's id (other than the first thread's) is never the id of a
// process group, and the kernel keeps the owner by reference, not by number, so none ever gets
// the signal, even once the thread is gone and its number is given to another process. The thread
// does nothing but wait for this object's end, with every signal blocked.
class LeaseOwner {
 public:
  LeaseOwner() = default;
  ~LeaseOwner();
  LeaseOwner(const LeaseOwner&) = delete;
  LeaseOwner& operator=(const LeaseOwner&) = delete;
  // Gives `fd` that owner (the thread starts on the first call). False when there is none to be
  // had (no thread could be started, or this is a copy of the process made by fork).
  bool Give(int fd);

 private:
  bool Start();
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopping_ = false;
  bool failed_ = false;
  pid_t tid_ = 0;
  pid_t process_ = 0;   // the process that started the thread
  unsigned forks_ = 0;  // the forks counted when it started
};

enum class Lease {
  Held,   // taken: no other process had the file open for writing
  InUse,  // refused: another process has it open for writing (or a write lease on it)
  None,   // none to be had: a file system without leases, or another owner's file without CAP_LEASE
};

enum class LeaseKind {
  Read,   // on a descriptor open for reading only: broken by a program that opens the file to write
  Write,  // on this process's only open of the file: broken by any other open, to read or write
};

// Takes a lease on `fd` (a read lease by default), with `owner` as the descriptor's owner
// (*owned tells whether it could be given). Without one (nullptr, or it has none to give) the
// lease's signal is set to SIGURG, which the kernel drops unless the host asks for it, and the
// owner is cleared at once, and again at each renewal: a break can then signal this process only
// in the instants between. Lease::None with `error` set for an error that is neither of the above.
Lease TakeLease(int fd, LeaseOwner* owner, bool* owned, int* error, LeaseKind kind = LeaseKind::Read);

// True once a program has opened the leased file for writing (the break is under way: the kernel
// holds its open until the lease is let go) or the lease is gone.
bool Broken(int fd);

// For a write lease: true once a program has begun to open the file for writing (or to truncate
// it), or the lease is gone; a program that opens it only to read does not count.
bool WriterCame(int fd);

// True while no other program has the leased file open for writing, nor is opening it so: the
// lease is asked for again, which the kernel refuses as soon as a writer has passed the first
// steps of its open, even before that writer reaches the lease and breaks it (which Broken alone
// would see only then). `owned`: the descriptor has an owner from LeaseOwner (otherwise the
// renewal made this process its owner, which is cleared again).
bool StillAlone(int fd, bool owned);

}  // namespace zelmar::converter
