#include "FileRewrite.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "Conversion.h"
#include "Files/AtomicFile.h"
#include "Files/OpenBeneath.h"
#include "KeptMetadata.h"
#include "Lease.h"

namespace zelmar::converter {

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
std::function<int(const std::string&, std::uint64_t)>& FaultHook() {
  static std::function<int(const std::string&, std::uint64_t)> hook;
  return hook;
}
std::function<int(const std::string&)>& OpenFaultHook() {
  static std::function<int(const std::string&)> hook;
  return hook;
}
std::function<void(const std::string&)>& RenameHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
std::function<void(Step, const std::string&)>& StepHook() {
  static std::function<void(Step, const std::string&)> hook;
  return hook;
}
std::function<void(const std::string&)>& FolderHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}
template <typename Hook>
Hook CopyOf(const Hook& hook) {
  std::lock_guard lock(HookMutex());
  return hook;
}
std::atomic<long> g_fileSystemType{0};
std::atomic<bool> g_stepHookSet{false};

constexpr unsigned long kJfsMagic = 0x3153464a;
constexpr unsigned long kBcachefsMagic = 0xca451a4e;

// File systems on which every program that opens a file goes through this system, so that a lease
// sees each one: local disks and memory. On FUSE and network file systems (and any type not
// known here) a program may write through another mount, another machine or the folder behind
// the mount, unseen.
bool LeaseSeesEveryOpen(long type) {
  switch (static_cast<unsigned long>(type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case REISERFS_SUPER_MAGIC:
    case NILFS_SUPER_MAGIC:
    case MSDOS_SUPER_MAGIC:  // vfat too
    case kJfsMagic:
    case kBcachefsMagic:
    case EXFAT_SUPER_MAGIC: return true;
    default: return false;
  }
}

}  // namespace

std::function<int(const std::string&, std::uint64_t)> WriteFaultHook() { return CopyOf(FaultHook()); }
std::function<void(const std::string&)> BeforeRenameHook() { return CopyOf(RenameHook()); }
std::function<void(Step, const std::string&)> AfterStepHook() {
  // Asked six times for every file: no lock while none is set.
  return g_stepHookSet ? CopyOf(StepHook()) : std::function<void(Step, const std::string&)>();
}

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

FileStatus StatusOf(const struct stat& st) {
  return {IdentityOf(st),    st.st_mode,        st.st_uid, st.st_gid, static_cast<std::uint32_t>(st.st_nlink),
          st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

int RegularStatus(int fd, struct stat* st, Reason* reason) {
  if (::fstat(fd, st) != 0) return errno;
  if (S_ISREG(st->st_mode)) return 0;
  *reason = Reason::NotRegularFile;
  return S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
}

struct stat StatOf(const FileStatus& known) {
  struct stat st {};
  st.st_dev = known.identity.device;
  st.st_ino = known.identity.inode;
  st.st_size = static_cast<off_t>(known.identity.size);
  st.st_mtim = {known.identity.mtimeSec, known.identity.mtimeNsec};
  st.st_ctim = {known.ctimeSec, known.ctimeNsec};
  st.st_mode = known.mode;
  st.st_uid = known.owner;
  st.st_gid = known.group;
  st.st_nlink = known.links;
  return st;
}

FileConverter::FileConverter(bool durable)
    : durable_(durable), data_(new char[kPiece]), out_(new char[LineEndConverter::BufferSize(kOutput)]) {}

FileConverter::~FileConverter() = default;

int FileConverter::SetRoot(const std::string& root) {
  folder_ = {};
  rootFd_.Reset();
  rootPrefix_.clear();
  if (root.empty()) return 0;
  rootFd_.Reset(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!rootFd_) return errno;
  rootPrefix_ = root;
  while (rootPrefix_.size() > 1 && rootPrefix_.back() == '/') rootPrefix_.pop_back();
  if (rootPrefix_ != "/") rootPrefix_ += '/';
  return 0;
}

int FileConverter::OpenFolder(const std::string& folder, int* error, Reason* reason) {
  if (folder_.fd && folder == folder_.path) return folder_.fd.Get();
  folder_ = {};
  if (auto hook = CopyOf(FolderHook())) hook(folder);
  *reason = Reason::System;
  // A folder is named by its whole path in every report: one longer than a path may be is out of
  // reach, however it is opened.
  if (folder.size() >= PATH_MAX) {
    *error = ENAMETOOLONG;
    return -1;
  }
  int fd;
  if (rootFd_) {
    if (folder.compare(0, rootPrefix_.size(), rootPrefix_) != 0) {
      *error = EXDEV;
      *reason = Reason::OutsideFolder;
      return -1;
    }
    std::string rel = folder.size() > rootPrefix_.size() ? folder.substr(rootPrefix_.size()) : "";
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);  // "root//sub/" is "root/sub/"
    // Folder by folder from the root, none of them through a symbolic link: a folder swapped for a
    // link meanwhile is refused, never followed.
    fd = zfiles::OpenBeneath(rootFd_.Get(), rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC, zfiles::Links::Refused);
    if (fd < 0 && (errno == EXDEV || errno == ELOOP || errno == ENOTDIR)) *reason = Reason::OutsideFolder;
  } else {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  if (fd < 0) {
    *error = errno;
    return -1;
  }
  folder_.fd.Reset(fd);
  folder_.path = folder;
  return fd;
}

int FileConverter::OpenFolderToList(const std::string& folder, int* error, Reason* reason) {
  const int fd = OpenFolder(folder, error, reason);
  if (fd < 0) return -1;
  // A description of its own, whose reading position is the listing's alone.
  const int listed = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listed < 0) {
    *error = errno;
    *reason = Reason::System;
  }
  return listed;
}

int FileConverter::OpenFolderOf(const std::string& path, std::string* name, int* error, Reason* reason) {
  auto slash = path.rfind('/');
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") {
    *error = EISDIR;
    *reason = Reason::System;
    return -1;
  }
  return OpenFolder(slash == std::string::npos ? "" : path.substr(0, slash + 1), error, reason);
}

int FileConverter::OpenFile(const std::string& path, struct stat* st, int* dirFd, std::string* name, int* error,
                            Reason* reason) {
  *reason = Reason::System;
  *dirFd = OpenFolderOf(path, name, error, reason);
  if (*dirFd < 0) return -1;
  if (auto hook = CopyOf(OpenFaultHook())) {
    if (int e = hook(path)) {
      *error = e;
      return -1;
    }
  }
  zfiles::UniqueFd fd(::openat(*dirFd, name->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    *error = errno;
    if (errno == ELOOP) *reason = Reason::OutsideFolder;  // a symbolic link
    return -1;
  }
  if (st) {
    if ((*error = RegularStatus(fd.Get(), st, reason)) != 0) return -1;
  }
  *reason = Reason::None;
  return fd.Release();
}

bool FileConverter::ReadPiece(int fd, std::uint64_t left, std::size_t* size, int* error) {
  // Stopping once the size is read saves the read that only finds the end; a file that grows
  // meanwhile is no longer the one read, which the check before the rename sees.
  const std::size_t want = left > 0 && left < kPiece ? static_cast<std::size_t>(left) : kPiece;
  std::size_t used = 0;
  while (used < want) {
    ssize_t n = ::read(fd, data_.get() + used, want - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  *size = used;
  return true;
}

FileProbe FileConverter::Probe(const std::string& path) {
  FileProbe r;
  struct stat st {};
  int dirFd = -1;
  std::string name;
  Reason reason = Reason::None;
  const zfiles::UniqueFd fd(OpenFile(path, &st, &dirFd, &name, &r.error, &reason));
  if (!fd) {
    r.reason = reason;
    return r;
  }
  r.size = static_cast<std::uint64_t>(st.st_size);
  r.status = StatusOf(st);
  LineEndScanner scan;
  for (std::uint64_t done = 0;;) {
    std::size_t n = 0;
    if (!ReadPiece(fd.Get(), r.size > done ? r.size - done : 0, &n, &r.error)) return r;
    scan.Feed(std::string_view(data_.get(), n));
    done += n;
    // The whole file is read even once CR and LF are both seen: a NUL byte anywhere means it is
    // not text and must not be listed.
    if (n < kPiece || done == r.size || scan.Settled()) break;
  }
  r.info = scan.Info();
  return r;
}

int FileConverter::LearnNewFiles(int tempFd) {
  struct stat made {};
  if (::fstat(tempFd, &made) != 0) return errno;
  int flags = 0;
  if (int e = InodeFlags(tempFd, &flags)) return e;
  std::string names;
  if (int e = AttributeNames(tempFd, &names)) return e;
  folder_.newUid = made.st_uid;
  folder_.newGid = made.st_gid;
  folder_.newFlags = flags;
  folder_.newAttributes = !names.empty();
  folder_.learnt = true;
  return 0;
}

bool FileConverter::LeaseSeesAll() {
  if (folder_.seesAll < 0) {
    struct statfs fs {};
    const long forced = g_fileSystemType;
    const long type = forced != 0 ? forced : ::fstatfs(folder_.fd.Get(), &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
    folder_.seesAll = LeaseSeesEveryOpen(type) ? 1 : 0;
  }
  return folder_.seesAll == 1;
}

FileOutcome FileConverter::Convert(const std::string& path, LineEnd target, const Progress& progress,
                                   const KnownFile* known) {
  bool again = false;
  FileOutcome r = Conversion(*this, path, target, progress, known, &again).Run();
  // What the scan said of the file proved out of date: it is judged afresh, from what it is now.
  if (again) r = Conversion(*this, path, target, progress, nullptr, &again).Run();
  return r;
}

namespace hooks {
void SetWriteFault(std::function<int(const std::string& path, std::uint64_t offset)> hook) {
  std::lock_guard lock(HookMutex());
  FaultHook() = std::move(hook);
}
void SetOpenFault(std::function<int(const std::string& path)> hook) {
  std::lock_guard lock(HookMutex());
  OpenFaultHook() = std::move(hook);
}
void SetBeforeRename(std::function<void(const std::string& path)> hook) {
  std::lock_guard lock(HookMutex());
  RenameHook() = std::move(hook);
}
void SetAfterStep(std::function<void(Step step, const std::string& path)> hook) {
  std::lock_guard lock(HookMutex());
  g_stepHookSet = static_cast<bool>(hook);
  StepHook() = std::move(hook);
}
void SetBeforeFolderOpen(std::function<void(const std::string& folder)> hook) {
  std::lock_guard lock(HookMutex());
  FolderHook() = std::move(hook);
}
void SetFileSystemType(long type) { g_fileSystemType = type; }
}  // namespace hooks

}  // namespace zelmar::converter
