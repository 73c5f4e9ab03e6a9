#include "FileRewrite.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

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
std::function<void(const std::string&)>& BeforeRenameHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

// Closes a descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
};

FileIdentity IdentityOf(const struct stat& st) {
  return {st.st_dev, st.st_ino, static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

FileStatus StatusOf(const struct stat& st) {
  return {IdentityOf(st),    st.st_mode,        st.st_uid, st.st_gid, static_cast<std::uint32_t>(st.st_nlink),
          st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// The status of an open file, which must be a regular file: 0, or the errno (and the reason).
int RegularStatus(int fd, struct stat* st, Reason* reason) {
  if (::fstat(fd, st) != 0) return errno;
  if (S_ISREG(st->st_mode)) return 0;
  *reason = Reason::NotRegularFile;
  return S_ISDIR(st->st_mode) ? EISDIR : EINVAL;
}

// The status a scan saw, in the form the rewrite reads it.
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

// The links a replaced file keeps while this process holds it open: none, except where the file
// system renames such a file aside instead of removing it (NFS, and FUSE's high-level library).
nlink_t LinksLeftAfterReplace(int fd, nlink_t before, nlink_t after) {
  struct statfs fs {};
  if (after == before && ::fstatfs(fd, &fs) == 0 && (fs.f_type == NFS_SUPER_MAGIC || fs.f_type == FUSE_SUPER_MAGIC))
    return before;
  return before - 1;
}

// Writes the converted output into the temporary file.
class FileSink : public OutputSink {
 public:
  FileSink(int fd, const std::string& original, std::uint64_t total, const FileConverter::Progress& progress)
      : fd_(fd), original_(original), total_(total), progress_(progress) {
    std::lock_guard lock(HookMutex());
    hook_ = FaultHook();
  }
  bool Put(const char* data, std::size_t size, std::size_t inputDone) override {
    while (size > 0) {
      if (hook_) {
        if (int e = hook_(original_, offset_)) {
          error_ = e;
          return false;
        }
      }
      ssize_t n = ::write(fd_, data, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        error_ = errno;
        return false;
      }
      if (n == 0) {
        error_ = EIO;
        return false;
      }
      data += n;
      size -= static_cast<std::size_t>(n);
      offset_ += static_cast<std::uint64_t>(n);
    }
    if (progress_) progress_(inputDone, total_);
    return true;
  }
  int Error() const { return error_ ? error_ : EIO; }

 private:
  int fd_;
  const std::string& original_;
  std::uint64_t total_;
  const FileConverter::Progress& progress_;
  std::function<int(const std::string&, std::uint64_t)> hook_;
  std::uint64_t offset_ = 0;
  int error_ = 0;
};

}  // namespace

FileConverter::FileConverter(bool durable)
    : durable_(durable), data_(new char[kPiece]), out_(new char[LineEndConverter::BufferSize(kOutput)]) {}

FileConverter::~FileConverter() {
  if (folder_.fd >= 0) ::close(folder_.fd);
  if (rootFd_ >= 0) ::close(rootFd_);
}

int FileConverter::SetRoot(const std::string& root) {
  if (folder_.fd >= 0) ::close(folder_.fd);
  folder_ = {};
  if (rootFd_ >= 0) ::close(rootFd_);
  rootFd_ = -1;
  rootPrefix_.clear();
  if (root.empty()) return 0;
  rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (rootFd_ < 0) return errno;
  rootPrefix_ = root;
  while (rootPrefix_.size() > 1 && rootPrefix_.back() == '/') rootPrefix_.pop_back();
  if (rootPrefix_ != "/") rootPrefix_ += '/';
  return 0;
}

int FileConverter::OpenFolderOf(const std::string& path, std::string* name, int* error, Reason* reason) {
  auto slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name->empty() || *name == "." || *name == "..") {
    *error = EISDIR;
    *reason = Reason::System;
    return -1;
  }
  if (folder_.fd >= 0 && folder == folder_.path) return folder_.fd;
  if (folder_.fd >= 0) ::close(folder_.fd);
  folder_ = {};
  int fd;
  if (rootFd_ >= 0) {
    if (folder.compare(0, rootPrefix_.size(), rootPrefix_) != 0) {
      *error = EXDEV;
      *reason = Reason::OutsideFolder;
      return -1;
    }
    std::string rel = folder.size() > rootPrefix_.size() ? folder.substr(rootPrefix_.size()) : "";
    while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);  // "root//sub/" is "root/sub/"
    fd = zfiles::OpenBeneath(rootFd_, rel, O_RDONLY | O_DIRECTORY | O_CLOEXEC, zfiles::Links::Refused);
    if (fd < 0) {
      *error = errno;
      *reason = (errno == EXDEV || errno == ELOOP || errno == ENOTDIR) ? Reason::OutsideFolder : Reason::System;
      return -1;
    }
  } else {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      *error = errno;
      *reason = Reason::System;
      return -1;
    }
  }
  folder_.fd = fd;
  folder_.path = folder;
  return fd;
}

int FileConverter::OpenFile(const std::string& path, struct stat* st, int* dirFd, std::string* name, int* error,
                            Reason* reason) {
  *reason = Reason::System;
  *dirFd = OpenFolderOf(path, name, error, reason);
  if (*dirFd < 0) return -1;
  {
    std::lock_guard lock(HookMutex());
    if (OpenFaultHook()) {
      if (int e = OpenFaultHook()(path)) {
        *error = e;
        return -1;
      }
    }
  }
  int fd = ::openat(*dirFd, name->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    if (errno == ELOOP) *reason = Reason::OutsideFolder;  // a symbolic link
    return -1;
  }
  if (st) {
    if ((*error = RegularStatus(fd, st, reason)) != 0) {
      ::close(fd);
      return -1;
    }
  }
  *reason = Reason::None;
  return fd;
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
  Fd fd(OpenFile(path, &st, &dirFd, &name, &r.error, &reason));
  if (fd.fd < 0) {
    r.reason = reason;
    return r;
  }
  r.size = static_cast<std::uint64_t>(st.st_size);
  r.status = StatusOf(st);
  LineEndScanner scan;
  for (std::uint64_t done = 0;;) {
    std::size_t n = 0;
    if (!ReadPiece(fd.fd, r.size > done ? r.size - done : 0, &n, &r.error)) return r;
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

FileOutcome FileConverter::Convert(const std::string& path, LineEnd target, const Progress& progress,
                                   const KnownFile* known) {
  bool again = false;
  FileOutcome r = ConvertOnce(path, target, progress, known, &again);
  // What the scan said of the file proved out of date: it is judged afresh, from what it is now.
  if (again) r = ConvertOnce(path, target, progress, nullptr, &again);
  return r;
}

FileOutcome FileConverter::ConvertOnce(const std::string& path, LineEnd target, const Progress& progress,
                                       const KnownFile* known, bool* again) {
  FileOutcome r;
  *again = false;
  struct stat st {};
  int dirFd = -1;
  std::string name;
  r.reason = Reason::System;
  // A file the scan listed is taken to be still what the scan saw, and its status is not looked
  // at now: it is checked once, right before the replacement, against the descriptor read. Until
  // the lease is had, which only a regular file gets, nothing but the open is done.
  bool trusted = known && known->info.NeedsChange(target);
  Fd in(OpenFile(path, trusted ? nullptr : &st, &dirFd, &name, &r.error, &r.reason));
  if (in.fd < 0) return r;
  r.reason = Reason::None;
  auto fail = [&](Reason reason, int error) {
    r.reason = reason;
    r.error = error;
    r.outcome = Outcome::Failed;
    return r;
  };
  // Before the first byte is read: from here to the rename, no other program writes the file
  // unseen.
  int leaseError = 0;
  bool owned = false;
  const Lease lease = TakeLease(in.fd, &leaseOwner_, &owned, &leaseError);
  if (lease == Lease::InUse) return fail(Reason::InUse, EAGAIN);
  if (leaseError != 0) return fail(Reason::System, leaseError);
  const bool leased = lease == Lease::Held;
  if (trusted && leased) {
    st = StatOf(known->status);
  } else if (trusted) {
    trusted = false;
    if (int e = RegularStatus(in.fd, &st, &r.reason)) return fail(r.reason, e);
  }
  // A look at the descriptor's status, which must be what the scan saw when that was taken on
  // trust: *again otherwise.
  auto stillAsKnown = [&](struct stat* now) {
    if (::fstat(in.fd, now) != 0) return false;
    if (StatusOf(*now) == StatusOf(st)) return true;
    *again = trusted;
    return false;
  };
  // Before a failure that comes of the status is reported (a read-only file, an owner or bits that
  // cannot be kept): true when the status was taken on trust and is no longer the file's.
  auto changedSinceListed = [&] {
    struct stat now {};
    return trusted && !stillAsKnown(&now) && *again;
  };

  const FileIdentity read = IdentityOf(st);
  LineEndScanner scan;
  std::size_t n = 0;
  std::uint64_t done = 0;  // bytes read so far
  bool whole = false;      // the whole file is read
  Reason readFailure = Reason::System;
  auto readPiece = [&] {
    // A writer that opens the file meanwhile waits for the lease: it is let go at once.
    if (leased && done > 0 && Broken(in.fd)) {
      readFailure = Reason::InUse;
      r.error = EAGAIN;
      return false;
    }
    if (!ReadPiece(in.fd, read.size > done ? read.size - done : 0, &n, &r.error)) return false;
    done += n;
    whole = n < kPiece || done == read.size;
    return true;
  };
  if (!readPiece()) return fail(readFailure, r.error);
  // Still the file the scan read: it is text and needs the change, so the conversion starts at
  // once and its own pass over the bytes is the detection. Only the byte-order mark, which that
  // pass does not look at, is tested here.
  const bool fresh = !known || known->status.identity != read || !known->info.NeedsChange(target);
  if (fresh)
    scan.Feed(std::string_view(data_.get(), n));
  else if (StartsWithWideBom(std::string_view(data_.get(), std::min<std::size_t>(n, 4))))
    scan.Feed(std::string_view(data_.get(), std::min<std::size_t>(n, 4)));
  auto settle = [&](Outcome ifChange) {
    r.formatBefore = scan.Info().Format();
    r.outcome = !scan.Info().isText               ? Outcome::NotText
                : scan.Info().NeedsChange(target) ? ifChange
                                                  : Outcome::Unchanged;
    return r;
  };
  if (fresh && !whole && scan.Info().isText && !scan.Info().NeedsChange(target)) {
    // Nothing in the first piece needs a change: look further before writing anything, so that a
    // file needing none (a long text without any line end) is never copied, nor reported failed
    // for want of room for a copy. Once a change shows, the conversion starts from the beginning.
    while (!whole && scan.Info().isText && !scan.Info().NeedsChange(target)) {
      if (!readPiece()) return fail(readFailure, r.error);
      scan.Feed(std::string_view(data_.get(), n));
    }
    if (scan.Info().NeedsChange(target)) {
      if (::lseek(in.fd, 0, SEEK_SET) != 0) return fail(Reason::System, errno);
      done = 0;
      if (!readPiece()) return fail(readFailure, r.error);
      scan = LineEndScanner();
      scan.Feed(std::string_view(data_.get(), n));
    }
  }
  if (!scan.Info().isText || (fresh && whole && !scan.Info().NeedsChange(target))) return settle(Outcome::Unchanged);

  // Files that must stay as they are, even for a user allowed to replace them, each named for what
  // it is: one marked read-only, one marked immutable or append-only (which no rename may replace),
  // one with other hard links (a rewrite would split it from them), and every file of a folder
  // marked immutable or append-only (where a temporary, once named, could never be removed).
  // Nothing is made for them.
  int flags = 0;
  if (int e = InodeFlags(in.fd, &flags)) return fail(Reason::System, e);
  if (!folder_.factsKnown) {
    folder_.facts = zfiles::FolderFacts::Of(dirFd);
    folder_.factsKnown = true;
  }
  const Reason refuse = (st.st_mode & 0222) == 0    ? Reason::ReadOnly
                        : (flags & FS_IMMUTABLE_FL) ? Reason::Immutable
                        : (flags & FS_APPEND_FL)    ? Reason::AppendOnly
                        : st.st_nlink > 1           ? Reason::HardLinks
                        : folder_.facts.immutable   ? Reason::FolderImmutable
                        : folder_.facts.appendOnly  ? Reason::FolderAppendOnly
                                                    : Reason::None;
  if (refuse != Reason::None) {
    if (!fresh) scan.Feed(std::string_view(data_.get(), n));
    while (!whole && !scan.Settled()) {
      if (!readPiece()) return fail(readFailure, r.error);
      scan.Feed(std::string_view(data_.get(), n));
    }
    settle(Outcome::Failed);
    if (r.outcome == Outcome::Failed) {
      if (changedSinceListed()) return r;
      r.reason = refuse;
      r.error = refuse == Reason::ReadOnly ? EACCES : refuse == Reason::HardLinks ? 0 : EPERM;
    }
    return r;
  }

  zfiles::AtomicFile out;
  // A folder this user may not write in takes no new file: the file is named for that, not for a
  // permission of its own.
  auto inFolder = [](int e) { return e == EACCES ? Reason::FolderNotWritable : Reason::System; };
  if (int e = out.Open(dirFd, name, st.st_mode & 07777, &folder_.facts)) return fail(inFolder(e), e);
  if (!folder_.learnt) {
    if (int e = LearnNewFiles(out.Fd())) return fail(Reason::System, e);
  }
  // The owner and group must be kept (a new file belongs to this user, and to this user's group or,
  // in a set-group-ID folder, the folder's): when they cannot be, the file is left alone. Done
  // before the data, so that a file that cannot be kept costs no copy.
  // (A change of owner clears the set-ID bits and file capabilities: the bits come afterwards, and
  // the attributes are copied again after a late one.)
  if (folder_.newUid != st.st_uid || folder_.newGid != st.st_gid) {
    if (::fchown(out.Fd(), st.st_uid, st.st_gid) != 0) {
      const int e = errno;
      return changedSinceListed() ? r : fail(Reason::OwnerNotKept, e);
    }
  }
  if (int e = KeepFlags(out.Fd(), folder_.newFlags, flags)) return fail(Reason::FlagsNotKept, e);
  FileSink sink(out.Fd(), path, static_cast<std::uint64_t>(st.st_size), progress);
  LineEndConverter convert(target, sink, out_.get(), kOutput);
  // Every piece is classified by the conversion itself, in the same pass over each byte.
  for (;;) {
    if (!convert.Feed(std::string_view(data_.get(), n))) return fail(Reason::System, sink.Error());
    if (whole || convert.SawNul()) break;
    if (!readPiece()) return fail(readFailure, r.error);
  }
  LineEndInfo seen = scan.Info();
  seen.hasCr |= convert.SawCr();
  seen.hasLf |= convert.SawLf();
  seen.isText = seen.isText && !convert.SawNul();
  r.formatBefore = seen.Format();
  // The file may have changed since it was listed: only a real change replaces it.
  if (!seen.isText) {
    r.outcome = Outcome::NotText;
    return r;
  }
  if (!seen.NeedsChange(target)) {
    r.outcome = Outcome::Unchanged;
    return r;
  }
  if (!convert.Finish()) return fail(Reason::System, sink.Error());
  // After the data: a write by this process would drop file capabilities again.
  if (int e = CopyAttributes(in.fd, out.Fd(), folder_.newAttributes)) return fail(Reason::AttributesNotKept, e);
  {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(HookMutex());
      hook = BeforeRenameHook();
    }
    if (hook) hook(path);
  }
  // The bits, read back with the owner: the system may drop a bit without an error (set-group-ID
  // for a user outside the file's group), and a folder may give a new file another group than the
  // first one made there (its group changed meanwhile).
  struct stat made {};
  auto keptNot = [&](Reason reason, int error) { return changedSinceListed() ? r : fail(reason, error); };
  if (int e = out.ApplyMode(&made)) return keptNot(Reason::ModeNotKept, e);
  if (made.st_uid != st.st_uid || made.st_gid != st.st_gid) {
    if (::fchown(out.Fd(), st.st_uid, st.st_gid) != 0) return keptNot(Reason::OwnerNotKept, errno);
    if (int e = CopyAttributes(in.fd, out.Fd(), true)) return fail(Reason::AttributesNotKept, e);
    if (int e = out.ApplyMode(&made)) return keptNot(Reason::ModeNotKept, e);
    if (made.st_uid != st.st_uid || made.st_gid != st.st_gid) return keptNot(Reason::OwnerNotKept, EPERM);
  }
  if ((made.st_mode & 07777) != (st.st_mode & 07777)) return keptNot(Reason::ModeNotKept, EPERM);
  if (int e = out.Name(durable_)) return fail(inFolder(e), e);
  // The file read must be unchanged since its status was had: otherwise another program's newer
  // contents, or a change of its permissions, links, attributes or flags, would be lost. One look at
  // the descriptor answers: the same file written to, even with its modification time put back,
  // chmod'ed, chown'ed, linked, renamed or replaced by a rename over it has another change time,
  // which no user can set (or, replaced, no link). That its name still leads to it is seen once the
  // names are swapped, in the file swapped out. A status taken on trust that no longer holds starts
  // the conversion again.
  struct stat there {};
  if (!stillAsKnown(&there)) return *again ? r : fail(Reason::Changed, 0);
  // The new file takes the name and the original the temporary's, in one step; the original, still
  // whole and named, is looked at once more before it goes, and put back at the least change: a
  // program that replaced it by another file meanwhile (an editor saving, a log rotated), changed
  // its permissions or links, or began to open it for writing (its open, held by the lease, then
  // goes to the original under its own name again) loses nothing. The lease is asked for again
  // last, right before the original goes.
  const int swapped = out.Exchange();
  if (swapped == 0) {
    struct stat replaced {};
    if (out.ReplacedStatus(&replaced) != 0 || replaced.st_dev != there.st_dev || replaced.st_ino != there.st_ino ||
        IdentityOf(replaced) != read || replaced.st_mode != there.st_mode || replaced.st_uid != there.st_uid ||
        replaced.st_gid != there.st_gid || replaced.st_nlink != there.st_nlink)
      return fail(out.PutBack() == 0 ? Reason::Changed : Reason::ChangedWhileReplaced, 0);
    if (leased && !StillAlone(in.fd, owned))
      return out.PutBack() == 0 ? fail(Reason::InUse, EAGAIN) : fail(Reason::InUseWhileReplaced, 0);
    // A name it could not remove stays for the next scan, which knows it for the converter's.
    (void)out.Keep();
    r.outcome = Outcome::Converted;
    return r;
  }
  // Gone meanwhile: nothing is made in its place.
  if (swapped == ENOENT) return fail(Reason::Changed, 0);
  if (swapped != EINVAL) return fail(inFolder(swapped), swapped);

  // Where names cannot be swapped, a rename over the original: its name must still lead to it; the
  // lease is asked for again right before the rename, and the original's descriptor looked at
  // after it.
  struct stat named {};
  if (::fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != there.st_dev ||
      named.st_ino != there.st_ino)
    return fail(Reason::Changed, 0);
  if (leased && !StillAlone(in.fd, owned)) return fail(Reason::InUse, EAGAIN);
  // A folder put in the file's place meanwhile refuses the rename: the file changed.
  if (int e = out.Replace()) return fail(e == EISDIR ? Reason::Changed : inFolder(e), e);
  // Between that look-up and the rename a write may still have landed in the original, which the
  // rename has taken off its name: the original's descriptor tells. Its change time is no help here
  // (the rename sets it), but a write changes its size or modification time, and the rename took
  // its only link. A program that opened it for writing in the instant of the rename broke the
  // lease: it writes to the old file, which no name leads to any more.
  if (leased && !StillAlone(in.fd, owned)) return fail(Reason::InUseWhileReplaced, 0);
  struct stat gone {};
  if (::fstat(in.fd, &gone) != 0 || gone.st_size != there.st_size || gone.st_mtim.tv_sec != there.st_mtim.tv_sec ||
      gone.st_mtim.tv_nsec != there.st_mtim.tv_nsec || gone.st_mode != there.st_mode || gone.st_uid != there.st_uid ||
      gone.st_gid != there.st_gid || gone.st_nlink != LinksLeftAfterReplace(in.fd, there.st_nlink, gone.st_nlink))
    return fail(Reason::ChangedWhileReplaced, 0);
  r.outcome = Outcome::Converted;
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
  BeforeRenameHook() = std::move(hook);
}
}  // namespace hooks

}  // namespace zelmar::converter
