/*
 * Matches the path's text against the folder, opens the folder with an ordinary open, lets
 * zfiles::OpenBeneath resolve the rest below that descriptor, and keeps the result only if fstat
 * shows a regular file. Each failing step sets problem_ (and error_ when the system reports one)
 * and returns with fd_ empty.
 */
#include "FileBeneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "Com/BStr.h"
#include "Files/FileSystem.h"
#include "Files/OpenBeneath.h"

namespace zelmar::shared {

namespace {

// O_NONBLOCK lets a pipe without a writer open at once, so it can be refused after fstat;
// O_CLOEXEC keeps the descriptor from exec'd programs.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

}  // namespace

FileBeneath::FileBeneath(const std::u16string& folder, const std::u16string& path) {
  if (!zfiles::IsPathText(folder) || !zfiles::IsPathText(path)) {
    problem_ = Problem::Unreadable;
    error_ = EINVAL;
    return;
  }
  std::u16string base = folder;
  while (base.size() > 1 && base.back() == u'/') base.pop_back();
  // Trailing slashes go first, so "/a/site//" and "/a/site" both give the prefix "/a/site/"; "/"
  // stays "/" rather than becoming "//".
  const std::u16string prefix = base == u"/" ? base : base + u"/";
  if (path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0) {
    problem_ = Problem::Outside;
    return;
  }
  std::string rel = zcom::Utf16ToUtf8Lossless(std::u16string_view(path).substr(prefix.size()));
  rel.erase(0, rel.find_first_not_of('/'));  // "folder//name": still below the folder
  if (rel.empty()) {
    problem_ = Problem::NotRegular;  // the folder itself
    return;
  }
  zfiles::UniqueFd root(::open(zcom::Utf16ToUtf8Lossless(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!root) {
    problem_ = Problem::Unreadable;
    error_ = errno;
    return;
  }
  zfiles::UniqueFd fd(zfiles::OpenBeneath(root.Get(), rel, kFileFlags, zfiles::Links::StayInside));
  // Saved before root.Reset(), whose close may change errno.
  const int e = errno;
  root.Reset();
  if (!fd) {
    error_ = e;
    problem_ = e == ENOENT                 ? Problem::Missing
               : e == EXDEV || e == ELOOP  ? Problem::Outside
               : e == EISDIR || e == ENXIO ? Problem::NotRegular
                                           : Problem::Unreadable;
    return;
  }
  struct stat st {};
  const bool statted = ::fstat(fd.Get(), &st) == 0;
  // A folder or a pipe opens without error and is refused only here.
  if (!statted || !S_ISREG(st.st_mode)) {
    error_ = statted ? 0 : errno;
    problem_ = statted ? Problem::NotRegular : Problem::Unreadable;
    return;
  }
  // A regular file: reads may block as usual.
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  fd_ = std::move(fd);
}

std::u16string FileBeneath::ProcPath() const {
  if (!fd_) return u"";
  return zcom::Utf8ToUtf16("/proc/self/fd/" + std::to_string(fd_.Get()));
}

}  // namespace zelmar::shared
