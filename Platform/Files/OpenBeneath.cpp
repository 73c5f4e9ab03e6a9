#include "Files/OpenBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <string>

#include "Files/Descriptor.h"

namespace zfiles {

namespace {

std::atomic<bool> g_openat2Refused{false};

constexpr int kFolderOnTheWay = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Whether `name` in the folder is a symbolic link: an open with O_NOFOLLOW | O_DIRECTORY answers
// ENOTDIR for a link as for a file. errno is kept.
bool IsLink(int folderFd, const std::string& name) {
  const int error = errno;
  struct stat st {};
  const bool link = ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  errno = error;
  return link;
}

// Without openat2: one folder at a time, none of them a link, never "..". A link is met as ELOOP
// (opened with O_NOFOLLOW) or as ENOTDIR (with O_DIRECTORY | O_NOFOLLOW).
int Walk(int folderFd, std::string_view relative, int flags, Links links) {
  UniqueFd current(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
  std::size_t start = 0;
  while (current) {
    const std::size_t slash = relative.find('/', start);
    const bool last = slash == std::string_view::npos;
    const std::string name(relative.substr(start, last ? std::string_view::npos : slash - start));
    int next = -1;
    if (name == "..") {
      errno = EXDEV;
    } else if (!last && (name.empty() || name == ".")) {
      next = ::fcntl(current.Get(), F_DUPFD_CLOEXEC, 0);
    } else {
      const bool self = name.empty() || name == ".";
      next = ::openat(current.Get(), self ? "." : name.c_str(), last ? flags | O_NOFOLLOW : kFolderOnTheWay);
      if (next < 0 && (errno == ELOOP || (errno == ENOTDIR && IsLink(current.Get(), name))))
        errno = links == Links::Refused ? ELOOP : EXDEV;
    }
    current.Reset(next);  // errno is kept
    if (last) break;
    start = slash + 1;
  }
  return current.Release();
}

}  // namespace

int OpenBeneath(int folderFd, std::string_view relative, int flags, Links links) {
  if (!relative.empty() && relative.front() == '/') {
    errno = EXDEV;
    return -1;
  }
  if (!g_openat2Refused) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS | (links == Links::Refused ? RESOLVE_NO_SYMLINKS : 0);
    const std::string path(relative.empty() ? std::string_view(".") : relative);
    const long fd = ::syscall(SYS_openat2, folderFd, path.c_str(), &how, sizeof how);
    // A kernel without openat2 answers ENOSYS; a sandbox that refuses the call (a seccomp rule)
    // answers EPERM. Where EPERM was the open's own answer (a sealed file, say), the walk meets it
    // again.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
  }
  return Walk(folderFd, relative, flags, links);
}

namespace hooks {
void SetOpenat2Refused(bool refused) { g_openat2Refused = refused; }
}  // namespace hooks

}  // namespace zfiles
