// Reading, checking and rewriting one file. A rewrite goes to an unnamed temporary file in the same
// folder (zfiles::AtomicFile), which takes the original's place with the original's
// permission bits, owner, group, inode flags and extended attributes, and only when the path still
// holds the very file that was read and no other program has it open for writing: a failure at any
// step leaves the original as it was and no temporary behind. The two swap names in one step
// (renameat2 RENAME_EXCHANGE), so that the original, still whole and named, is looked at once more
// before it is removed, and put back at the least change: a change that came in the instant of the
// replacement is kept, not lost. Nothing another program wrote is ever removed: a converted copy
// that a program reached by its name before it was put back (it opened it for writing, which the
// copy's own lease shows, or changed its size or time) is kept beside the original
// (Reason::CopyKept, FileOutcome::keptAs). Where the file system cannot swap names, the original's
// name is renamed aside and looked at there before the copy takes it; the original, still named
// aside, is looked at once more and removed or put back alike. No name is removed, renamed or
// swapped without being seen to lead to the file meant: a file another program renamed over the
// name meanwhile (an editor's save, a rotated log's new file) stays, a name moved away stays free,
// and the original is kept beside (Reason::ReplacedMeanwhile, Reason::MovedMeanwhile,
// FileOutcome::keptAs).
//
// Other programs: the original is read under a read lease (fcntl F_SETLEASE, F_RDLCK), held until
// it is gone. The kernel grants it only while no process has the file open for writing, so a file
// that another program keeps open to write (a logger) is left as it is (Reason::InUse); and a
// program that opens it for writing meanwhile breaks the lease, which is seen before the
// replacement, or in its instant (the names are swapped back: the program's open goes on to the
// original, under its name). The break is polled (F_GETLEASE, and the lease asked for again), never
// waited for with a signal, and no signal ever reaches the host: each leased descriptor has an
// owner no signal reaches (LeaseOwner). Where no lease can be had (another owner's file, for a
// process without CAP_LEASE; a file system without leases, such as NFS), the conversion goes on
// without one, with the checks of identity, size and times alone; on a file system not known to
// be local (FUSE, network, overlay, an unknown type) a lease is taken but cannot see a program
// that writes by another way in. Either way the outcome says so (FileOutcome::guard).
//
// Confinement: once SetRoot has named the chosen folder, every path must lie below it and is
// reached from it without following any symbolic link (not in the folders on the way, not in the
// file's own name), so nothing outside the folder is ever read, listed or replaced. Paths are POSIX paths:
// "/" separates, every other byte ("\" included) belongs to a name.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Files/AtomicFile.h"
#include "Files/Descriptor.h"
#include "Lease.h"
#include "LineEnds.h"
#include "Reasons.h"

namespace zelmar::converter {

// Who a file was when it was read: a later read or rename checks it is still the same.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t mtimeSec = 0;
  std::int64_t mtimeNsec = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file's status when it was read: who it was, and what a rewrite keeps of it or must find
// unchanged before it replaces it. A change of any of them, even one that puts the modification
// time back, or of the file's extended attributes or inode flags, gives it another change time,
// which no user can set.
struct FileStatus {
  FileIdentity identity;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  std::uint32_t links = 0;
  std::int64_t ctimeSec = 0;
  std::int64_t ctimeNsec = 0;
  bool operator==(const FileStatus&) const = default;
};

// What a scan learnt of a file, kept until its conversion: its status when read and what it held.
// Small (80 bytes), so that a list of tens of thousands of files stays cheap.
struct KnownFile {
  FileStatus status;
  LineEndInfo info;
};

enum class Outcome {
  Converted,  // rewritten with the target's line ends
  Unchanged,  // already at the target, no line end to change, or empty: not written
  NotText,    // holds a NUL byte or a wide byte-order mark: not written
  Failed,     // could not be read or written (reason and error say why); the original is intact,
              // except after Reason::ChangedWhileReplaced; a file kept beside is named in keptAs
};

struct FileProbe {
  int error = 0;                   // errno of a failed open or read; 0 when the file was read
  Reason reason = Reason::System;  // with an error: a pipe or a folder in the file's place, a link...
  LineEndInfo info;
  std::uint64_t size = 0;
  FileStatus status;
};

struct FileOutcome {
  Outcome outcome = Outcome::Failed;
  Reason reason = Reason::None;
  int error = 0;
  LineEnd formatBefore = LineEnd::Dos;
  Guard guard = Guard::Lease;  // for a converted file
  // With Reason::CopyKept and Reason::ReplacedCopyKept: the path of the converted copy, kept; with
  // Reason::ReplacedMeanwhile and Reason::MovedMeanwhile: the original's, kept; with
  // Reason::TemporaryTaken, Reason::TemporaryReplaced and Reason::TemporaryMoved: the converter's
  // hidden name, where another program's file now is (or was moved from).
  std::string keptAs;
};

class FileConverter {
 public:
  // (input bytes done, input bytes in all), called as the output is written and once at the end.
  using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

  // The temporary file is complete and closed before the rename; `durable` also pushes its data
  // to the disk first (slower by far on a real disk).
  explicit FileConverter(bool durable = false);
  ~FileConverter();
  FileConverter(const FileConverter&) = delete;
  FileConverter& operator=(const FileConverter&) = delete;

  // Confines every later Probe and Convert to the folder `root` (see above). 0 or the errno of
  // opening it. An empty root lifts the confinement.
  int SetRoot(const std::string& root);

  // A new descriptor of the folder `folder` (a path ending with "/"), for listing it: reached as
  // every file is, from the root through no symbolic link (a folder swapped for a link meanwhile
  // is refused, never followed). -1 and *error / *reason on failure (Reason::OutsideFolder for a
  // link on the way).
  int OpenFolderToList(const std::string& folder, int* error, Reason* reason);

  // Reads the whole file in pieces and reports its line ends, its size and its identity.
  FileProbe Probe(const std::string& path);

  // Reads the file once, in pieces, converting as it goes into the temporary file, and detects
  // its format again on the way: only a text that needs a change for `target` replaces the
  // original. Left alone and reported as failed: a read-only file (no write permission bit), an
  // immutable or append-only one, one in an immutable or append-only folder, a file with other
  // hard links, a file another program has open for writing (or opens meanwhile), a file whose
  // owner and group, permission bits, inode flags or extended attributes cannot be kept, and a
  // file that is no longer the one read when its replacement comes (a change in the instant of the
  // replacement puts the original back, and keeps the converted copy beside it when another
  // program reached it meanwhile: Reason::CopyKept; where another program renamed a file over the
  // name or moved it away meanwhile, that stays, and the original is kept beside:
  // Reason::ReplacedMeanwhile, Reason::MovedMeanwhile).
  // `known`, what a scan learnt of the file, spares the detection of the first piece before the
  // conversion starts, and, where the file is leased (so a regular file), the look at its status:
  // it is taken on trust and checked once, right before the replacement, against the descriptor
  // read. A file that is no longer the one the scan read, or whose status changed since, is then
  // judged afresh, from the start. Either way the format comes from the bytes converted: a file
  // that no longer needs a change is never replaced.
  FileOutcome Convert(const std::string& path, LineEnd target, const Progress& progress = {},
                      const KnownFile* known = nullptr);

 private:
  friend class Conversion;
  static constexpr std::size_t kPiece = 1 << 18;
  static constexpr std::size_t kOutput = 1 << 19;  // output written in pieces of about this size
  // Fills the buffer from the file, at most `left` bytes (what its size says remains) when that is
  // not 0; *size < kPiece only at the end of the file.
  bool ReadPiece(int fd, std::uint64_t left, std::size_t* size, int* error);
  // A descriptor of the folder `folder` (a path ending with "/", or "" for the current folder),
  // reached from the root without following a symbolic link; -1 and *error / *reason on failure.
  // The last folder opened is kept for the next call; the descriptor is this object's.
  int OpenFolder(const std::string& folder, int* error, Reason* reason);
  // A descriptor of the folder holding `path` and the name in it, as OpenFolder.
  int OpenFolderOf(const std::string& path, std::string* name, int* error, Reason* reason);
  // The file, opened for reading; with `st`, its status, and only a regular file (a descriptor of
  // anything else is closed and refused).
  int OpenFile(const std::string& path, struct stat* st, int* dirFd, std::string* name, int* error, Reason* reason);
  // What a new file in the current folder is given (owner, group, inode flags, attributes), learnt
  // from the first temporary made there. 0 or the errno.
  int LearnNewFiles(int tempFd);
  // Whether a lease in the current folder sees every program that opens its files: its file
  // system is of a type known to be local (looked up once per folder).
  bool LeaseSeesAll();

  bool durable_;
  LeaseOwner leaseOwner_;         // the owner of every leased descriptor: no signal reaches it
  std::unique_ptr<char[]> data_;  // one piece of input, sized once
  std::unique_ptr<char[]> out_;   // the conversion's output buffer, sized once
  zfiles::UniqueFd rootFd_;
  std::string rootPrefix_;  // the root with one "/" at its end
  // The folder of the last file, and what every rewrite in it needs, looked up once.
  struct Folder {
    zfiles::UniqueFd fd;
    std::string path;
    bool factsKnown = false;
    zfiles::FolderFacts facts;
    bool learnt = false;  // the following are known
    uid_t newUid = 0;
    gid_t newGid = 0;
    int newFlags = 0;
    bool newAttributes = false;  // a new file there comes with extended attributes (default access
                                 // list, security label)
    int seesAll = -1;            // LeaseSeesAll, once looked up
  } folder_;
};

// The steps of one replacement, in their order (the last comes only when the original is put back).
enum class Step {
  ReadAndLease,    // the original is open, leased and its first piece read
  WriteTemporary,  // the converted copy is written and named
  Check,           // the original was found unchanged, right before the swap
  Swap,            // the two files have swapped names
  CheckAgain,      // the original, now under the temporary's name, was looked at again
  PutBack,         // the names are swapped back; the converted copy, with its own name beside, is not
                   // yet removed or kept
};

namespace hooks {
// Called after each step of a replacement with the step and the original's path: a test may act
// or wait there as another program would. An empty function removes the hook.
void SetAfterStep(std::function<void(Step step, const std::string& path)> hook);
// Called before a folder is opened (a path ending with "/"), by a scan or a conversion.
void SetBeforeFolderOpen(std::function<void(const std::string& folder)> hook);
// Taken as the type (statfs f_type) of every folder's file system; 0 gives back the real one.
void SetFileSystemType(long type);
// Called before every write into a temporary file with the original's path and the offset of the
// write; a non-zero answer is taken as that write's errno. An empty function removes the hook.
void SetWriteFault(std::function<int(const std::string& path, std::uint64_t offset)> hook);
// Called before a file is opened (by Probe or Convert) with its path; a non-zero answer is taken
// as the open's errno.
void SetOpenFault(std::function<int(const std::string& path)> hook);
// Called after the input is read and before the same-file check and the rename (the hook of
// zfiles::AtomicFile comes later, between the check and the rename).
void SetBeforeRename(std::function<void(const std::string& path)> hook);
// True: no lease is taken, as on a file system without leases.
void SetLeasesRefused(bool refused);
}  // namespace hooks

}  // namespace zelmar::converter
