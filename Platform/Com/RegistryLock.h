// Waiting for the registry's lock (an exclusive flock on the file REGISTRY.lock beside it) while
// another process holds it: what a change says of its wait, and when it gives up.
#pragma once
#include <string>

#include "Status.h"

namespace zcom::registry::detail {

// Takes the exclusive lock on `fd`, the open lock file at `lockPath`: at once when it is free;
// else it tries again every few milliseconds, tells the wait notice (SetWaitNotice) what it waits
// for once it has waited a moment, and gives up after the limit (E_ACCESSDENIED, *why naming the
// lock file and its holder). A lock is never taken from its holder, stopped or not: it goes when
// the holder lets it go or ends.
HRESULT WaitForLock(int fd, const std::string& lockPath, std::string* why);

}  // namespace zcom::registry::detail
