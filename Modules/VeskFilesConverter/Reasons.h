// Why a file was not converted or was left out, what a converted file lacked, and the texts that
// say it, in English and French.
#pragma once
#include <string>

#include "ConverterTexts.h"
#include "Files/AtomicFile.h"
#include "Files/Descriptor.h"

namespace zelmar::converter {

// Why a file was not converted, or left out by the scan.
enum class Reason {
  None,
  System,                // `error` holds the errno (permission denied, disk full, file too large...)
  Changed,               // the file was replaced or written to while it was being converted
  HardLinks,             // the file has other hard links, which a rewrite would split from it
  OwnerNotKept,          // the rewritten file could not be given the original's owner and group
  FlagsNotKept,          // the rewritten file could not be given the original's inode flags (no dump,
                         // no access time, synchronous, no copy-on-write, ...)
  OutsideFolder,         // the path leaves the chosen folder or passes through a symbolic link
  NotRepresentable,      // the name cannot be turned back into the bytes of a file name
  NotRegularFile,        // a pipe, socket, device or folder stands where a file was, or is named like text
  AttributesNotKept,     // the rewritten file could not be given the original's extended attributes
                         // (access list, security label, file capabilities)
  ChangedWhileReplaced,  // the original was taken from the temporary's name by another program
                         // before it could be put back: the converted copy kept the file's name
  InUse,                 // another program has the file open for writing, or opened it meanwhile
  InUseWhileReplaced,    // another program opened it for writing in the instant of a rename over it:
                         // the converted copy took its place, that program's writes go to the old
                         // file (no longer given: the original is renamed aside, never over)
  ModeNotKept,           // the system would not give the rewritten file all the original's
                         // permission bits (a set-group-ID bit for a user outside the file's group)
  ReadOnly,              // the file has no write permission bit: left on purpose
  Immutable,             // the file is marked immutable
  AppendOnly,            // the file is marked append-only
  FolderImmutable,       // its folder is marked immutable: nothing can be replaced there
  FolderAppendOnly,      // its folder is marked append-only: the same
  FolderNotWritable,     // this user may not write in its folder, where the new file is made
  SymbolicLink,          // (scan) a symbolic link named like text, never followed
  NotText,               // (scan) holds a NUL byte or a wide byte-order mark
  CopyKept,              // changed during conversion, and another program wrote to the converted
                         // copy as well: the original is back under its name, the copy kept beside
  ReplacedMeanwhile,     // changed during conversion, and another program renamed a file over its
                         // name: that file stays; the original is kept beside (FileOutcome::keptAs)
  MovedMeanwhile,        // changed during conversion, and another program moved its name away: the
                         // name stays free; the original is kept beside (FileOutcome::keptAs)
  ReplacedCopyKept,      // changed during conversion, and another program put another file under its
                         // name while the original was put back: that file stays; the converted copy,
                         // the file's contents, is kept beside (FileOutcome::keptAs)
  TemporaryTaken,        // another program put its own file under the converter's temporary name, which
                         // stays there (FileOutcome::keptAs): the file is as it was, or kept beside
  TemporaryReplaced,     // converted, but another program put its own file under the temporary's name,
                         // where the original lay, in its place: that file stays (FileOutcome::keptAs)
  TemporaryMoved,        // another program moved away the file under the converter's temporary name
                         // (FileOutcome::keptAs: that name)
};

// What vouched, for a converted file, that no other program's write went to the file it replaced.
enum class Guard {
  Lease,       // a lease, on a file system where every program's open goes through this system
  NoLease,     // none: no lease could be had (a file system without leases, or another user's file
               // for a process without CAP_LEASE); only the checks of identity, size and times
  BlindLease,  // a lease, on a file system where programs may write unseen by it (FUSE, a network
               // file system, a type not known to be local)
};

// A short text for a failure's reason ("permission denied", "disk full", "in use by another
// program", "path too long", ...), in English or French. The texts of Reason::CopyKept,
// Reason::ReplacedMeanwhile and Reason::MovedMeanwhile end where the path of the file kept follows.
std::string ReasonText(Reason reason, int error, TextLanguage language = TextLanguage::English);
// The text that names a temporary file left by an interrupted conversion, which the scan removed.
std::string LeftoverRemovedText(TextLanguage language = TextLanguage::English);
// The text that says why the scan kept such a file of the converter's own.
std::string LeftoverKeptText(zfiles::AtomicFile::LeftoverKept why, TextLanguage language = TextLanguage::English);
// The text that says what a converted file lacked (nothing for Guard::Lease).
std::string GuardText(Guard guard, TextLanguage language = TextLanguage::English);

// Short text for an errno value, for messages.
using zfiles::ErrorText;

}  // namespace zelmar::converter
