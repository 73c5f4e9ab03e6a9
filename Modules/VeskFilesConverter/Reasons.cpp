/*
 * Turns the converter's outcome codes into display strings in the chosen language. Each function
 * takes a Reason and errno, a leftover-kept cause or a Guard, maps it to a ConverterText entry,
 * and fetches the wording through TextOf. ReasonText checks in order: first the reason's own text,
 * then the converter's wording for common errno values, then the system's message. A value with
 * nothing to report gives an empty string, so callers can test for emptiness.
 */
#include "Reasons.h"

#include <cerrno>
#include <optional>

namespace zelmar::converter {

namespace {

// The text of a reason; none for None and System (which the error then names).
std::optional<ConverterText> TextOfReason(Reason reason) {
  // None and System break out to nullopt, which tells ReasonText to word the errno instead. Any
  // value not listed here does the same.
  switch (reason) {
    case Reason::Changed: return ConverterText::Changed;
    case Reason::HardLinks: return ConverterText::HardLinks;
    case Reason::OwnerNotKept: return ConverterText::OwnerNotKept;
    case Reason::FlagsNotKept: return ConverterText::FlagsNotKept;
    case Reason::ChangedWhileReplaced: return ConverterText::ChangedWhileReplaced;
    case Reason::OutsideFolder: return ConverterText::OutsideFolder;
    case Reason::NotRepresentable: return ConverterText::NotRepresentable;
    case Reason::NotRegularFile: return ConverterText::NotRegularFile;
    case Reason::AttributesNotKept: return ConverterText::AttributesNotKept;
    case Reason::InUse: return ConverterText::InUse;
    case Reason::InUseWhileReplaced: return ConverterText::InUseWhileReplaced;
    case Reason::ModeNotKept: return ConverterText::ModeNotKept;
    case Reason::ReadOnly: return ConverterText::ReadOnly;
    case Reason::Immutable: return ConverterText::Immutable;
    case Reason::AppendOnly: return ConverterText::AppendOnly;
    case Reason::FolderImmutable: return ConverterText::FolderImmutable;
    case Reason::FolderAppendOnly: return ConverterText::FolderAppendOnly;
    case Reason::FolderNotWritable: return ConverterText::FolderNotWritable;
    case Reason::SymbolicLink: return ConverterText::SymbolicLink;
    case Reason::NotText: return ConverterText::NotText;
    case Reason::CopyKept: return ConverterText::CopyKept;
    case Reason::ReplacedMeanwhile: return ConverterText::ReplacedMeanwhile;
    case Reason::MovedMeanwhile: return ConverterText::MovedMeanwhile;
    case Reason::ReplacedCopyKept: return ConverterText::ReplacedCopyKept;
    case Reason::TemporaryTaken: return ConverterText::TemporaryTaken;
    case Reason::TemporaryReplaced: return ConverterText::TemporaryReplaced;
    case Reason::TemporaryMoved: return ConverterText::TemporaryMoved;
    case Reason::None:
    case Reason::System: break;
  }
  return std::nullopt;
}

// The converter's own words for the commonest system errors.
std::optional<ConverterText> TextOfError(int error) {
  // Some pairs share one text: EDQUOT (quota exceeded) reads as disk full, just like ENOSPC, and
  // EMFILE and ENFILE both read as too many open files.
  switch (error) {
    case EACCES:
    case EPERM: return ConverterText::PermissionDenied;
    case ENOSPC:
    case EDQUOT: return ConverterText::DiskFull;
    case EFBIG: return ConverterText::FileTooLarge;
    case ENOENT: return ConverterText::NoLongerThere;
    case EROFS: return ConverterText::ReadOnlyFileSystem;
    case ENAMETOOLONG: return ConverterText::PathTooLong;
    case EMFILE:
    case ENFILE: return ConverterText::TooManyOpenFiles;
    default: return std::nullopt;
  }
}

}  // namespace

std::string ReasonText(Reason reason, int error, TextLanguage language) {
  // None returns an empty string before `error` is looked at, so a stale non-zero errno passed
  // with None shows nothing.
  if (reason == Reason::None) return "";
  if (const auto text = TextOfReason(reason)) return std::string(TextOf(*text, language));
  // Reached for Reason::System. For example, System with ENOSPC gives the DiskFull text, while
  // System with EIO has no entry in TextOfError and falls through to ErrorText(EIO).
  if (const auto text = TextOfError(error)) return std::string(TextOf(*text, language));
  // Any other error in the system's own words.
  return ErrorText(error);
}

std::string LeftoverRemovedText(TextLanguage language) {
  return std::string(TextOf(ConverterText::LeftoverRemoved, language));
}

std::string LeftoverKeptText(zfiles::AtomicFile::LeftoverKept why, TextLanguage language) {
  using Kept = zfiles::AtomicFile::LeftoverKept;
  // Each cause maps to its own text. Kept::None breaks out to the empty string below.
  switch (why) {
    case Kept::OpenForWriting: return std::string(TextOf(ConverterText::LeftoverOpenForWriting, language));
    case Kept::WrittenTo: return std::string(TextOf(ConverterText::LeftoverWrittenTo, language));
    case Kept::OtherNames: return std::string(TextOf(ConverterText::LeftoverOtherNames, language));
    case Kept::NameElsewhere: return std::string(TextOf(ConverterText::LeftoverNameElsewhere, language));
    case Kept::PutBack: return std::string(TextOf(ConverterText::LeftoverPutBack, language));
    case Kept::MovedBySwap: return std::string(TextOf(ConverterText::LeftoverMovedBySwap, language));
    case Kept::None: break;
  }
  return "";
}

std::string GuardText(Guard guard, TextLanguage language) {
  // Lease adds no text because nothing was lacking. NoLease and BlindLease each name what
  // protection the converted file went without.
  switch (guard) {
    case Guard::NoLease: return std::string(TextOf(ConverterText::UnprotectedNoLease, language));
    case Guard::BlindLease: return std::string(TextOf(ConverterText::UnprotectedBlindLease, language));
    case Guard::Lease: break;
  }
  return "";
}

}  // namespace zelmar::converter
