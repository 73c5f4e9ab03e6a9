/*
 * Gives callers a file interface of attribute bits and times in 100 ns since 1601 over POSIX
 * calls. Paths arrive as UTF-16 with backslashes and become UTF-8 with slashes. Folders are listed
 * sorted, with "." and ".." first. Whole files are replaced through a temporary that is renamed
 * over the target. ReplaceFileContents throws a ComError on failure; the other functions report
 * failure in their result. A test hook makes writes fail after a set number of bytes.
 */
#include "FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Com/BStr.h"
#include "Com/ComError.h"

namespace zcontrols::fs {

namespace {
// -1 turns the write limit off; only testing::FailWritesAfter sets it.
long long g_failAfter = -1;

constexpr std::uint64_t kUnixEpochIn1601 = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601

// stat follows symbolic links, so a link gets its target's attributes; a failed stat gives
// kAttrInvalid and leaves st unset. Names starting with "." (other than "." and "..") are hidden,
// and no owner write bit means read-only.
std::uint32_t AttributesOf(const std::string& nativePath, const std::string& name, struct stat* st) {
  if (::stat(nativePath.c_str(), st) != 0) return kAttrInvalid;
  std::uint32_t a;
  if (S_ISDIR(st->st_mode)) {
    a = kAttrDirectory;
  } else if (S_ISREG(st->st_mode)) {
    a = kAttrArchive;
  } else {
    a = kAttrSystem;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
  if (!(st->st_mode & S_IWUSR)) a |= kAttrReadOnly;
  return a;
}

// The birth time is used only when statx is compiled in and the file system reports one; otherwise
// the last write time is returned.
FileTime BirthOrWriteTime(const std::string& nativePath, const struct stat& st) {
#ifdef STATX_BTIME
  struct statx sx;
  if (::statx(AT_FDCWD, nativePath.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
    return FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
  }
#endif
  return FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

std::string BaseName(const std::string& p) {
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

[[noreturn]] void AccessError(const std::string& path, int err) {
  throw zcom::ComError(75, "Path/File access error: " + path + ": " + std::strerror(err));
}
}  // namespace

std::string NativePath(const std::u16string& path) {
  std::string s = zcom::Utf16ToUtf8(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  // Worked: 1 second and 250 ns give 116444736000000000 + 10000000 + 2; nanoseconds below 100 are
  // dropped.
  return static_cast<FileTime>(static_cast<std::int64_t>(kUnixEpochIn1601) + seconds * 10000000LL + nanoseconds / 100);
}

std::uint32_t GetFileAttributes(const std::u16string& path) {
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st;
  return AttributesOf(p, BaseName(p), &st);
}

bool ListFolder(const std::u16string& folder, std::vector<FindData>* out) {
  out->clear();
  std::string dir = NativePath(folder);
  if (dir.empty()) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  std::string prefix = dir.back() == '/' ? dir : dir + "/";
  // The root gets no "." or ".." entries; every other folder gets both, ahead of the names sorted
  // by byte.
  if (prefix != "/") names.insert(names.begin(), {".", ".."});
  for (const auto& n : names) {
    std::string full = prefix + n;
    struct stat lst;
    // lstat is needed because AttributesOf follows links.
    bool isLink = ::lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    FindData f;
    f.name = zcom::Utf8ToUtf16(n);
    struct stat st;
    f.attributes = AttributesOf(full, n, &st);
    // An entry whose stat fails, such as a dangling link, is still listed, with kAttrInvalid and
    // no size or times filled in.
    if (f.attributes != kAttrInvalid) {
      if (isLink && (f.attributes & kAttrDirectory) && n != "." && n != "..") continue;  // never followed
      f.size = S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
      f.creationTime = BirthOrWriteTime(full, st);
      f.lastWriteTime = FileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    }
    out->push_back(std::move(f));
  }
  return true;
}

void ReplaceFileContents(const std::u16string& path, const std::string& bytes) {
  std::string target = NativePath(path);
  // Worked: "docs/a.txt" gives folder "docs/" and the template "docs/.a.txt.XXXXXX"; a bare
  // "a.txt" gives "./.a.txt.XXXXXX".
  std::string dir = target.find('/') == std::string::npos ? "." : target.substr(0, target.find_last_of('/') + 1);
  std::string tmpl = (dir == "." ? std::string("./") : dir) + "." + BaseName(target) + ".XXXXXX";
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) AccessError(target, errno);
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    AccessError(target, err);
  };
  struct stat old;
  mode_t mode;
  // An existing target keeps its permission bits, set-ID and sticky included; a new one gets 0666
  // less the umask.
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) fail(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 65536);
    // Worked: with a limit of 100000 and more bytes than that, the chunks are 65536 and then
    // 34464, and the third pass fails with EIO.
    if (g_failAfter >= 0) {
      if (static_cast<long long>(done) >= g_failAfter) fail(EIO);
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(g_failAfter - static_cast<long long>(done)));
      if (chunk == 0) fail(EIO);
    }
    ssize_t n = ::write(fd, bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) fail(errno);
  // The descriptor is already closed here, so the temporary is removed by hand instead of through
  // fail.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    AccessError(target, err);
  }
  // On failure the temporary is removed and the target stays as it was.
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.c_str());
    AccessError(target, err);
  }
}

namespace testing {
void FailWritesAfter(long long bytes) { g_failAfter = bytes; }
}  // namespace testing

}  // namespace zcontrols::fs
