#include "Conversion.h"

#include <fcntl.h>
#include <linux/fs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "KeptMetadata.h"

namespace zelmar::converter {

namespace {

// What a converted copy kept beside its file, and an original kept beside the file another program
// put under its name, are called: NAME and this.
constexpr std::string_view kCopySuffix = ".converted";
constexpr std::string_view kOriginalSuffix = ".original";

// A folder this user may not write in takes no new file: the file is named for that, not for a
// permission of its own.
Reason InFolder(int error) { return error == EACCES ? Reason::FolderNotWritable : Reason::System; }

// Writes the converted output into the temporary file.
class FileSink : public OutputSink {
 public:
  FileSink(int fd, const std::string& original, std::uint64_t total, const FileConverter::Progress& progress)
      : fd_(fd), original_(original), total_(total), progress_(progress), hook_(WriteFaultHook()) {}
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

Conversion::Conversion(FileConverter& files, const std::string& path, LineEnd target,
                       const FileConverter::Progress& progress, const KnownFile* known, bool* again)
    : files_(files), path_(path), target_(target), progress_(progress), known_(known), again_(again) {
  *again_ = false;
}

FileOutcome Conversion::Run() {
  if (!ReadAndLease() || !NeedsWriting() || !MayBeReplaced() || !WriteTemporary() || !Check()) return r_;
  if (!Swap() && !ReplaceAside()) return r_;
  if (!out_.Seen().AsMeant()) return NamesMoved();
  return CheckAgain() ? RemoveOriginal() : PutBack();
}

void Conversion::After(Step step) const {
  if (auto hook = AfterStepHook()) hook(step, path_);
}

bool Conversion::Fail(Reason reason, int error) {
  r_.reason = reason;
  r_.error = error;
  r_.outcome = Outcome::Failed;
  return false;
}

FileOutcome Conversion::Failed(Reason reason, int error) {
  Fail(reason, error);
  return r_;
}

FileOutcome Conversion::KeptAs(Reason reason, int error, const std::string& name) {
  Fail(reason, error);
  r_.keptAs = path_.substr(0, path_.size() - name_.size()) + name;
  return r_;
}

FileOutcome Conversion::TemporaryElsewhere() {
  const auto& seen = out_.Seen();
  return KeptAs(seen.temporary == zfiles::AtomicFile::Holder::Other ? Reason::TemporaryTaken : Reason::TemporaryMoved,
                0, seen.takenName);
}

void Conversion::Settle(Outcome ifChange) {
  r_.formatBefore = scan_.Info().Format();
  r_.outcome = !scan_.Info().isText                ? Outcome::NotText
               : scan_.Info().NeedsChange(target_) ? ifChange
                                                   : Outcome::Unchanged;
}

std::string_view Conversion::Piece() const { return std::string_view(files_.data_.get(), n_); }

bool Conversion::ReadNext() {
  // A writer that opens the file meanwhile waits for the lease: it is let go at once.
  if (leased_ && done_ > 0 && Broken(in_.Get())) {
    readFailure_ = Reason::InUse;
    r_.error = EAGAIN;
    return false;
  }
  if (!files_.ReadPiece(in_.Get(), read_.size > done_ ? read_.size - done_ : 0, &n_, &r_.error)) return false;
  done_ += n_;
  whole_ = n_ < FileConverter::kPiece || done_ == read_.size;
  return true;
}

bool Conversion::StillAsKnown(struct stat* now) {
  if (::fstat(in_.Get(), now) != 0) return false;
  if (StatusOf(*now) == StatusOf(st_)) return true;
  *again_ = trusted_;
  return false;
}

bool Conversion::FailFromStatus(Reason reason, int error) {
  struct stat now {};
  if (trusted_ && !StillAsKnown(&now) && *again_) return false;
  return Fail(reason, error);
}

// A file the scan listed is taken to be still what the scan saw, and its status is not looked at
// now: it is checked once, right before the replacement, against the descriptor read. Until the
// lease is had, which only a regular file gets, nothing but the open is done. The lease comes
// before the first byte is read: from here to the replacement, no other program writes the file
// unseen (where a lease can be had at all).
bool Conversion::ReadAndLease() {
  trusted_ = known_ && known_->info.NeedsChange(target_);
  r_.reason = Reason::System;
  in_.Reset(files_.OpenFile(path_, trusted_ ? nullptr : &st_, &dirFd_, &name_, &r_.error, &r_.reason));
  if (!in_) return false;
  r_.reason = Reason::None;
  int leaseError = 0;
  lease_ = TakeLease(in_.Get(), &files_.leaseOwner_, &owned_, &leaseError);
  if (lease_ == Lease::InUse) return Fail(Reason::InUse, EAGAIN);
  if (leaseError != 0) return Fail(Reason::System, leaseError);
  leased_ = lease_ == Lease::Held;
  r_.guard = !leased_ ? Guard::NoLease : files_.LeaseSeesAll() ? Guard::Lease : Guard::BlindLease;
  if (trusted_ && leased_) {
    st_ = StatOf(known_->status);
  } else if (trusted_) {
    trusted_ = false;
    if (int e = RegularStatus(in_.Get(), &st_, &r_.reason)) return Fail(r_.reason, e);
  }
  read_ = IdentityOf(st_);
  if (!ReadNext()) return Fail(readFailure_, r_.error);
  // Still the file the scan read: it is text and needs the change, so the conversion starts at
  // once and its own pass over the bytes is the detection. Only the byte-order mark, which that
  // pass does not look at, is tested here.
  fresh_ = !known_ || known_->status.identity != read_ || !known_->info.NeedsChange(target_);
  if (fresh_)
    scan_.Feed(Piece());
  else if (StartsWithWideBom(Piece().substr(0, 4)))
    scan_.Feed(Piece().substr(0, 4));
  After(Step::ReadAndLease);
  return true;
}

bool Conversion::NeedsWriting() {
  if (fresh_ && !whole_ && scan_.Info().isText && !scan_.Info().NeedsChange(target_)) {
    // Nothing in the first piece needs a change: look further before writing anything, so that a
    // file needing none (a long text without any line end) is never copied, nor reported failed
    // for want of room for a copy. Once a change shows, the conversion starts from the beginning.
    while (!whole_ && scan_.Info().isText && !scan_.Info().NeedsChange(target_)) {
      if (!ReadNext()) return Fail(readFailure_, r_.error);
      scan_.Feed(Piece());
    }
    if (scan_.Info().NeedsChange(target_)) {
      if (::lseek(in_.Get(), 0, SEEK_SET) != 0) return Fail(Reason::System, errno);
      done_ = 0;
      if (!ReadNext()) return Fail(readFailure_, r_.error);
      scan_ = LineEndScanner();
      scan_.Feed(Piece());
    }
  }
  if (scan_.Info().isText && (!fresh_ || !whole_ || scan_.Info().NeedsChange(target_))) return true;
  Settle(Outcome::Unchanged);
  return false;
}

// Files that must stay as they are, even for a user allowed to replace them, each named for what it
// is: one marked read-only, one marked immutable or append-only (which no rename may replace), one
// with other hard links (a rewrite would split it from them), and every file of a folder marked
// immutable or append-only (where a temporary, once named, could never be removed). Nothing is made
// for them.
bool Conversion::MayBeReplaced() {
  if (int e = InodeFlags(in_.Get(), &flags_)) return Fail(Reason::System, e);
  auto& folder = files_.folder_;
  if (!folder.factsKnown) {
    folder.facts = zfiles::FolderFacts::Of(dirFd_);
    folder.factsKnown = true;
  }
  const Reason refuse = (st_.st_mode & 0222) == 0    ? Reason::ReadOnly
                        : (flags_ & FS_IMMUTABLE_FL) ? Reason::Immutable
                        : (flags_ & FS_APPEND_FL)    ? Reason::AppendOnly
                        : st_.st_nlink > 1           ? Reason::HardLinks
                        : folder.facts.immutable     ? Reason::FolderImmutable
                        : folder.facts.appendOnly    ? Reason::FolderAppendOnly
                                                     : Reason::None;
  if (refuse == Reason::None) return true;
  // What the file is still counts: one that needs no change is not reported as refused.
  if (!fresh_) scan_.Feed(Piece());
  while (!whole_ && !scan_.Settled()) {
    if (!ReadNext()) return Fail(readFailure_, r_.error);
    scan_.Feed(Piece());
  }
  Settle(Outcome::Failed);
  if (r_.outcome == Outcome::Failed)
    FailFromStatus(refuse, refuse == Reason::ReadOnly ? EACCES : refuse == Reason::HardLinks ? 0 : EPERM);
  return false;
}

// The owner and group must be kept (a new file belongs to this user, and to this user's group or,
// in a set-group-ID folder, the folder's): when they cannot be, the file is left alone. Done
// before the data, so that a file that cannot be kept costs no copy. (A change of owner clears the
// set-ID bits and file capabilities: the bits come afterwards, and the attributes are copied again
// after a late one.)
bool Conversion::WriteTemporary() {
  auto& folder = files_.folder_;
  if (int e = out_.Open(dirFd_, name_, st_.st_mode & 07777, &folder.facts)) return Fail(InFolder(e), e);
  if (!folder.learnt) {
    if (int e = files_.LearnNewFiles(out_.Fd())) return Fail(Reason::System, e);
  }
  if (folder.newUid != st_.st_uid || folder.newGid != st_.st_gid) {
    if (::fchown(out_.Fd(), st_.st_uid, st_.st_gid) != 0) return FailFromStatus(Reason::OwnerNotKept, errno);
  }
  if (int e = KeepFlags(out_.Fd(), folder.newFlags, flags_)) return Fail(Reason::FlagsNotKept, e);
  if (!WriteConverted() || !KeepOwnerAndBits()) return false;
  if (int e = out_.Name(files_.durable_)) return Fail(InFolder(e), e);
  After(Step::WriteTemporary);
  return true;
}

// Every piece is classified by the conversion itself, in the same pass over each byte; the file
// may have changed since it was listed: only a real change replaces it.
bool Conversion::WriteConverted() {
  FileSink sink(out_.Fd(), path_, static_cast<std::uint64_t>(st_.st_size), progress_);
  LineEndConverter convert(target_, sink, files_.out_.get(), FileConverter::kOutput);
  for (;;) {
    if (!convert.Feed(Piece())) return Fail(Reason::System, sink.Error());
    if (whole_ || convert.SawNul()) break;
    if (!ReadNext()) return Fail(readFailure_, r_.error);
  }
  LineEndInfo seen = scan_.Info();
  seen.hasCr |= convert.SawCr();
  seen.hasLf |= convert.SawLf();
  seen.isText = seen.isText && !convert.SawNul();
  r_.formatBefore = seen.Format();
  if (!seen.isText || !seen.NeedsChange(target_)) {
    r_.outcome = seen.isText ? Outcome::Unchanged : Outcome::NotText;
    return false;
  }
  if (!convert.Finish()) return Fail(Reason::System, sink.Error());
  // After the data: a write by this process would drop file capabilities again.
  if (int e = CopyAttributes(in_.Get(), out_.Fd(), files_.folder_.newAttributes))
    return Fail(Reason::AttributesNotKept, e);
  if (auto hook = BeforeRenameHook()) hook(path_);
  return true;
}

// The bits, read back with the owner: the system may drop a bit without an error (set-group-ID for
// a user outside the file's group), and a folder may give a new file another group than the first
// one made there (its group changed meanwhile).
bool Conversion::KeepOwnerAndBits() {
  if (int e = out_.ApplyMode(&made_)) return FailFromStatus(Reason::ModeNotKept, e);
  if (made_.st_uid != st_.st_uid || made_.st_gid != st_.st_gid) {
    if (::fchown(out_.Fd(), st_.st_uid, st_.st_gid) != 0) return FailFromStatus(Reason::OwnerNotKept, errno);
    if (int e = CopyAttributes(in_.Get(), out_.Fd(), true)) return Fail(Reason::AttributesNotKept, e);
    if (int e = out_.ApplyMode(&made_)) return FailFromStatus(Reason::ModeNotKept, e);
    if (made_.st_uid != st_.st_uid || made_.st_gid != st_.st_gid) return FailFromStatus(Reason::OwnerNotKept, EPERM);
  }
  if ((made_.st_mode & 07777) != (st_.st_mode & 07777)) return FailFromStatus(Reason::ModeNotKept, EPERM);
  return true;
}

// The file read must be unchanged since its status was had: otherwise another program's newer
// contents, or a change of its permissions, links, attributes or flags, would be lost. One look at
// the descriptor answers: the same file written to, even with its modification time put back,
// chmod'ed, chown'ed, linked, renamed or replaced by a rename over it has another change time, which
// no user can set (or, replaced, no link). That its name still leads to it is seen once the names
// are swapped, in the file swapped out. A status taken on trust that no longer holds starts the
// conversion again.
bool Conversion::Check() {
  if (!StillAsKnown(&there_)) return *again_ ? false : Fail(Reason::Changed, 0);
  After(Step::Check);
  return true;
}

// The new file takes the name and the original the temporary's, in one step, so that the original,
// still whole and named, can be looked at once more before it goes. The copy is first given a
// write lease, which a program that opens it by its name after the swap breaks (and waits in its
// open until the converter lets go): a put-back then knows whether one did.
bool Conversion::Swap() {
  if (leased_ && out_.Fd() >= 0) {
    int error = 0;
    copyLeased_ = TakeLease(out_.Fd(), &files_.leaseOwner_, &copyOwned_, &error, LeaseKind::Write) == Lease::Held;
  }
  swapped_ = out_.Exchange(in_.Get(), &there_);
  if (swapped_ != 0) return false;
  After(Step::Swap);
  return true;
}

// The original, now under the temporary's name, must be the file read and unchanged (a program
// that replaced it by another file meanwhile, an editor saving or a log rotated, or changed its
// permissions or links), and no program may have begun to open it for writing: the lease is asked
// for again last.
bool Conversion::CheckAgain() {
  struct stat replaced {};
  bool same = out_.ReplacedStatus(&replaced) == 0 && replaced.st_dev == there_.st_dev &&
              replaced.st_ino == there_.st_ino && IdentityOf(replaced) == read_ && replaced.st_mode == there_.st_mode &&
              replaced.st_uid == there_.st_uid && replaced.st_gid == there_.st_gid &&
              replaced.st_nlink == there_.st_nlink;
  if (same && leased_ && !StillAlone(in_.Get(), owned_)) {
    same = false;
    putBackReason_ = Reason::InUse;
  }
  After(Step::CheckAgain);
  return same;
}

FileOutcome Conversion::RemoveOriginal() {
  // Only while the temporary's name still leads to the original (another file there stays); a name
  // it could not remove stays for the next scan, which knows it for the converter's.
  (void)out_.Keep();
  r_.outcome = Outcome::Converted;
  return r_;
}

bool Conversion::CopyReached() {
  if (copyLeased_ && WriterCame(out_.Fd())) return true;
  // Without a lease on it, what a program wrote shows in its size or modification time.
  struct stat now {};
  return out_.Status(&now) != 0 || now.st_size != made_.st_size || now.st_mtim.tv_sec != made_.st_mtim.tv_sec ||
         now.st_mtim.tv_nsec != made_.st_mtim.tv_nsec;
}

// The original goes back under its name, and the converted copy goes, unless a program reached it
// by its name while it had it (the copy's lease holds such a program in its open until the
// converter lets go): then the copy stays beside the original under a name of its own, with what
// that program wrote, and the run names it. Whether one did is asked once the names are swapped
// back, when no program can find the copy by that name any more. The copy gets its own name
// before the swap back: a program held in its open goes on to the copy whatever ends this process,
// and with two names the copy is never taken for a leftover by a later run (under the temporary's
// name alone, it would be).
FileOutcome Conversion::PutBack() {
  std::string kept = NameCopy(kCopySuffix, [this](const std::string& name) { return out_.LinkAs(name); });
  const int back = out_.SwapBack();
  After(Step::PutBack);
  // Where the file's name does not lead to the original once it is put back (another program
  // renamed a file over the name, or over the temporary's, in the instant of the swap back), the
  // converted copy may hold the only copy of its contents: it stays too.
  const bool originalBack = back != 0 || out_.Seen().target == zfiles::AtomicFile::Holder::Meant;
  const bool reached = CopyReached() || !originalBack;
  if (back != 0) {
    // A copy a program wrote to keeps the name it was given where it has no other (another
    // program's file took the file's name from it); one another program moved along is that
    // program's. The copy's own name goes only while it leads to the copy.
    struct stat copy {};
    const bool alone = out_.Status(&copy) == 0 && copy.st_nlink == 1;
    if (!(reached && alone) && !kept.empty()) (void)out_.Unlink(kept);
    return NameTaken(back);
  }
  if (!reached && !kept.empty()) (void)out_.Unlink(kept);
  if (!reached) {
    out_.Discard();
    // What another program put under the temporary's name meanwhile stays there, and is named.
    if (!out_.Seen().takenName.empty()) return TemporaryElsewhere();
    return putBackReason_ == Reason::InUse ? Failed(Reason::InUse, EAGAIN) : Failed(Reason::Changed, 0);
  }
  // Where it could have no second name (a file system without hard links), it is renamed now; where
  // no name can be had at all, it stays under the temporary's.
  if (kept.empty()) kept = NameCopy(kCopySuffix, [this](const std::string& name) { return out_.KeepAs(name); });
  if (kept.empty()) kept = out_.Abandon();
  out_.Discard();  // the temporary's name, where the copy has its own
  return KeptAs(originalBack ? Reason::CopyKept : Reason::ReplacedCopyKept, 0, kept);
}

// Right after the swap, a name did not hold what the swap put there: another program renamed a
// file over the file's name or the temporary's, or moved one away, in the instant before the swap
// or since. Nothing is swapped back: what that program put under a name stays there. Where the
// original is still under the temporary's name, it is kept beside under a name of its own; where
// another file took the temporary's name, the converted copy, which may now hold the only copy of
// the file's contents, stays where it is (under the file's name, where it got there).
FileOutcome Conversion::NamesMoved() {
  const auto& seen = out_.Seen();
  using Holder = zfiles::AtomicFile::Holder;
  if (seen.temporary == Holder::Meant) return NameTaken(seen.target == Holder::Nothing ? ENOENT : EEXIST);
  const std::string taken = seen.takenName;
  out_.Discard();
  return KeptAs(seen.temporary == Holder::Nothing ? Reason::TemporaryMoved
                : seen.target == Holder::Meant    ? Reason::TemporaryReplaced
                                                  : Reason::TemporaryTaken,
                0, taken);
}

// The file's name no longer leads to the converted copy when it is to be put back: another program
// renamed a file over it (an editor's save, a rotated log's new file), or moved it away (the copy
// went with it). What that program put there, or took away, stays as it is: the original is never
// put in its place. The original, which may hold what a program held in its open by the lease
// wrote meanwhile, is kept beside under a name of its own ("NAME.original"), and the run names it.
// ESTALE: the original was taken from the temporary's name (by another program) before the swap
// back, which was not done: the copy keeps the file's name.
FileOutcome Conversion::NameTaken(int back) {
  if (back == ESTALE) {
    // The copy keeps the file's name; what another program put under the temporary's stays there.
    const std::string taken = out_.Seen().takenName;
    out_.Discard();
    if (taken.empty()) return Failed(Reason::ChangedWhileReplaced, 0);
    return KeptAs(Reason::TemporaryReplaced, 0, taken);
  }
  std::string kept = NameCopy(kOriginalSuffix, [this](const std::string& name) { return out_.KeepReplacedAs(name); });
  // Where it can have no name of its own, it stays under the temporary's, which the run names.
  if (kept.empty()) kept = out_.ReplacedName();
  out_.Discard();
  const Reason reason = back == ENOENT ? Reason::MovedMeanwhile : Reason::ReplacedMeanwhile;
  return kept.empty() ? Failed(reason, back) : KeptAs(reason, back, kept);
}

// Before the swap: the file is gone (nothing is made in its place), or another program took the
// temporary's name, or moved the temporary away: what is there now stays, and is named.
bool Conversion::TemporaryLost() {
  const auto& seen = out_.Seen();
  struct stat original {};
  if (seen.undone && ::fstat(in_.Get(), &original) == 0 && original.st_nlink == 0) {
    // A swap undone: the file another program renamed over the name is back there. The original
    // has no name left, and the converted copy may hold the only copy of its contents (where file
    // times are too coarse to tell when that file came): it is kept beside.
    const std::string kept = NameCopy(kCopySuffix, [this](const std::string& name) { return out_.KeepAs(name); });
    if (!kept.empty()) {
      KeptAs(Reason::ReplacedCopyKept, 0, kept);
      return false;
    }
  }
  if (seen.takenName.empty()) return Fail(Reason::Changed, 0);
  TemporaryElsewhere();
  return false;
}

// Gives a file of this conversion the name "NAME" + `suffix` (or that and "-2", ...) with `give`,
// never in the place of another file: the name given, or "" when none could be.
std::string Conversion::NameCopy(std::string_view suffix, const std::function<int(const std::string&)>& give) const {
  const std::size_t longest = NAME_MAX - suffix.size() - 4;  // room for "-NNN"
  const std::string base = name_.substr(0, std::min(name_.size(), longest)) + std::string(suffix);
  std::string name = base;
  int e = give(name);
  for (int n = 2; e == EEXIST && n < 1000; ++n) e = give(name = base + "-" + std::to_string(n));
  return e == 0 ? name : "";
}

// Where names cannot be swapped: the original's name is renamed aside and what it held looked at
// there, and only when it is the file read does the copy take the free name, never over a file put
// there meanwhile (zfiles::AtomicFile::ReplaceAside); from there on, as after a swap: the original,
// aside, is looked at once more and removed or put back. The lease is asked for again right before.
// A file another program renamed over the name is put back under it at once and stays.
bool Conversion::ReplaceAside() {
  if (swapped_ == ENOENT) return TemporaryLost();
  if (swapped_ != EINVAL) return Fail(InFolder(swapped_), swapped_);
  if (leased_ && !StillAlone(in_.Get(), owned_)) return Fail(Reason::InUse, EAGAIN);
  const int e = out_.ReplaceAside(in_.Get(), &there_);
  if (e == EEXIST) {
    NameTaken(e);
    return false;
  }
  if (e == ENOENT) return TemporaryLost();
  if (e == ESTALE) return Fail(Reason::Changed, 0);
  if (e != 0) return Fail(InFolder(e), e);
  After(Step::Swap);
  return true;
}

}  // namespace zelmar::converter
