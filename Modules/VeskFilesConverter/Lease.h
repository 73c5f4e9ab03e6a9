// The read lease under which the original is read and replaced: the kernel grants it only while no
// other process has the file open for writing, and a process that opens it for writing meanwhile
// breaks it (see FileRewrite.h). No signal is waited for: breaks are polled.
#pragma once

namespace zelmar::converter {

enum class Lease {
  Held,   // taken: no other process had the file open for writing
  InUse,  // refused: another process has it open for writing (or a write lease on it)
  None,   // none to be had: a file system without leases, or another owner's file without CAP_LEASE
};

// Takes a read lease on `fd` (open for reading only). Lease::None with `error` set for an error
// that is neither of the above.
Lease TakeLease(int fd, int* error);

// True once a program has opened the leased file for writing (the break is under way: the kernel
// holds its open until the lease is let go) or the lease is gone.
bool Broken(int fd);

// True while no other program has the leased file open for writing, nor is opening it so: the
// lease is asked for again, which the kernel refuses as soon as a writer has passed the first
// steps of its open, even before that writer reaches the lease and breaks it (which Broken alone
// would see only then). Renewing gives the lease's signal its owner back (this process): a break
// in the last instants before the descriptor is closed sends it SIGURG, which is ignored unless
// the host asks for it.
bool StillAlone(int fd);

}  // namespace zelmar::converter
