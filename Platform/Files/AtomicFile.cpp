#include "Files/AtomicFile.h"

#include <dirent.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

namespace zfiles {

namespace {

constexpr std::string_view kSuffix = ".zelmar-tmp";
// The same length: the original a replacement renamed aside (where names cannot be swapped) while it
// is looked at, under the characters of that replacement's inode.
constexpr std::string_view kAsideSuffix = ".zelmar-old";
static_assert(kSuffix.size() == kAsideSuffix.size());
constexpr std::size_t kDrawn = 8;
constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
std::function<void(int, const std::string&)>& BeforeReplaceHook() {
  static std::function<void(int, const std::string&)> hook;
  return hook;
}
std::function<void(int, const std::string&)>& AfterExchangeHook() {
  static std::function<void(int, const std::string&)> hook;
  return hook;
}
void CallHook(std::function<void(int, const std::string&)>& (*which)(), int dirFd, const std::string& temp) {
  std::function<void(int, const std::string&)> hook;
  {
    std::lock_guard lock(HookMutex());
    hook = which();
  }
  if (hook) hook(dirFd, temp);
}
std::atomic<bool> g_unnamedRefused{false};
std::atomic<bool> g_exchangeRefused{false};

// The eight characters a temporary's name takes from its inode number: a file that is not one of
// ours, even one named like ours, has another inode and so, but for a chance in 2 * 10^14, other
// characters.
std::string Drawn(ino_t inode) {
  std::uint64_t x = static_cast<std::uint64_t>(inode) + 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  std::string out;
  for (std::size_t i = 0; i < kDrawn; ++i, x /= sizeof kChars - 1) out += kChars[x % (sizeof kChars - 1)];
  return out;
}

// The longest target name a temporary's name carries whole; a name renamed aside is carried whole
// as long as the file system allows (so that a later pass can put it back under its name).
constexpr std::size_t kWholeName = 200;
constexpr std::size_t kWholeAside = NAME_MAX - 2 - kDrawn - kSuffix.size();

// A hidden name beside the target, ".<name>.XXXXXXXX.zelmar-tmp" (or "-old"), with the characters
// given.
std::string TempName(const std::string& name, const std::string& drawn, std::string_view suffix = kSuffix) {
  const std::size_t whole = suffix == kSuffix ? kWholeName : kWholeAside;
  return "." + (name.size() > whole ? name.substr(0, whole) : name) + "." + drawn + std::string(suffix);
}

// The characters a hidden name carries.
std::string_view DrawnOf(std::string_view temp) { return temp.substr(temp.size() - kSuffix.size() - kDrawn, kDrawn); }

// The target's name a temporary's name carries (cut short for a name longer than kWholeName).
std::string TargetOf(std::string_view temp) {
  return std::string(temp.substr(1, temp.size() - kSuffix.size() - kDrawn - 2));
}

// Eight random characters, for the first name of a temporary made named.
std::string RandomPart() {
  static thread_local std::minstd_rand rng(static_cast<unsigned>(::getpid()) ^
                                           static_cast<unsigned>(std::random_device{}()));
  std::string out;
  for (std::size_t i = 0; i < kDrawn; ++i) out += kChars[rng() % (sizeof kChars - 1)];
  return out;
}

// The permission bits a temporary is made with: its owner's alone. A named temporary (or one in a
// folder with a default access list, or one that gets its group from a set-group-ID folder before
// its maker sets the right one) must not be opened by another user meanwhile, who could keep the
// descriptor and read, or write, what follows. The creation mask can only take bits away.
constexpr mode_t kWhileWritten = S_IRUSR | S_IWUSR;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// True when `name` in the folder `dirFd` leads to the file `want` (a symbolic link is not followed).
bool Holds(int dirFd, const std::string& name, const struct stat& want) {
  struct stat there {};
  return ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(there, want);
}

// What `name` in the folder `dirFd` leads to: the file `want`, another file, or nothing.
AtomicFile::Holder HolderOf(int dirFd, const std::string& name, const struct stat& want) {
  struct stat there {};
  if (::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? AtomicFile::Holder::Nothing : AtomicFile::Holder::Other;
  return SameFile(there, want) ? AtomicFile::Holder::Meant : AtomicFile::Holder::Other;
}

// Removes `name` in the folder `dirFd` only while it leads to the file `want`: EINVAL when another
// file has it now (that file stays). The name is one of this process's own, which no other program
// uses: between the look and the removal only a program that takes that very name can come.
int RemoveIfHolds(int dirFd, const std::string& name, const struct stat& want) {
  if (!Holds(dirFd, name, want)) return errno == ENOENT ? ENOENT : EINVAL;
  return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 0 : errno;
}

// The process's file-mode creation mask, read from /proc/self/status, never set (setting it to read
// it would change it, for a moment, for every thread of the process); 022 where that file gives
// none.
mode_t CreationMask() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      unsigned value = 0;
      if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
        mask = static_cast<mode_t>(value & 0777);
        break;
      }
    }
    std::fclose(status);
  }
  return mask;
}

// True while a process other than the caller holds a lock (flock) on the regular file `name`, which
// must still be the file `seen`; also when it cannot be told (the file cannot be opened).
bool LockedByAnother(int dirFd, const std::string& name, const struct stat& seen) {
  const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return true;
  struct stat opened {};
  return ::fstat(fd.Get(), &opened) != 0 || !SameFile(seen, opened) || ::flock(fd.Get(), LOCK_SH | LOCK_NB) != 0;
}

// Gives the open file `fd` the name `name` in the folder `dirFd`, never in the place of another file
// (EEXIST). 0 or the errno.
int LinkOpenFile(int fd, int dirFd, const std::string& name) {
  int r = ::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH);
  if (r != 0 && (errno == ENOENT || errno == EPERM)) {
    // Kernels before 6.10 allow that only to privileged processes: through /proc instead.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    r = ::linkat(AT_FDCWD, proc, dirFd, name.c_str(), AT_SYMLINK_FOLLOW);
  }
  return r == 0 ? 0 : errno;
}

// True when the file was written to after its last change of name or status: its modification
// time is not before its change time. A write sets both alike; a rename (an exchange too) sets the
// change time alone.
bool WrittenSinceRenamed(const struct stat& st) {
  return st.st_mtim.tv_sec > st.st_ctim.tv_sec ||
         (st.st_mtim.tv_sec == st.st_ctim.tv_sec && st.st_mtim.tv_nsec >= st.st_ctim.tv_nsec);
}

// True while another process has the file open for writing: a read lease on `fd` (open for reading)
// is refused. Once had, the lease holds a program that opens the file for writing in its open
// until `fd` is closed. Its break would be signalled with SIGURG, which the kernel drops unless the
// process asks for it, and only in the instant before its owner is cleared. False where no lease
// can be had (another owner's file without CAP_LEASE, a file system without leases).
bool OpenForWriting(int fd) {
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return false;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return errno == EAGAIN;
  ::fcntl(fd, F_SETOWN, 0);
  return false;
}

// File systems on which closing a written file reports nothing that a write did not: their data is
// written back later, whatever the close.
bool QuietAtClose(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4 alike
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case F2FS_SUPER_MAGIC: return true;
    default: return false;
  }
}

// The name in the folder `dirFd` longer than `start`, that begins with it and leads to a regular
// file whose inode gives the characters `drawn` (a target's name that a hidden name carries cut
// short); `start` where there is none.
std::string FullName(int dirFd, const std::string& start, std::string_view drawn) {
  // A listing of its own (a descriptor of the folder's own): the caller may be listing it too.
  const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (!dir) {
    if (fd >= 0) ::close(fd);
    return start;
  }
  std::string found = start;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name(e->d_name);
    if (name.size() > start.size() && name.starts_with(start) && Drawn(e->d_ino) == drawn) {
      found = name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Removes `name` in the folder `dirFd`, which was seen to lead to the file `want`: the name is first
// renamed to one no other program uses, never over another file, and what it then holds is looked
// at there, so that a file another program put under `name` in the meantime is never removed (it
// goes back under `name`, where that is still free). 0, ENOENT when another file had the name, or
// the errno.
int RemoveAside(int dirFd, const std::string& name, const struct stat& want) {
  const std::string aside = TempName(TargetOf(name), RandomPart());
  if (::renameat2(dirFd, name.c_str(), dirFd, aside.c_str(), RENAME_NOREPLACE) != 0) {
    // A file system that cannot rename without replacing: the look and the removal, as close as
    // they can be.
    if (errno != EINVAL) return errno;
    return RemoveIfHolds(dirFd, name, want) == 0 ? 0 : ENOENT;
  }
  if (Holds(dirFd, aside, want)) return ::unlinkat(dirFd, aside.c_str(), 0) == 0 ? 0 : errno;
  (void)::renameat2(dirFd, aside.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE);
  return ENOENT;
}

// Renames `from` to `to` in the folder `dirFd`, never over another file (EEXIST). On a file system
// that cannot rename without replacing, only once `to` is seen free.
int RenameNoReplace(int dirFd, const std::string& from, const std::string& to) {
  if (::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  struct stat there {};
  if (::fstatat(dirFd, to.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0 ? 0 : errno;
}

// Renames `name` to a hidden name of the converter's own, *aside (one drawn at random where that is
// taken), and looks at what it then holds: the file `want`, 0; another file (renamed over `name`
// meanwhile), which goes back under `name` at once, ESTALE; ENOENT when nothing has the name.
int MoveAside(int dirFd, const std::string& name, const struct stat& want, std::string* aside) {
  int e = RenameNoReplace(dirFd, name, *aside);
  if (e == EEXIST) e = RenameNoReplace(dirFd, name, *aside = TempName(name, RandomPart()));
  if (e != 0) return e;
  if (Holds(dirFd, *aside, want)) return 0;
  (void)RenameNoReplace(dirFd, *aside, name);
  return ESTALE;
}

// Gives the open file `fd`, which `from` in the folder `dirFd` leads to (`want`), the name `to`
// instead, never in the place of another file (EEXIST): a second name through the descriptor (the
// very file), then `from` goes while it still leads to that file. On a file system without hard
// links, `from` is renamed, while it leads to that file (EINVAL otherwise), never over another file.
// 0 or the errno.
int TakeName(int fd, int dirFd, const std::string& from, const struct stat& want, const std::string& to) {
  const int e = LinkOpenFile(fd, dirFd, to);
  if (e == 0) {
    (void)RemoveIfHolds(dirFd, from, want);
    return 0;
  }
  if (e == EEXIST) return e;
  if (!Holds(dirFd, from, want)) return EINVAL;
  return ::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

}  // namespace

FolderFacts FolderFacts::Of(int dirFd) {
  FolderFacts facts;
  int flags = 0;
  if (::ioctl(dirFd, FS_IOC_GETFLAGS, &flags) == 0) {
    facts.appendOnly = (flags & FS_APPEND_FL) != 0;
    facts.immutable = (flags & FS_IMMUTABLE_FL) != 0;
  }
  struct statfs fs {};
  if (::fstatfs(dirFd, &fs) == 0) facts.reportsAtClose = !QuietAtClose(fs);
  facts.creationMask = CreationMask();
  return facts;
}

bool AtomicFile::IsTemporaryName(std::string_view name) {
  // ".", at least one byte of the target's name, ".", the eight characters, the suffix.
  if (name.size() < 3 + kDrawn + kSuffix.size() || name.front() != '.' ||
      (!name.ends_with(kSuffix) && !name.ends_with(kAsideSuffix)))
    return false;
  std::string_view drawn = name.substr(name.size() - kSuffix.size() - kDrawn, kDrawn);
  if (name[name.size() - kSuffix.size() - kDrawn - 1] != '.') return false;
  return drawn.find_first_not_of(std::string_view(kChars, sizeof kChars - 1)) == std::string_view::npos;
}

bool AtomicFile::IsOwnTemporary(std::string_view name, ino_t inode) {
  return IsTemporaryName(name) && name.ends_with(kSuffix) && DrawnOf(name) == Drawn(inode);
}

std::string AtomicFile::LeftoverTarget(std::string_view name) { return IsTemporaryName(name) ? TargetOf(name) : ""; }

int AtomicFile::RemoveLeftover(int dirFd, const std::string& name, LeftoverKept* kept) {
  LeftoverKept ignored = LeftoverKept::None;
  LeftoverKept& why = kept ? *kept : ignored;
  why = LeftoverKept::None;
  if (!IsTemporaryName(name) || name.find('/') != std::string::npos) return EINVAL;
  struct stat seen {
  }, opened{}, there{}, target{};
  if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Only a regular file can be one of ours: a temporary, whose name was drawn from its own inode, or
  // what a replacement replaced (a file as it was), whose name was drawn from the replacement's inode
  // (under the temporary's name after an exchange, or renamed aside: "-old").
  const bool aside = name.ends_with(kAsideSuffix);
  if (!S_ISREG(seen.st_mode)) {
    // Never one of ours. But where the file at its target's name is the replacement whose inode
    // gave the characters, a swap moved it here (another program had renamed it over the target in
    // the instant before, and the process was killed before it undid the swap): it stays, named.
    if (aside || ::fstatat(dirFd, TargetOf(name).c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(target.st_mode) || DrawnOf(name) != Drawn(target.st_ino))
      return EINVAL;
    if (LockedByAnother(dirFd, TargetOf(name), target)) return EBUSY;  // its maker may yet undo the swap
    why = LeftoverKept::MovedBySwap;
    return EINVAL;
  }
  const bool replaced = !IsOwnTemporary(name, seen.st_ino);
  if (aside && DrawnOf(name) == Drawn(seen.st_ino)) return EINVAL;  // never one of ours
  std::string targetName = TargetOf(name);
  // A target's name cut short: the name in the folder that begins with it and leads to the file
  // whose inode gives the characters (its replacement), where there is one.
  const bool cut = targetName.size() >= (aside ? kWholeAside : kWholeName);
  if (cut) targetName = FullName(dirFd, targetName, DrawnOf(name));
  // The replacement is looked for under the target's name, whatever that holds now.
  const bool atTarget = ::fstatat(dirFd, targetName.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0;
  const bool targetFree = !atTarget && errno == ENOENT;
  const bool copyThere = atTarget && S_ISREG(target.st_mode) && DrawnOf(name) == Drawn(target.st_ino);
  UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const bool forReading = static_cast<bool>(fd);
  if (!fd && errno == EACCES)
    fd.Reset(::openat(dirFd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  // A lease its maker holds on it refuses an open that does not wait.
  if (!fd) return errno == ELOOP ? EINVAL : errno == EWOULDBLOCK ? EBUSY : errno;
  if (::fstat(fd.Get(), &opened) != 0) return errno;
  if (!S_ISREG(opened.st_mode) || !SameFile(seen, opened)) return EINVAL;  // something else was put there meanwhile
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EBUSY : errno;
  if (!replaced) {
    if (seen.st_nlink == 1) return RemoveAside(dirFd, name, opened);  // a copy that never took a name
    // A copy with another name: where that is its file's own (a run killed right after the copy
    // took the name, where names cannot be swapped), the temporary's name has done its job and goes
    // (ENOENT: nothing to name); otherwise the other name is what keeps it (a copy kept beside).
    if (copyThere && SameFile(target, opened) && RemoveAside(dirFd, name, opened) == 0) return ENOENT;
    why = LeftoverKept::OtherNames;
    return EINVAL;
  }
  // A file as it was. Its replacement's maker may still be at work: it may yet put it back.
  const std::string temporary = TempName(targetName, std::string(DrawnOf(name)));
  if (copyThere && LockedByAnother(dirFd, targetName, target)) return EBUSY;
  if (aside && temporary != name && ::fstatat(dirFd, temporary.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(there.st_mode) && LockedByAnother(dirFd, temporary, there))
    return EBUSY;
  if (seen.st_nlink != 1) {
    why = LeftoverKept::OtherNames;  // another name keeps it
    return EINVAL;
  }
  if (!copyThere) {
    // Its name no longer leads to its replacement. Renamed aside, where the name is free (the run
    // was killed before the copy took it, or while it put the file back): back under its name,
    // never over a file (ENOENT: under that name, it is no longer a leftover). Otherwise it stays,
    // named, whatever the name holds now (and so does a file of another program named like ours).
    why = LeftoverKept::NameElsewhere;
    if (aside && targetFree && !cut && RenameNoReplace(dirFd, name, targetName) == 0) {
      why = LeftoverKept::PutBack;
      return ENOENT;
    }
    return EINVAL;
  }
  if (forReading && OpenForWriting(fd.Get())) {
    // A program whose open the maker's lease held went on once the maker was gone, and writes to
    // what is now under the hidden name.
    why = LeftoverKept::OpenForWriting;
    return EBUSY;
  }
  if (::fstat(fd.Get(), &opened) != 0) return errno;
  if (WrittenSinceRenamed(opened)) {
    why = LeftoverKept::WrittenTo;  // such a program wrote to it: what it wrote is its own, not a leftover
    return EINVAL;
  }
  // Renamed into place by its maker, or removed by another run, before the lock was ours.
  if (::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(opened, there)) return ENOENT;
  return RemoveAside(dirFd, name, opened);
}

int AtomicFile::Open(int dirFd, const std::string& path, mode_t mode, const FolderFacts* folder) {
  Discard();
  mode_ = mode & 07777;
  std::string parent = ".";
  name_ = path;
  if (auto slash = path.rfind('/'); slash != std::string::npos) {
    parent = slash == 0 ? "/" : path.substr(0, slash);
    name_ = path.substr(slash + 1);
  }
  if (name_.empty() || name_ == "." || name_ == "..") return EISDIR;
  // A name alone lives in the folder given: its descriptor serves as it is.
  dirFd_ = dirFd;
  if (parent != "." || dirFd == AT_FDCWD) {
    ownedDir_.Reset(::openat(dirFd, parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    dirFd_ = ownedDir_.Get();
  }
  if (dirFd_ < 0) return errno;
  const FolderFacts facts = folder ? *folder : FolderFacts::Of(dirFd_);
  reportsAtClose_ = facts.reportsAtClose;
  int e = 0;
  if (facts.Fixed()) {
    e = EPERM;  // a temporary named there could not be removed again
  } else {
    const bool refused = g_unnamedRefused;
    // An unnamed file can be reached by no other user (only through this process's descriptors):
    // it may have its bits from the start, unless they hold a bit that a write or a change of
    // owner would clear, or the creation mask would take one.
    madeWithMode_ = (mode_ & 07000) == 0 && (mode_ & facts.creationMask) == 0;
    fd_.Reset(refused ? -1
                      : ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, madeWithMode_ ? mode_ : kWhileWritten));
    if (!fd_) madeWithMode_ = false;
    // Refused by the file system (or an old kernel): a named temporary instead.
    if (!fd_) {
      e = refused ? EOPNOTSUPP : errno;
      if (e == EOPNOTSUPP || e == EISDIR || e == EINVAL) e = MakeNamed();
    }
  }
  if (e != 0) Discard();
  return e;
}

int AtomicFile::Lock() {
  // A file system without locks leaves the temporary unmarked (RemoveLeftover then never removes it
  // either): 0 in that case too.
  if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0 && errno != ENOLCK && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EINVAL)
    return errno;
  locked_ = true;
  return 0;
}

int AtomicFile::MakeNamed() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string first = TempName(name_, RandomPart());
    int fd = ::openat(dirFd_, first.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kWhileWritten);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    fd_.Reset(fd);
    tempName_ = first;
    struct stat mine {};
    int e = Lock();
    if (e == 0 && ::fstat(fd_.Get(), &mine) != 0) e = errno;
    if (e == 0) {
      // The name drawn from its inode, which marks it as ours, at once.
      inode_ = mine.st_ino;
      const std::string drawn = TempName(name_, Drawn(inode_));
      // The first name is this process's alone (made with O_EXCL, drawn at random): it must still
      // lead to the temporary.
      if (!Holds(dirFd_, first, mine)) return ENOENT;
      e = RenameNoReplace(dirFd_, first, drawn);
      if (e == 0) tempName_ = drawn;
    }
    return e;  // on failure, the caller's Discard removes it under its first name
  }
  return EEXIST;
}

int AtomicFile::ApplyMode(struct stat* st) {
  if (!fd_) return EBADF;
  // Made with them (a default access list of the folder may still have taken some): read back.
  if (!madeWithMode_ || ::fstat(fd_.Get(), st) != 0 || (st->st_mode & 07777) != mode_) {
    if (::fchmod(fd_.Get(), mode_) != 0) return errno;
    if (::fstat(fd_.Get(), st) != 0) return errno;
  }
  inode_ = st->st_ino;
  own_ = *st;
  modeApplied_ = true;
  return 0;
}

int AtomicFile::OwnStatus(struct stat* st) const {
  if (modeApplied_) {
    *st = own_;
    return 0;
  }
  return ::fstat(HeldFd(), st) == 0 ? 0 : errno;
}

int AtomicFile::GiveName(const std::string& name) {
  if (int e = LinkOpenFile(fd_.Get(), dirFd_, name)) return e;
  tempName_ = name;
  return 0;
}

int AtomicFile::LinkAs(const std::string& name) {
  const int fd = HeldFd();
  if (fd < 0 || (tempName_.empty() && !aside_)) return EBADF;
  return LinkOpenFile(fd, dirFd_, name);
}

int AtomicFile::Unlink(const std::string& name) {
  const int fd = HeldFd();
  if (fd < 0) return EBADF;
  struct stat mine {
  }, there{};
  if (::fstat(fd, &mine) != 0 || ::fstatat(dirFd_, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!SameFile(mine, there)) return EINVAL;  // another file took the name meanwhile: it stays
  return ::unlinkat(dirFd_, name.c_str(), 0) == 0 ? 0 : errno;
}

int AtomicFile::Name(bool durable) {
  if (!fd_) return EBADF;
  durable_ = durable;
  int e = 0;
  struct stat st {};
  // The bits asked for, only now that the data is written (and with the set-ID bits that a write
  // by a process without the right to keep them has cleared).
  if (!modeApplied_) e = ApplyMode(&st);
  if (e == 0 && durable && ::fsync(fd_.Get()) != 0) e = errno;
  if (e == 0 && !locked_) e = Lock();
  // The name is given only now, right before the rename.
  if (e == 0 && tempName_.empty()) e = GiveName(TempName(name_, Drawn(inode_)));
  if (e == 0 && reportsAtClose_) {
    // Such a file system reports a failed write-back at the close, which must come before the
    // rename; a second descriptor of the same open file keeps the lock until the temporary is gone.
    lockFd_.Reset(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    if (!lockFd_) e = errno;
    if (fd_.Close() != 0 && e == 0) e = errno;
  }
  if (e != 0) Discard();
  return e;
}

int AtomicFile::Replace() {
  if (tempName_.empty() || HeldFd() < 0) return EBADF;
  CallHook(BeforeReplaceHook, dirFd_, tempName_);
  int e = 0;
  struct stat mine {};
  if (OwnStatus(&mine) != 0 || !Holds(dirFd_, tempName_, mine)) {
    e = ENOENT;  // the temporary's name was taken from it: nothing is renamed, and that name stays
    tempName_.clear();
  } else if (::renameat(dirFd_, tempName_.c_str(), dirFd_, name_.c_str()) != 0) {
    e = errno;
  } else {
    tempName_.clear();
    if (durable_) ::fsync(dirFd_);  // the folder's new entry goes to the disk too
  }
  Discard();  // a temporary still named is removed while the lock is held
  return e;
}

int AtomicFile::Exchange(int replacedFd, const struct stat* replacedStatus) {
  if (tempName_.empty() || exchanged_ || HeldFd() < 0) return EBADF;
  // The leftover of a kill after the exchange is known by the target's name its own carries.
  if (g_exchangeRefused || name_.size() > kWholeName) return EINVAL;
  struct stat mine {};
  if (int e = BeforeSwap(replacedFd, replacedStatus, &mine)) return e;
  // And the target's to the file meant: one another program renamed over it stays (nothing is done).
  if (replacedFd >= 0 || replacedStatus) {
    seen_.target = HolderOf(dirFd_, name_, replaced_);
    if (seen_.target != Holder::Meant) return ENOENT;
  }
  if (::renameat2(dirFd_, tempName_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) != 0)
    return errno == ENOSYS || errno == EOPNOTSUPP ? EINVAL : errno;
  exchanged_ = true;
  if (replacedFd < 0 && !replacedStatus) {
    // Without a word of it, the replaced file is who came under the temporary's name.
    (void)::fstatat(dirFd_, tempName_.c_str(), &replaced_, AT_SYMLINK_NOFOLLOW);
  } else {
    LookAtBoth(mine, replaced_);
    if (UndoneSwap(HeldFd(), mine, replacedFd, replaced_)) {
      // Another program had renamed its file over the target, or over the temporary's name, in the
      // instant before the swap: it is back where it put it, and nothing was done.
      exchanged_ = false;
      seen_.target = HolderOf(dirFd_, name_, replaced_);
      (void)TemporaryStillOurs(mine);
      return ENOENT;
    }
    if (!seen_.AsMeant()) {
      // The replacement, or the replaced file, is not where the swap put it: the names are not
      // swapped back (that would move what another program put there). The replaced file, where
      // it is still under the temporary's name, is left there for KeepReplacedAs.
      exchanged_ = false;
      replacedAt_ = std::move(tempName_);
      tempName_.clear();
    }
  }
  CallHook(AfterExchangeHook, dirFd_, tempName_);
  return 0;
}

int AtomicFile::BeforeSwap(int replacedFd, const struct stat* replacedStatus, struct stat* mine) {
  replacedFd_ = replacedFd;
  replaced_ = {};
  if (replacedStatus)
    replaced_ = *replacedStatus;
  else if (replacedFd >= 0 && ::fstat(replacedFd, &replaced_) != 0)
    return errno;
  CallHook(BeforeReplaceHook, dirFd_, tempName_);
  seen_ = {};
  if (int e = OwnStatus(mine)) return e;
  return TemporaryStillOurs(*mine);
}

int AtomicFile::TemporaryStillOurs(const struct stat& mine) {
  seen_.temporary = HolderOf(dirFd_, tempName_, mine);
  if (seen_.temporary == Holder::Meant) return 0;
  // Another program took the temporary's name from it, or moved it away (what it put there stays,
  // and the temporary is no longer this object's to remove): nothing is done.
  seen_.takenName = tempName_;
  tempName_.clear();
  return ENOENT;
}

// Right after the names were swapped (or swapped back), what each one holds, against the
// descriptors held: the target's name `atTarget`, the temporary's `atTemporary`. A program may have
// renamed a file over either name, or moved it away, in the instant before the swap or since: a
// name that holds another file is left as it is, and only a name seen to hold a file of ours is
// this object's from then on.
void AtomicFile::LookAtBoth(const struct stat& atTarget, const struct stat& atTemporary) {
  const std::string temporary = std::move(tempName_);
  tempName_.clear();
  seen_.temporary = HolderOf(dirFd_, temporary, atTemporary);
  seen_.target = HolderOf(dirFd_, name_, atTarget);
  if (seen_.temporary == Holder::Meant)
    tempName_ = temporary;
  else
    seen_.takenName = temporary;
}

int AtomicFile::ReplacedStatus(struct stat* st) const {
  if (!exchanged_ && !aside_) return EBADF;
  return ::fstatat(dirFd_, (exchanged_ ? tempName_ : replacedAt_).c_str(), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int AtomicFile::Keep() {
  if (!exchanged_ && !aside_) return EBADF;
  // Only the replaced file: another one put under its name meanwhile stays.
  int e = RemoveIfHolds(dirFd_, exchanged_ ? tempName_ : replacedAt_, replaced_);
  exchanged_ = aside_ = false;
  replacedAt_.clear();
  tempName_.clear();  // a name it could not remove stays, for RemoveLeftover: never the replacement's
  if (durable_) ::fsync(dirFd_);
  Discard();
  return e;
}

int AtomicFile::SwapBack() {
  if (aside_) return MoveBack();
  if (!exchanged_) return EBADF;
  exchanged_ = false;
  seen_ = {};
  // Until the names are swapped back and that is seen, the temporary's name is the replaced file's
  // (replacedAt_), and the replacement has none of this object's.
  replacedAt_ = std::move(tempName_);
  tempName_.clear();
  struct stat mine {
  }, there{};
  if (int e = OwnStatus(&mine)) return e;
  // The target's name must still lead to the replacement: a file another program renamed over it
  // stays where it is, and so does a name moved away (a new file may be on its way there).
  if (::fstatat(dirFd_, name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!SameFile(there, mine)) return EEXIST;
  // And the temporary's name to the replaced file, or nothing is moved.
  if (!Holds(dirFd_, replacedAt_, replaced_)) {
    replacedAt_.clear();
    return ESTALE;
  }
  // Swapped, then both names looked at (Seen): what another program put under either in the
  // instant before the swap, or since, stays where it now is; the replacement is this object's
  // again only where the temporary's name is seen to lead to it.
  if (::renameat2(dirFd_, replacedAt_.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) != 0)
    return errno == ENOENT ? ENOENT : errno;
  tempName_ = std::move(replacedAt_);
  replacedAt_.clear();
  LookAtBoth(replaced_, mine);
  if (durable_) ::fsync(dirFd_);
  if (UndoneSwap(replacedFd_, replaced_, HeldFd(), mine)) {
    // Another program had renamed its file over the target, or over the temporary's name, in the
    // instant before the swap back: it is back where it put it. The replacement under the target's
    // name (ESTALE), or the replaced file under the temporary's (EEXIST), as before the swap back.
    if (Holds(dirFd_, tempName_, replaced_)) {
      replacedAt_ = std::move(tempName_);
      tempName_.clear();
      return EEXIST;
    }
    seen_.temporary = Holder::Other;
    seen_.takenName = std::move(tempName_);
    tempName_.clear();
    return ESTALE;
  }
  return 0;
}

// After a swap whose look found another file under one name and the file meant under the other:
// where that other file's change time is the very one the swap gave the file meant beside it (the
// file of `targetFd` where the other file is under the temporary's name, of `temporaryFd` where it
// is under the target's), the swap itself moved it (another program had renamed it over the other
// name in the instant before; a file renamed over a name after the swap has a later one), and the
// swap is undone, once both names are seen to hold what the look found: each file goes back where
// it was. True when undone; tempName_ is then the temporary's name, whatever it holds.
bool AtomicFile::UndoneSwap(int targetFd, const struct stat& atTarget, int temporaryFd,
                            const struct stat& atTemporary) {
  const bool otherAtTemporary = seen_.target == Holder::Meant && seen_.temporary == Holder::Other;
  const bool otherAtTarget = seen_.target == Holder::Other && seen_.temporary == Holder::Meant;
  if (!otherAtTemporary && !otherAtTarget) return false;
  const std::string temporary = otherAtTemporary ? seen_.takenName : tempName_;
  const int fd = otherAtTemporary ? targetFd : temporaryFd;
  struct stat now {
  }, other{};
  if (fd < 0 || ::fstat(fd, &now) != 0 ||
      ::fstatat(dirFd_, (otherAtTemporary ? temporary : name_).c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  if (now.st_ctim.tv_sec != other.st_ctim.tv_sec || now.st_ctim.tv_nsec != other.st_ctim.tv_nsec) return false;
  if (!Holds(dirFd_, name_, otherAtTemporary ? atTarget : other) ||
      !Holds(dirFd_, temporary, otherAtTemporary ? other : atTemporary) ||
      ::renameat2(dirFd_, temporary.c_str(), dirFd_, name_.c_str(), RENAME_EXCHANGE) != 0)
    return false;
  tempName_ = temporary;
  seen_ = {};
  seen_.undone = true;
  return true;
}

int AtomicFile::ReplaceAside(int replacedFd, const struct stat* replacedStatus) {
  if (tempName_.empty() || exchanged_ || aside_ || HeldFd() < 0) return EBADF;
  struct stat mine {};
  if (int e = BeforeSwap(replacedFd, replacedStatus, &mine)) return e;
  // Aside under the characters of the temporary's inode, so that a later pass knows it for the
  // file its replacement replaced, and puts it back where a kill left the name free.
  std::string aside = TempName(name_, Drawn(mine.st_ino), kAsideSuffix);
  if (int e = MoveAside(dirFd_, name_, replaced_, &aside)) return e;
  // The target's name is free: the temporary takes it, never over a file put there meanwhile; a
  // second name through the descriptor, then the temporary's goes.
  int e = LinkOpenFile(HeldFd(), dirFd_, name_);
  if (e == 0) {
    (void)RemoveIfHolds(dirFd_, tempName_, mine);
  } else if (e != EEXIST) {
    e = Holds(dirFd_, tempName_, mine) ? RenameNoReplace(dirFd_, tempName_, name_) : ENOENT;
  }
  replacedAt_ = aside;
  if (e == 0) {
    tempName_.clear();
    aside_ = true;
    if (durable_) ::fsync(dirFd_);
    return 0;
  }
  // EEXIST: another program's file took the free name, and stays; the replaced file is left aside.
  // Otherwise it goes back under its name.
  if (e != EEXIST && RenameNoReplace(dirFd_, aside, name_) == 0) replacedAt_.clear();
  return e;
}

// After ReplaceAside: the replacement leaves the target's name for a hidden one of its own (once
// seen to be what had the name), and the replaced file comes back under it, never over a file put
// there meanwhile. As SwapBack.
int AtomicFile::MoveBack() {
  aside_ = false;
  seen_ = {};
  struct stat mine {};
  if (int e = OwnStatus(&mine)) return e;
  // The replaced file must still be aside, or nothing is moved.
  if (!Holds(dirFd_, replacedAt_, replaced_)) {
    replacedAt_.clear();
    return ESTALE;
  }
  // The replacement under its temporary's name again, which a later pass knows for its own.
  std::string moved = TempName(name_, Drawn(mine.st_ino));
  if (int e = MoveAside(dirFd_, name_, mine, &moved)) return e == ESTALE ? EEXIST : e;
  tempName_ = moved;  // the replacement's, for Discard or KeepAs
  int e = RenameNoReplace(dirFd_, replacedAt_, name_);
  if (e == 0) {
    // Looked at where it went: another program may have renamed a file over the hidden name since
    // the look, and that file then stays under the target's name (a rename cannot be undone safely).
    seen_.target = HolderOf(dirFd_, name_, replaced_);
    replacedAt_.clear();
  }
  if (durable_) ::fsync(dirFd_);
  return e;
}

int AtomicFile::KeepReplacedAs(const std::string& name) {
  if (replacedAt_.empty() || replacedFd_ < 0) return EBADF;
  if (int e = TakeName(replacedFd_, dirFd_, replacedAt_, replaced_, name)) return e;
  replacedAt_.clear();
  if (durable_) ::fsync(dirFd_);
  return 0;
}

int AtomicFile::PutBack() {
  const int e = SwapBack();
  Discard();  // removes the replacement, now under the temporary's name
  return e;
}

int AtomicFile::KeepAs(const std::string& name) {
  if (tempName_.empty() || exchanged_) return EBADF;
  struct stat mine {};
  if (int e = OwnStatus(&mine)) return e;
  if (int e = TakeName(HeldFd(), dirFd_, tempName_, mine, name)) return e;
  tempName_.clear();
  if (durable_) ::fsync(dirFd_);
  return 0;
}

std::string AtomicFile::Abandon() {
  if (exchanged_ || aside_) return "";
  std::string name = std::move(tempName_);
  tempName_.clear();
  return name;
}

int AtomicFile::Status(struct stat* st) const {
  const int fd = HeldFd();
  if (fd < 0) return EBADF;
  return ::fstat(fd, st) == 0 ? 0 : errno;
}

int AtomicFile::Commit(bool durable) {
  if (int e = Name(durable)) return e;
  return Replace();
}

void AtomicFile::Discard() {
  if (exchanged_ || aside_) {
    PutBack();
    return;
  }
  // The name goes before the descriptors: the lock guards the name to its end. Only while it leads
  // to the temporary: a file another program put under it stays.
  struct stat mine {};
  if (!tempName_.empty() && dirFd_ >= 0 && OwnStatus(&mine) == 0) (void)RemoveIfHolds(dirFd_, tempName_, mine);
  tempName_.clear();
  replacedAt_.clear();
  replacedFd_ = -1;
  aside_ = false;
  fd_.Reset();
  lockFd_.Reset();
  ownedDir_.Reset();
  dirFd_ = -1;
  modeApplied_ = false;
  madeWithMode_ = false;
  locked_ = false;
  durable_ = false;
  inode_ = 0;
}

namespace hooks {
void SetBeforeReplace(std::function<void(int dirFd, const std::string& tempName)> hook) {
  std::lock_guard lock(HookMutex());
  BeforeReplaceHook() = std::move(hook);
}
void SetAfterExchange(std::function<void(int dirFd, const std::string& tempName)> hook) {
  std::lock_guard lock(HookMutex());
  AfterExchangeHook() = std::move(hook);
}
void SetUnnamedRefused(bool refused) { g_unnamedRefused = refused; }
void SetExchangeRefused(bool refused) { g_exchangeRefused = refused; }
}  // namespace hooks

mode_t NewFileMode() { return 0666 & ~CreationMask(); }

}  // namespace zfiles
