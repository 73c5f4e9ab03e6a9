// A new version of a file, written beside it and put in its place in one step.
//
//   zcontrols::fs::AtomicFile out;
//   if (int e = out.Open(AT_FDCWD, "/site/page.htm", 0644)) return e;   // or a folder descriptor
//   ... write(out.Fd(), ...) ...
//   if (int e = out.Commit()) return e;   // the old file, if any, is replaced
//
// Contract
// - The temporary file is created unnamed in the target's folder (O_TMPFILE) and gets a name only
//   inside Commit, just before the rename over the target. Where the file system refuses unnamed
//   files, the temporary is named from the start.
// - A temporary's name is ".<name>.XXXXXX.zelmar-tmp" (IsTemporaryName; only this class makes such
//   names), and its maker holds an exclusive flock on it from before it has a name until after the
//   rename. So a process killed while it writes an unnamed temporary leaves nothing behind, and
//   one killed after the temporary got its name (in the instant between naming and rename, or
//   while writing a named temporary) leaves a file whose lock died with it: RemoveLeftover removes
//   exactly such a file, and never one whose maker is still alive. A leftover does not outlive
//   the next pass of RemoveLeftover over its folder (the converter's scan makes one).
// - Commit renames over the target: readers see the old contents or the new, never a mixture.
//   Discard (or the destructor) drops the temporary; the target is never touched before Commit.
// - Every call answers 0 or an errno value; nothing is thrown. Symbolic links are not followed in
//   the last component of the name (a link in its place is replaced, never written through).
// - The folder is given as a descriptor and a name in it, so callers that have checked a folder
//   (one reached without symbolic links, say) keep working inside exactly that folder; AT_FDCWD with
//   a path works as well.
// - Locks taken with flock on a network file system may be emulated as record locks, which the
//   kernel drops at the first close: there a leftover's remover can race the rename's last step,
//   which then fails (ENOENT) and leaves the target as it was.
#pragma once
#include <fcntl.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace zcontrols::fs {

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `name` (relative to `dirFd`); the file gets the permission bits
  // `mode` in Commit (applied as given, whatever the umask, set-ID bits included), and until then
  // only its owner may open it (0600), whatever its folder's group or default access list.
  // 0 or the errno.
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

  // True for a name of the temporaries' pattern.
  static bool IsTemporaryName(std::string_view name);
  // Removes `name` in the folder `dirFd` when it is a temporary left behind by a killed process:
  // a regular file of the temporaries' pattern that nobody holds locked. 0 when removed, EBUSY
  // when its maker still holds it, EINVAL for another name or another kind of file, ENOENT when
  // it is gone (removed meanwhile, or renamed into place by its maker), the errno otherwise.
  static int RemoveLeftover(int dirFd, const std::string& name);

 private:
  int LinkUnnamed();
  int OpenNamed();

  int fd_ = -1;
  mode_t mode_ = 0;       // the permission bits asked for
  int dirFd_ = -1;        // our own copy of the folder's descriptor
  std::string name_;      // the target's last component
  std::string tempName_;  // the temporary's name, once it has one
};

namespace hooks {
// Called inside Commit once the temporary has its name, just before the rename, with the folder's
// descriptor and the temporary's name. An empty function removes the hook.
void SetBeforeReplace(std::function<void(int dirFd, const std::string& tempName)> hook);
// True: Open behaves as on a file system that refuses unnamed files (the temporary is named from
// the start).
void SetUnnamedRefused(bool refused);
}  // namespace hooks

// The permission bits of a new file: 0666 less the process's file-mode creation mask. The mask is
// read from /proc/self/status, never set (setting it to read it would change it, for a moment, for
// every thread of the process); where that file gives none, 022 is taken.
mode_t NewFileMode();

}  // namespace zcontrols::fs
