#include "Files/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "Files/AtomicFile.h"
#include "Com/BStr.h"
#include "Com/ComError.h"

namespace zfiles {

namespace {
long long g_failAfter = -1;

constexpr std::uint64_t kUnixEpochIn1601 = 116444736000000000ULL;  // 1970-01-01 in 100 ns since 1601

std::uint32_t AttributesFromMode(mode_t mode, std::string_view name) {
  std::uint32_t a;
  if (S_ISDIR(mode)) {
    a = kAttrDirectory;
  } else if (S_ISREG(mode)) {
    a = kAttrArchive;
  } else {
    a = kAttrSystem;
  }
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") a |= kAttrHidden;
  if (!(mode & S_IWUSR)) a |= kAttrReadOnly;
  return a;
}

// One entry of an open folder, looked up once (a symbolic link once more, for what it points at),
// with its birth time where the file system keeps one.
bool LookUp(int dirFd, const char* name, struct statx* sx, bool* isLink) {
  constexpr unsigned kMask = STATX_BASIC_STATS | STATX_BTIME;
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, kMask, sx) != 0) return false;
  *isLink = S_ISLNK(sx->stx_mode);
  if (*isLink && ::statx(dirFd, name, AT_NO_AUTOMOUNT, kMask, sx) != 0) return false;
  return true;
}

std::string_view BaseName(std::string_view p) {
  auto slash = p.find_last_of('/');
  return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// The native path of an entry without the slashes after its name; "" for no usable path.
std::string EntryPath(const std::u16string& path) {
  if (!IsPathText(path)) return {};
  std::string p = NativePath(path);
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

[[noreturn]] void AccessError(const std::string& path, int err) {
  throw zcom::ComError(75, "Path/File access error: " + path + ": " + std::strerror(err));
}
}  // namespace

std::string NativePath(std::u16string_view path) { return zcom::Utf16ToUtf8Lossless(path); }

bool IsPathText(std::u16string_view text) { return text.find(u'\0') == std::u16string_view::npos; }

void RequirePathText(std::u16string_view text, std::string_view what) {
  if (IsPathText(text)) return;
  throw zcom::ComError(zcom::E_INVALIDARG,
                       std::string(what) +
                           ": the value holds a NUL character, which no path, file name, server or URL "
                           "may hold; it is refused");
}

std::u16string PathText(std::string_view nativePath) { return zcom::Utf8ToUtf16Lossless(nativePath); }

FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  return static_cast<FileTime>(static_cast<std::int64_t>(kUnixEpochIn1601) + seconds * 10000000LL + nanoseconds / 100);
}

std::uint32_t GetFileAttributes(const std::u16string& path) {
  const std::string p = EntryPath(path);
  struct stat st;
  if (p.empty() || ::stat(p.c_str(), &st) != 0) return kAttrInvalid;
  return AttributesFromMode(st.st_mode, BaseName(p));
}

bool NameTaken(const std::u16string& path) {
  const std::string p = EntryPath(path);
  struct stat st;
  return !p.empty() && ::lstat(p.c_str(), &st) == 0;
}

namespace {
// The names in an open folder but "." and "..", sorted by bytes; with `foldersOnly`, only the
// sub-folders (no symbolic links), typed by the listing where it can.
std::vector<std::string> SortedNames(DIR* d, bool foldersOnly) {
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (foldersOnly) {
      bool isFolder = e->d_type == DT_DIR;
      if (e->d_type == DT_UNKNOWN) {
        struct stat st;
        isFolder = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
      }
      if (!isFolder) continue;
    }
    names.emplace_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}
}  // namespace

bool ListFolder(const std::u16string& folder, std::vector<FindData>* out) {
  out->clear();
  if (!IsPathText(folder)) return false;
  std::string dir = NativePath(folder);
  if (dir.empty()) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names = SortedNames(d, false);
  if (dir != "/") names.insert(names.begin(), {".", ".."});
  out->reserve(names.size());
  const int fd = ::dirfd(d);
  for (const auto& n : names) {
    FindData f;
    f.name = PathText(n);
    struct statx sx;
    bool isLink = false;
    if (!LookUp(fd, n.c_str(), &sx, &isLink)) {
      f.attributes = kAttrInvalid;
    } else {
      f.attributes = AttributesFromMode(sx.stx_mode, n);
      if (isLink && S_ISDIR(sx.stx_mode) && n != "." && n != "..") continue;  // never followed
      f.size = S_ISREG(sx.stx_mode) ? sx.stx_size : 0;
      f.lastWriteTime = FileTimeFromUnix(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
      f.creationTime =
          (sx.stx_mask & STATX_BTIME) ? FileTimeFromUnix(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : f.lastWriteTime;
    }
    out->push_back(std::move(f));
  }
  ::closedir(d);
  return true;
}

bool ListSubFolders(const std::u16string& folder, std::vector<std::u16string>* out) {
  out->clear();
  if (!IsPathText(folder)) return false;
  std::string dir = NativePath(folder);
  if (dir.empty()) return false;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  std::vector<std::string> names = SortedNames(d, true);
  ::closedir(d);
  out->reserve(names.size());
  for (const auto& n : names) out->push_back(PathText(n));
  return true;
}

void ReplaceFileContents(const std::u16string& path, const std::string& bytes) {
  std::string target = NativePath(path);
  if (!IsPathText(path)) AccessError(target, EINVAL);
  mode_t mode;
  struct stat old;
  // A file being replaced keeps its permission bits; a symbolic link is replaced, not followed, so
  // the bits of whatever it points at (a device, another user's file) are never copied.
  const bool replacing = ::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing) {
    mode = old.st_mode & 07777;
  } else {
    mode = NewFileMode();
  }
  AtomicFile out;
  if (int e = out.Open(AT_FDCWD, target, mode)) AccessError(target, e);
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 65536);
    if (g_failAfter >= 0) {
      if (static_cast<long long>(done) >= g_failAfter) AccessError(target, EIO);
      chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(g_failAfter - static_cast<long long>(done)));
      if (chunk == 0) AccessError(target, EIO);
    }
    ssize_t n = ::write(out.Fd(), bytes.data() + done, chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      AccessError(target, errno);
    }
    done += static_cast<std::size_t>(n);
  }
  if (replacing) {
    // The system may drop a bit without an error (set-group-ID, for a user outside the file's
    // group): the old file then stays.
    struct stat made {};
    if (int e = out.ApplyMode(&made)) AccessError(target, e);
    if ((made.st_mode & 07777) != mode)
      throw zcom::ComError(75, "Path/File access error: " + target + ": its permission bits cannot be kept");
  }
  if (int e = out.Commit(true)) AccessError(target, e);
}

namespace testing {
void FailWritesAfter(long long bytes) { g_failAfter = bytes; }
}  // namespace testing

}  // namespace zfiles
