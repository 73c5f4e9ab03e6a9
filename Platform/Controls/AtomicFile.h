// A new version of a file, written beside it and put in its place in one step.
//
//   zcontrols::fs::AtomicFile out;
//   if (int e = out.Open(AT_FDCWD, "/site/page.htm", 0644)) return e;   // or a folder descriptor
//   ... write(out.Fd(), ...) ...
//   if (int e = out.Commit()) return e;   // the old file, if any, is replaced
//
// Contract
// - The temporary file is created unnamed in the target's folder (O_TMPFILE) and gets a name only
//   inside Commit, just before the rename over the target: a process killed while writing leaves
//   nothing behind. Where the file system refuses unnamed files, a hidden named temporary
//   ".<name>.XXXXXX" in the same folder is the fallback (left behind only by a killed process).
// - Commit renames over the target: readers see the old contents or the new, never a mixture.
//   Discard (or the destructor) drops the temporary; the target is never touched before Commit.
// - Every call answers 0 or an errno value; nothing is thrown. Symbolic links are not followed in
//   the last component of the name (a link in its place is replaced, never written through).
// - The folder is given as a descriptor and a name in it, so callers that have checked a folder
//   (one reached without symbolic links, say) keep working inside exactly that folder; AT_FDCWD with
//   a path works as well.
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace zcontrols::fs {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `name` (relative to `dirFd`) with the permission bits `mode`
  // (applied as given, whatever the umask; set-user-ID and set-group-ID bits, which the kernel
  // drops when an unprivileged process writes, are set again by Commit). 0 or the errno.
  int Open(int dirFd, const std::string& name, mode_t mode);
  // The temporary's descriptor (open for reading and writing), -1 when none is open.
  int Fd() const { return fd_; }
  // True when the temporary has no name on the disk.
  bool Unnamed() const { return fd_ >= 0 && tempName_.empty(); }
  // Flushes the data to the disk first when `durable`, closes, and renames over the target.
  // On failure the temporary is gone and the target is as it was.
  int Commit(bool durable = false);
  // Drops the temporary (nothing when none is open).
  void Discard();

 private:
  int LinkUnnamed();

  int fd_ = -1;
  mode_t mode_ = 0;       // the permission bits asked for
  int dirFd_ = -1;        // our own copy of the folder's descriptor
  std::string name_;      // the target's last component
  std::string tempName_;  // the temporary's name, once it has one
};

// The permission bits of a new file: 0666 less the process's file-mode creation mask. The mask is
// read from /proc/self/status, never set (setting it to read it would change it, for a moment, for
// every thread of the process); where that file gives none, 022 is taken.
mode_t NewFileMode();

}  // namespace zcontrols::fs
