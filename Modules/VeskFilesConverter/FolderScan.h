// Walking a folder tree and choosing the files whose line ends differ from a target.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FileRewrite.h"

namespace zelmar::converter {

// The path with exactly one "/" at its end.
std::string WithSlash(std::string path);

// Every folder is opened from the one above it (FileConverter::OpenFolderToList, below the root
// `files` was given), never through a symbolic link: a folder swapped for a link during a scan is
// not followed, so nothing outside the chosen folder is listed, named or swept.

// The names of the sub-folders directly in `folder` (no symbolic links), in byte order. `error`
// receives the errno of a folder that cannot be read (0 otherwise).
std::vector<std::string> SubFolderNames(FileConverter& files, const std::string& folder, int* error = nullptr);

// The folders of a tree: the root first, then each sub-folder followed by its own sub-folders,
// sub-folders in byte order of their names. Symbolic links are not followed; a folder that cannot
// be read has no sub-folders.
std::vector<std::string> ListFolders(const std::string& root);

// The names of the regular files directly in `folder` (no symbolic links), in byte order.
// `error` receives the errno of a folder that cannot be read (0 otherwise).
std::vector<std::string> ListFileNames(const std::string& folder, int* error = nullptr);

// The content type of a file's path (asked once per file).
using ContentTypeFn = std::function<std::string(const std::string& path)>;

// True for the content types the converter treats as text: "application/x-cdf", "text/html",
// "application/x-perl", "text/plain", "text/tcl", "text/javascript", "text/vbscript".
bool IsConvertibleType(std::string_view type);

struct ListedFile {
  std::string path;
  LineEnd format = LineEnd::Dos;
  std::string contentType;
  FileProbe probe;  // what the scan learnt of the file
};

// A file the scan left out, and why (not text, a symbolic link, not a regular file, permission
// denied, ...), or a folder it could not read (its path ends with "/"; nothing below it was looked
// at).
struct SkippedFile {
  std::string path;
  Reason reason = Reason::System;
  int error = 0;            // with Reason::System, the errno
  bool unreadable = false;  // a file that could not be read: it counts as not converted
  bool folder = false;
  std::string Text(TextLanguage language = TextLanguage::English) const { return ReasonText(reason, error, language); }
};

// A file of the converter's own that a killed rewrite left behind and the scan kept, and why.
struct KeptLeftover {
  std::string path;
  zfiles::AtomicFile::LeftoverKept why = zfiles::AtomicFile::LeftoverKept::None;
  std::string Text(TextLanguage language = TextLanguage::English) const { return LeftoverKeptText(why, language); }
};

struct ScanCounts {
  int unreadable = 0;                // files of a convertible type that could not be read
  int unreadableFolders = 0;         // folders that could not be read
  int notText = 0;                   // files of a convertible type holding a NUL byte or a wide byte-order mark
  std::vector<SkippedFile> skipped;  // every file (and unreadable folder) left out, in scan order
  std::vector<std::string> removed;  // the temporaries of interrupted conversions removed, in scan order
  std::vector<KeptLeftover> kept;    // those kept (another program wrote to them...), in scan order
};

// The files directly in `folder` (below the root of `files`, when it has one) whose type is
// convertible, that are text, and whose detected format differs from `target`. Symbolic links, pipes, sockets and
// devices are never opened (one named like text is noted as skipped); a folder that cannot be read counts as an
// unreadable folder. The temporaries a killed rewrite left in the folder (zfiles::AtomicFile: files that can only be
// ours) are removed on the way, each noted in `removed`, or kept and noted in `kept` with the reason (one another
// program wrote to since, or has open for writing, or a copy with another name); a file merely named like one is
// treated as any other file.
std::vector<ListedFile> ListFilesToConvert(const std::string& folder, LineEnd target, const ContentTypeFn& contentType,
                                           FileConverter& files, ScanCounts* counts = nullptr);

// The content type of a path from ZRRfc's table (the one table of the system).
std::string ContentTypeOfPath(const std::string& path);

}  // namespace zelmar::converter
