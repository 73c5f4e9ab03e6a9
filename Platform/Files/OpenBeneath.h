// Opening a path below a folder so that what is opened lies inside it.
//
//   int fd = zfiles::OpenBeneath(siteFd, "sub/page.html", O_RDONLY | O_CLOEXEC, Links::StayInside);
//
// Contract
// - The kernel resolves the path below the folder's descriptor in one step (openat2 with
//   RESOLVE_BENEATH): ".." cannot climb out of the folder, a symbolic link that leads out (an
//   absolute one, or one that climbs) is refused, and no /proc magic link is followed. With
//   Links::Refused no symbolic link is followed at all, on the way or in the last name.
// - On a kernel without openat2 (ENOSYS), or where a sandbox refuses the call (a seccomp rule that
//   answers EPERM), the path is walked one folder at a time, none of them reached through a
//   symbolic link and never through "..": the walk refuses every escape that openat2 refuses, and
//   also the links (and the "..") that openat2 would have followed inside the folder.
// - The folder itself is "" or "."; "/" separates names and doubled ones count once; a path that
//   starts with "/" is refused. Every other byte belongs to a name.
// - Answers the descriptor, or -1 with errno: EXDEV when the path leads out of the folder (on the
//   walk, also a link where links may stay inside), ELOOP for a link where links are refused, and
//   otherwise the open's own error (ENOENT, ENOTDIR, EACCES, ...).
#pragma once
#include <string_view>

namespace zfiles {

// What a symbolic link on the way to the file, or the file's own name as a link, may do.
enum class Links {
  StayInside,  // lead to another place inside the folder, never out of it
  Refused,     // nothing: no link is followed
};

// `relative` below the folder `folderFd`, opened with `flags` (O_RDONLY | O_CLOEXEC, O_DIRECTORY,
// O_NONBLOCK, ...; never O_CREAT). See the contract above.
int OpenBeneath(int folderFd, std::string_view relative, int flags, Links links);

namespace hooks {
// True: OpenBeneath walks the path as on a kernel without openat2.
void SetOpenat2Refused(bool refused);
}  // namespace hooks

}  // namespace zfiles
