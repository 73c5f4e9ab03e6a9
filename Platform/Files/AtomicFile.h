// A new version of a file, written beside it and put in its place in one step.
//
//   zfiles::AtomicFile out;
//   if (int e = out.Open(AT_FDCWD, "/site/page.htm", 0644)) return e;   // or a folder descriptor
//   ... write(out.Fd(), ...) ...
//   if (int e = out.Commit()) return e;   // the old file, if any, is replaced
//
// Contract
// - The temporary file is created unnamed in the target's folder (O_TMPFILE) and gets a name only
//   inside Commit (or Name), just before the rename over the target. Where the file system refuses
//   unnamed files, the temporary is named from the start.
// - A temporary's name is ".<name>.XXXXXXXX.zelmar-tmp", where XXXXXXXX is drawn from the
//   temporary's own inode number (IsTemporaryName tells the pattern, IsOwnTemporary the file), and
//   its maker holds an exclusive flock on it from before it has a name until after the rename. So a
//   process killed while it writes an unnamed temporary leaves nothing behind, and one killed after
//   the temporary got its name leaves a file whose lock died with it: RemoveLeftover removes
//   exactly such a file, and never one whose maker is still alive, nor a file of someone else that
//   merely has a name of that pattern (its inode would have to give the same eight characters: one
//   chance in 2 * 10^14; a copy, a restored backup or a file renamed by hand has another inode).
//   A leftover does not outlive the next pass of RemoveLeftover over its folder (the converter's
//   scan makes one).
// - Nothing is made in a folder marked append-only or immutable (Open answers EPERM): there a
//   temporary, once named, could never be removed again.
// - Commit renames over the target: readers see the old contents or the new, never a mixture.
//   Discard (or the destructor) drops the temporary; the target is never touched before Commit.
// - A caller that must see what it replaces before it is gone exchanges instead (Exchange, where
//   the file system can swap two names): the target, whole, goes under the temporary's name, where
//   the caller looks at it (ReplacedStatus) and then drops it (Keep) or swaps the names back
//   (PutBack, or Discard and the destructor): a program that opened the target by its name in the
//   meantime then finds it under that name again. SwapBack swaps the names back and leaves the
//   replacement under the temporary's name, where the caller looks at it (Status) and drops it
//   (Discard) or keeps it under a name of its own (KeepAs): a program may have opened the
//   replacement by the target's name while it had it. No name is removed, renamed or swapped
//   without being seen to lead to the file meant (the temporary, or the replaced file the caller
//   named): a file another program renamed over the target meanwhile stays there, and so does a
//   file put under a name of ours (after a swap both names are looked at, and Seen tells the
//   caller what each holds; a swap that moved such a file is undone). Where names cannot be
//   swapped, ReplaceAside renames the target aside and looks at it there before the temporary
//   takes the free name. A process killed between the exchange and
//   Keep leaves the old file under the temporary's name, whose eight characters are those of the
//   new file's inode, now at the target's name: RemoveLeftover takes that one too, once the new
//   file's lock is free, unless another program has it open for writing or wrote to it after the
//   exchange (its modification time is not before its change time): a program that opened the
//   old file by its name before the exchange, and whose open a lease of the caller held, goes on
//   once the process is gone, and what it writes is never removed. (On a file system whose times
//   are coarser than the instants between, such a leftover may be left rather than removed.) A
//   caller that swaps the names back gives the replacement a second name first (LinkAs): a
//   program may have opened it by the target's name, and with two names it is no leftover.
// - Every call answers 0 or an errno value; nothing is thrown. Symbolic links are not followed in
//   the last component of the name (a link in its place is replaced, never written through).
// - The folder is given as a descriptor and a name in it, so callers that have checked a folder
//   (one reached without symbolic links, say) keep working inside exactly that folder; AT_FDCWD with
//   a path works as well. A descriptor given with a name alone is used as it is, not copied: it
//   must stay open until Commit or Discard.
// - On a file system that reports a failed write-back only when the file is closed (network file
//   systems), the temporary is closed before the rename (a second descriptor keeps its lock); on a
//   local one it stays open through the rename.
// - Locks taken with flock on a network file system may be emulated as record locks, which the
//   kernel drops at the first close: there a leftover's remover can race the rename's last step,
//   which then fails (ENOENT) and leaves the target as it was.
// - On a file system without unnamed files, a process killed in the instant between making the
//   temporary and giving it the name drawn from its inode leaves a file that RemoveLeftover does
//   not take for its own.
#pragma once
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "Files/Descriptor.h"

namespace zfiles {

// What every temporary made in one folder needs to know of it, looked up once (Of) and handed to
// each Open: a caller that writes many files in one folder pays for it once.
struct FolderFacts {
  bool appendOnly = false;     // marked append-only: no temporary may be made there
  bool immutable = false;      // marked immutable: the same
  bool reportsAtClose = true;  // its file system may report a failed write-back only at close
  mode_t creationMask = 022;   // the process's file-mode creation mask when it was looked up
  bool Fixed() const { return appendOnly || immutable; }
  static FolderFacts Of(int dirFd);
};

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile() { Discard(); }
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary for `name` (relative to `dirFd`); the file gets the permission bits
  // `mode` in ApplyMode or Commit (applied as given, whatever the umask, set-ID bits included),
  // and until then only its owner may open it (0600 at most), whatever its folder's group or
  // default access list. `folder`, when given, is what FolderFacts::Of said of the folder.
  // 0 or the errno; EPERM in a folder marked append-only or immutable.
  int Open(int dirFd, const std::string& name, mode_t mode, const FolderFacts* folder = nullptr);
  // The temporary's descriptor (open for reading and writing), -1 when none is open.
  int Fd() const { return fd_.Get(); }
  // True when the temporary has no name on the disk.
  bool Unnamed() const { return fd_ && tempName_.empty(); }
  // Gives the temporary the bits asked for and reads its status back into *st, so that the caller
  // can see whether the system kept them (it clears the set-group-ID bit, without an error, for
  // a user outside the file's group) and who owns the file. 0 or the errno. Commit does it too
  // when it was not done, without checking the bits. (An unnamed temporary, which no other user
  // can reach, is made with the bits asked for when they hold no set-ID or sticky bit and the
  // creation mask takes none of them: the bits are then only read back.)
  int ApplyMode(struct stat* st);
  // Commit in two steps, for a caller that checks the target once more between them: Name gives
  // the temporary its name (after the bits and, when `durable`, a flush of its data to the disk);
  // Replace renames it over the target. On failure the temporary is gone and the target is as it
  // was.
  int Name(bool durable = false);
  int Replace();
  // Name and Replace.
  int Commit(bool durable = false);
  // What a name held when it was last looked at: the file meant, another file, or nothing.
  enum class Holder { Meant, Other, Nothing };
  struct Found {
    Holder target = Holder::Meant;     // the target's name
    Holder temporary = Holder::Meant;  // the temporary's name
    std::string takenName;             // the temporary's name, where it no longer led to the file meant
    bool undone = false;               // the swap was undone (another file had been renamed over the target)
    bool AsMeant() const { return target == Holder::Meant && temporary == Holder::Meant; }
  };
  // What Exchange, ReplaceAside or SwapBack found under both names, right before (a temporary's
  // name taken) or right after the names moved.
  const Found& Seen() const { return seen_; }
  // Replace in steps, after Name: the temporary takes the target's name and the target the
  // temporary's, in one step (renameat2 RENAME_EXCHANGE). EINVAL where the file system cannot
  // swap names (or the target's name is too long to be carried whole by the temporary's): nothing
  // was done, Replace still can. ENOENT when the target is gone, or its name leads to another file
  // than the one meant, or the temporary's name no longer leads to the temporary (Seen: what it
  // holds now, which stays): nothing was done. `replacedFd`, a
  // descriptor of the file the caller means to replace (which it keeps open until Keep or SwapBack
  // is done), and `replacedStatus`, its status when the caller has it, name the file that Keep may
  // remove and KeepReplacedAs keep; without them, it is the file found under the temporary's name
  // right after the exchange. With them, both names are looked at once they are swapped (Seen).
  // Where one holds another file whose change time is the exchange's own (the exchange moved it:
  // another program had renamed it over either name in the instant before), the exchange is undone,
  // each file back where it was, and the answer is ENOENT (Seen().undone). Otherwise the answer is
  // 0, and nothing is swapped back (that would move a file another program put there since): where
  // the target's name does not lead to the replacement but the temporary's still leads to the
  // replaced file, that is left there (ReplacedName) for KeepReplacedAs; where the temporary's name
  // leads to another file or none, the replacement stays wherever it is, and no name is this
  // object's any more.
  int Exchange(int replacedFd = -1, const struct stat* replacedStatus = nullptr);
  // After Exchange (or ReplaceAside): the status of what was at the target's name (now at the
  // temporary's, or aside). 0 or the errno.
  int ReplacedStatus(struct stat* st) const;
  // After Exchange (or ReplaceAside): removes what was at the target's name, when the name it now
  // has still leads to it (EINVAL otherwise: the file there stays); the replacement stands.
  int Keep();
  // After Exchange: swaps the names back and removes the replacement; the target is as it was.
  // Where SwapBack fails, the replaced file stays under the temporary's name, never removed.
  int PutBack();
  // After Exchange (after ReplaceAside: alike, the replacement renamed aside as the target was and
  // the replaced file renamed back, never over a file): swaps the names back; the replacement stays
  // under the temporary's name, for
  // Discard or KeepAs. Nothing is swapped unless the target's name still leads to the replacement
  // and the temporary's to the replaced file; after the swap both names are looked at (Seen): a swap
  // back that moved a file another program had renamed over either name in the instant before is
  // undone, as in Exchange (EEXIST: the replaced file is left under the temporary's name; ESTALE: the
  // replacement keeps the target's name, and Seen names the temporary's); a file renamed over either
  // name since stays where it now is, and the replacement is this object's only where the
  // temporary's name leads to it (the answer is 0 all the same). On failure no name this object knows leads to the
  // replacement any more (Discard leaves it) and, except after ESTALE, the replaced file is left
  // under the temporary's name (ReplacedName), for KeepReplacedAs: EEXIST, the target's name leads
  // to another file, which stays; ENOENT, the name was moved away and nothing has it (it is left
  // free); ESTALE, the temporary's name no longer leads to the replaced file (nothing was moved).
  int SwapBack();
  // Where names cannot be swapped, Replace in steps that never take another file's name, after Name:
  // the target is renamed aside (to a hidden name no other program uses) and looked at there; only
  // when it is the file meant (`replacedFd`, `replacedStatus` as for Exchange) does the temporary
  // take the free name, never over a file put there meanwhile. The replaced file stays aside, for
  // ReplacedStatus, then Keep or SwapBack, as after Exchange. ESTALE: another file had the target's
  // name (it is back under it), nothing was done; ENOENT: the target is gone, nothing was done;
  // EEXIST: a file another program put under the free name meanwhile stays there, and the replaced
  // file is left aside (ReplacedName), for KeepReplacedAs. Readers may find no file under the
  // target's name in the instant between.
  int ReplaceAside(int replacedFd, const struct stat* replacedStatus = nullptr);
  // After a SwapBack that failed: the name under which the replaced file was left ("" when none).
  const std::string& ReplacedName() const { return replacedAt_; }
  // After a SwapBack that failed: the replaced file gets the name `name` (through the descriptor
  // given to Exchange), never in the place of another file (EEXIST), and the temporary's name,
  // where it still leads to it, goes. 0 or the errno.
  int KeepReplacedAs(const std::string& name);
  // The temporary, named and not exchanged, takes the name `name` in its folder, never replacing a
  // file there (EEXIST); from then on it is no longer a temporary, and Discard leaves it. 0 or the
  // errno.
  int KeepAs(const std::string& name);
  // The temporary (the replacement, after Exchange), named, gets the further name `name` in its
  // folder, never in the place of another file (EEXIST). With two names it is never taken for a
  // leftover (RemoveLeftover), whatever ends this process; Discard removes the temporary's name
  // alone. 0 or the errno (EPERM, among others, where the file system has no hard links).
  int LinkAs(const std::string& name);
  // Removes the name `name` that LinkAs gave, when it still leads to the temporary (EINVAL when
  // another file has it now: that file stays). 0 or the errno.
  int Unlink(const std::string& name);
  // The status of the temporary (the replacement, after Exchange), wherever its name is. 0 or the
  // errno.
  int Status(struct stat* st) const;
  // Leaves the named temporary where it is, no longer this object's (Discard keeps it), and gives
  // its name.
  std::string Abandon();
  // Drops the temporary (nothing when none is open): its name goes where it still leads to it.
  void Discard();

  // True for a name of the temporaries' pattern.
  static bool IsTemporaryName(std::string_view name);
  // True when `name` is the name a temporary with this inode number gets.
  static bool IsOwnTemporary(std::string_view name, ino_t inode);
  // Why RemoveLeftover kept a file of ours that a killed process left behind.
  enum class LeftoverKept {
    None,            // removed, or not one of ours, or its maker is still at work
    OpenForWriting,  // what an exchange replaced, which another program has open for writing
    WrittenTo,       // what an exchange replaced, which another program wrote to since
    OtherNames,      // a file of ours that has another name as well (a copy kept beside its file)
    NameElsewhere,   // what a replacement replaced, whose name no longer leads to that replacement
    PutBack,         // what a replacement renamed aside, put back under its free name (LeftoverTarget)
    MovedBySwap,     // not a regular file: another program's, which a swap moved under the hidden name
  };
  // The target's name a hidden name of ours carries ("" for another name; cut short for a target's
  // name longer than 200 bytes).
  static std::string LeftoverTarget(std::string_view name);
  // Removes `name` in the folder `dirFd` when it is a temporary left behind by a killed process:
  // a regular file with a single link and a name of the temporaries' pattern drawn from its own
  // inode, that nobody holds locked; or a file replaced by Exchange (or renamed aside by
  // ReplaceAside, "-old"), whose name was drawn from the inode of the regular file now at its
  // target's name, when nobody holds either locked and no other program wrote to it since the
  // exchange. Such a replaced file is judged by what it holds, wherever the target's name leads
  // now: where that name no longer leads to its replacement, it is kept (NameElsewhere), or, renamed
  // aside and the name free, put back under it (PutBack, ENOENT). A temporary whose other name is
  // its target's loses the temporary's name (ENOENT). 0 when removed, EBUSY when its maker still holds
  // it, or another program has what an exchange replaced open for writing, EINVAL for another name,
  // a name drawn from neither inode, another kind of file or what an exchange replaced that another
  // program wrote to since, ENOENT when it is gone (removed meanwhile, or renamed into place by its
  // maker, or another file had the name in the instant of the removal), the errno otherwise. The
  // name is first renamed aside (to a name no other program uses, never over another file) and
  // what it then holds is looked at there: a file another program put under `name` meanwhile goes
  // back under it. `kept` tells why a file of ours was kept.
  static int RemoveLeftover(int dirFd, const std::string& name, LeftoverKept* kept = nullptr);

 private:
  int MakeNamed();
  int Lock();
  int GiveName(const std::string& from);
  // The temporary's descriptor, or once Name has closed it, the one that keeps its lock; -1 when
  // neither is open.
  int HeldFd() const { return fd_ ? fd_.Get() : lockFd_.Get(); }
  // SwapBack after ReplaceAside.
  int MoveBack();
  // Before Exchange or ReplaceAside: notes the file meant to be replaced (as Exchange takes it),
  // calls the hook, and reads the temporary's status into *mine, whose name must still lead to it
  // (TemporaryStillOurs). 0 or the errno.
  int BeforeSwap(int replacedFd, const struct stat* replacedStatus, struct stat* mine);
  // Before a swap: the temporary's name must still lead to the temporary (`mine`); ENOENT when not
  // (what is there now stays; Seen names it).
  int TemporaryStillOurs(const struct stat& mine);
  // After a swap: what the target's and the temporary's names hold, against the files meant.
  void LookAtBoth(const struct stat& atTarget, const struct stat& atTemporary);
  bool UndoneSwap(int targetFd, const struct stat& atTarget, int temporaryFd, const struct stat& atTemporary);
  // The temporary's own status (device and inode): as ApplyMode read it, or looked up. 0 or the
  // errno.
  int OwnStatus(struct stat* st) const;

  UniqueFd fd_;
  UniqueFd lockFd_;  // a second descriptor holding the lock once fd_ is closed before the rename
  mode_t mode_ = 0;  // the permission bits asked for
  bool modeApplied_ = false;
  bool madeWithMode_ = false;  // made with the bits asked for (then only read back)
  bool exchanged_ = false;     // Exchange done: the target is under the temporary's name
  bool aside_ = false;         // ReplaceAside done: the target is under replacedAt_
  bool locked_ = false;
  bool durable_ = false;
  ino_t inode_ = 0;    // the temporary's inode number, once known
  int dirFd_ = -1;     // the folder's descriptor
  UniqueFd ownedDir_;  // the same when opened here (from a path), so closed here
  bool reportsAtClose_ = true;
  std::string name_;      // the target's last component
  std::string tempName_;  // the temporary's name, once it has one
  struct stat own_ {};    // the temporary's status, as ApplyMode read it
  // Exchange: the file that was at the target's name, and the caller's descriptor of it (-1: none).
  struct stat replaced_ {};
  int replacedFd_ = -1;
  std::string replacedAt_;  // after a failed SwapBack, the name the replaced file was left under
  Found seen_;              // what the last swap found under both names
};

namespace hooks {
// Called inside Commit (Replace) and Exchange once the temporary has its name, just before the
// rename or the exchange, with the folder's descriptor and the temporary's name. An empty function
// removes the hook.
void SetBeforeReplace(std::function<void(int dirFd, const std::string& tempName)> hook);
// Called inside Exchange right after the names were swapped, with the folder's descriptor and the
// temporary's name (which the replaced file now has).
void SetAfterExchange(std::function<void(int dirFd, const std::string& tempName)> hook);
// True: Exchange answers EINVAL, as on a file system that cannot swap names.
void SetExchangeRefused(bool refused);
// True: Open behaves as on a file system that refuses unnamed files (the temporary is named from
// the start).
void SetUnnamedRefused(bool refused);
}  // namespace hooks

// The permission bits of a new file: 0666 less the process's file-mode creation mask. The mask is
// read from /proc/self/status, never set (setting it to read it would change it, for a moment, for
// every thread of the process); where that file gives none, 022 is taken.
mode_t NewFileMode();

}  // namespace zfiles
