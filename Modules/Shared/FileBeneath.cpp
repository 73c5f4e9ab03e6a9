#include "FileBeneath.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "Com/BStr.h"

namespace zelmar::shared {

namespace {

constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Without openat2: one folder at a time, none of them a link, never ".."; a link anywhere on the
// way, the file's own name included, counts as leading out.
int OpenStepByStep(int root, const std::string& rel) {
  int cur = ::fcntl(root, F_DUPFD_CLOEXEC, 0);
  std::size_t start = 0;
  while (cur >= 0) {
    std::size_t end = rel.find('/', start);
    const bool last = end == std::string::npos;
    const std::string part = rel.substr(start, last ? std::string::npos : end - start);
    int next = -1;
    if (part == "..") {
      errno = EXDEV;
    } else if (part.empty() || part == ".") {
      next = last ? -1 : ::fcntl(cur, F_DUPFD_CLOEXEC, 0);
      if (last) errno = EISDIR;
    } else {
      next =
          ::openat(cur, part.c_str(), last ? kFileFlags | O_NOFOLLOW : O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next < 0 && (errno == ELOOP || (!last && errno == ENOTDIR))) errno = EXDEV;
    }
    const int e = errno;
    ::close(cur);
    cur = next;
    errno = e;
    if (last) break;
    start = end + 1;
  }
  return cur;
}

}  // namespace

FileBeneath::FileBeneath(const std::u16string& folder, const std::u16string& path) {
  std::u16string base = folder;
  while (base.size() > 1 && base.back() == u'/') base.pop_back();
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
  const int root = ::open(zcom::Utf16ToUtf8Lossless(base).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) {
    problem_ = Problem::Unreadable;
    error_ = errno;
    return;
  }
  open_how how{};
  how.flags = kFileFlags;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, root, rel.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) fd = OpenStepByStep(root, rel);
  const int e = errno;
  ::close(root);
  if (fd < 0) {
    error_ = e;
    problem_ = e == ENOENT                 ? Problem::Missing
               : e == EXDEV || e == ELOOP  ? Problem::Outside
               : e == EISDIR || e == ENXIO ? Problem::NotRegular
                                           : Problem::Unreadable;
    return;
  }
  struct stat st {};
  const bool statted = ::fstat(static_cast<int>(fd), &st) == 0;
  if (!statted || !S_ISREG(st.st_mode)) {
    error_ = statted ? 0 : errno;
    problem_ = statted ? Problem::NotRegular : Problem::Unreadable;
    ::close(static_cast<int>(fd));
    return;
  }
  // A regular file: reads may block as usual.
  ::fcntl(static_cast<int>(fd), F_SETFL, ::fcntl(static_cast<int>(fd), F_GETFL) & ~O_NONBLOCK);
  fd_ = static_cast<int>(fd);
}

FileBeneath::~FileBeneath() {
  if (fd_ >= 0) ::close(fd_);
}

std::u16string FileBeneath::ProcPath() const {
  if (fd_ < 0) return u"";
  return zcom::Utf8ToUtf16("/proc/self/fd/" + std::to_string(fd_));
}

}  // namespace zelmar::shared
