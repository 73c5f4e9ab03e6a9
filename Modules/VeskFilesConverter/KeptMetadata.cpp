/*
 * Carries inode flags and extended attributes from an original descriptor to a new one, answering
 * 0 or an errno. Attribute reads ask the size, then fetch, and retry when the size changed
 * meanwhile; KeepFlags reads the flags back through InodeFlags to check them.
 */
#include "KeptMetadata.h"

#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace zelmar::converter {

namespace {
// A zero-length value comes back as an empty string after the first call; an absent attribute
// answers ENODATA, which CopyAttributes skips.
int AttributeValue(int fd, const char* name, std::string* value) {
  for (;;) {
    ssize_t n = ::fgetxattr(fd, name, nullptr, 0);
    if (n < 0) return errno;
    value->resize(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    n = ::fgetxattr(fd, name, value->data(), value->size());
    if (n >= 0) {
      value->resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}
}  // namespace

int AttributeNames(int fd, std::string* names) {
  for (;;) {
    ssize_t n = ::flistxattr(fd, nullptr, 0);
    // A file system without extended attributes counts as having none, not as an error.
    if (n < 0) return errno == ENOTSUP ? (names->clear(), 0) : errno;
    names->resize(static_cast<std::size_t>(n));
    if (n == 0) return 0;
    n = ::flistxattr(fd, names->data(), names->size());
    if (n >= 0) {
      names->resize(static_cast<std::size_t>(n));
      return 0;
    }
    if (errno != ERANGE) return errno;  // ERANGE: the list grew meanwhile
  }
}

int CopyAttributes(int from, int to, bool given) {
  std::string have, theirs, value, current;
  if (int e = AttributeNames(from, &have)) return e;
  if (have.empty() && !given) return 0;
  if (given) {
    if (int e = AttributeNames(to, &theirs)) return e;
  }
  // Names lie back to back, each ending with a NUL: "user.a\0user.b\0" gives user.a, then user.b
  // after skipping strlen + 1 = 7 bytes.
  for (const char* name = have.c_str(); name < have.c_str() + have.size(); name += std::strlen(name) + 1) {
    if (int e = AttributeValue(from, name, &value)) {
      if (e == ENODATA) continue;  // removed meanwhile
      return e;
    }
    // One the system gave the new file already (a security label) needs no privilege to keep.
    if (given && AttributeValue(to, name, &current) == 0 && current == value) continue;
    if (::fsetxattr(to, name, value.data(), value.size(), 0) != 0) return errno;
  }
  // Only the new file's access list is touched here, and it is removed only when the original has
  // no such attribute.
  for (const char* name = theirs.c_str(); name < theirs.c_str() + theirs.size(); name += std::strlen(name) + 1) {
    if (std::string_view(name) != "system.posix_acl_access") continue;
    if (AttributeValue(from, name, &value) == ENODATA && ::fremovexattr(to, name) != 0 && errno != ENODATA)
      return errno;
  }
  return 0;
}

const int kKeptFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_NODUMP_FL | FS_NOATIME_FL |
                       FS_JOURNAL_DATA_FL | FS_NOTAIL_FL | FS_NOCOW_FL | FS_NOCOMP_FL | FS_DAX_FL;

int InodeFlags(int fd, int* flags) {
  *flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, flags) == 0) return 0;
  *flags = 0;
  // These errnos mean the file system keeps no flags, so flags stays 0 and KeepFlags sees none.
  return errno == ENOTTY || errno == EOPNOTSUPP || errno == EINVAL || errno == ENOSYS ? 0 : errno;
}

int KeepFlags(int to, int have, int original) {
  // Bits outside kKeptFlags stay as the new file has them, and kept bits come from the original: a
  // NOATIME the folder put on `have` is dropped when the original lacks it.
  int want = (have & ~kKeptFlags) | (original & kKeptFlags);
  if (want == have) return 0;
  if (::ioctl(to, FS_IOC_SETFLAGS, &want) != 0) return errno;
  // Some file systems ignore a flag they do not let this process set.
  if (int e = InodeFlags(to, &have)) return e;
  return (have & kKeptFlags) == (want & kKeptFlags) ? 0 : EPERM;
}

}  // namespace zelmar::converter
