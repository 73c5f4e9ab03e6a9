// One conversion of one file (FileConverter::Convert), in named steps, and what those steps share
// with the rest of FileRewrite.cpp. Inside the engine only.
//
// The steps, in order; each one's guard is checked where it stands, and a step that ends the
// conversion leaves its outcome in the result:
//   ReadAndLease    open the original, take its read lease, read its first piece
//   NeedsWriting    look further when nothing seen so far needs a change (no copy for such a file)
//   MayBeReplaced   refuse a read-only, immutable, append-only or linked file, or a fixed folder
//   WriteTemporary  write the converted copy into a temporary, with the original's owner, flags,
//                   attributes and bits, and name it
//   Check           the original must still be the file read
//   Swap            the copy takes the name, the original the temporary's (or, where names cannot
//                   be swapped, the original's name is renamed aside and the copy takes it once
//                   free: ReplaceAside)
//   CheckAgain      the original, still whole and named (under the temporary's name or aside), must
//                   be unchanged and leased still
//   RemoveOriginal  or PutBack: the original goes back under its name, and the converted copy goes
//                   too unless another program reached it after the swap (then it is kept beside,
//                   under the name it was given before the swap back); where another program
//                   renamed a file over the name or moved it away meanwhile, that stays as it is,
//                   and the original is kept beside (NameTaken)
//
// Every name is removed, renamed or swapped only once it is seen to lead to the file meant, looked
// at against the descriptor held (the device and inode of the open file against those the folder
// gives for the name), in an order that leaves no instant without a check where the kernel allows
// it: a swap is looked at after it is done and undone at once where it took another program's file,
// a second name is given through the descriptor (never by a name), and a removal of a name another
// program may take is done from a name no other program uses.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "Files/AtomicFile.h"
#include "FileRewrite.h"
#include "Lease.h"
#include "LineEnds.h"

namespace zelmar::converter {

FileIdentity IdentityOf(const struct stat& st);
FileStatus StatusOf(const struct stat& st);
// The status of an open file, which must be a regular file: 0, or the errno (and the reason).
int RegularStatus(int fd, struct stat* st, Reason* reason);
// The status a scan saw, in the form the rewrite reads it.
struct stat StatOf(const FileStatus& known);

// The hooks of FileRewrite.h as set now (copies: a hook may be changed meanwhile).
std::function<int(const std::string&, std::uint64_t)> WriteFaultHook();
std::function<void(const std::string&)> BeforeRenameHook();
std::function<void(Step, const std::string&)> AfterStepHook();

class Conversion {
 public:
  // `*again` is set when what `known` said was taken on trust and proved out of date: nothing was
  // replaced, and the conversion must start again without it.
  Conversion(FileConverter& files, const std::string& path, LineEnd target, const FileConverter::Progress& progress,
             const KnownFile* known, bool* again);
  FileOutcome Run();

 private:
  bool ReadAndLease();
  bool NeedsWriting();
  bool MayBeReplaced();
  bool WriteTemporary();
  bool WriteConverted();
  bool KeepOwnerAndBits();
  bool Check();
  bool Swap();
  bool CheckAgain();
  FileOutcome RemoveOriginal();
  FileOutcome PutBack();
  FileOutcome NameTaken(int back);
  FileOutcome NamesMoved();
  bool TemporaryLost();
  std::string NameCopy(std::string_view suffix, const std::function<int(const std::string&)>& give) const;
  bool ReplaceAside();

  // Reads the next piece of the original into the converter's buffer.
  bool ReadNext();
  std::string_view Piece() const;
  // Ends the conversion as failed: always false.
  bool Fail(Reason reason, int error);
  FileOutcome Failed(Reason reason, int error);
  // Failed, naming the file kept (or left) under `name` in the file's folder (FileOutcome::keptAs).
  FileOutcome KeptAs(Reason reason, int error, const std::string& name);
  // Failed: another program took the temporary's name (Reason::TemporaryTaken) or moved the file
  // under it away (Reason::TemporaryMoved); that name is named.
  FileOutcome TemporaryElsewhere();
  // The outcome from what the detection saw.
  void Settle(Outcome ifChange);
  // Fail, for a reason that comes of the file's status (its bits, owner, links...), unless that
  // status was taken on trust and is no longer the file's: then *again is set instead. Always false.
  bool FailFromStatus(Reason reason, int error);
  // A look at the original's descriptor, which must be what was read (or listed).
  bool StillAsKnown(struct stat* now);
  // Whether another program reached the converted copy after the swap: it opened it for writing,
  // or its size or modification time changed.
  bool CopyReached();
  void After(Step step) const;

  FileConverter& files_;
  const std::string& path_;
  const LineEnd target_;
  const FileConverter::Progress& progress_;
  const KnownFile* known_;
  bool* again_;

  FileOutcome r_;
  struct stat st_ {};  // the original's status when read (or as listed, when taken on trust)
  bool trusted_ = false;
  int dirFd_ = -1;
  std::string name_;
  zfiles::UniqueFd in_;
  Lease lease_ = Lease::None;
  bool owned_ = false;
  bool leased_ = false;
  FileIdentity read_;
  bool fresh_ = true;  // the first piece was detected here (not taken from the scan)
  LineEndScanner scan_;
  std::size_t n_ = 0;       // bytes in the buffer
  std::uint64_t done_ = 0;  // bytes read so far
  bool whole_ = false;      // the whole file is read
  Reason readFailure_ = Reason::System;
  int flags_ = 0;  // the original's inode flags
  zfiles::AtomicFile out_;
  struct stat made_ {};      // the converted copy's status once written
  struct stat there_ {};     // the original's status right before the swap
  bool copyLeased_ = false;  // a write lease on the converted copy, taken before the swap
  bool copyOwned_ = false;
  int swapped_ = 0;  // the swap's errno
  Reason putBackReason_ = Reason::Changed;
};

}  // namespace zelmar::converter
