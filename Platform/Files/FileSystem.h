// The file system as the dialogs see it: folder entries with name, attribute bits, size and
// times, in name order so that results repeat from run to run; attribute look-ups by path; and
// the atomic file replacement that every text writer uses.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zfiles {

// Paths are POSIX paths carried as UTF-16 texts: "/" is the only separator and "\" is an ordinary
// character of a name. Names that are not UTF-8 travel losslessly (zcom::Utf8ToUtf16Lossless), so
// the path the system takes is exactly the bytes the listing gave; nothing is ever translated.
std::string NativePath(std::u16string_view path);
// Whether a text may stand for a path, a folder, a file name, a server path or a URL: it holds no
// NUL. A text crosses the component boundary with its length, so a NUL in it is data, while the
// system would end the path there and use another one than the text names. Every member that
// takes such a value refuses one that fails this check, as it refuses a missing folder, and does
// nothing with it; the look-ups below answer for it as for an entry that does not exist.
bool IsPathText(std::u16string_view text);
// The refusal of a member that takes such a value through a status: throws zcom::ComError with
// E_INVALIDARG and a text naming `what` (the member or its argument) when `text` fails the check
// above. CallGuarded turns it into the status and hands the text to the caller.
void RequirePathText(std::u16string_view text, std::string_view what);
// The text of a path or name as the system gave it (the inverse of NativePath).
std::u16string PathText(std::string_view nativePath);

inline constexpr std::uint32_t kAttrReadOnly = 0x1;
inline constexpr std::uint32_t kAttrHidden = 0x2;
inline constexpr std::uint32_t kAttrSystem = 0x4;
inline constexpr std::uint32_t kAttrDirectory = 0x10;
inline constexpr std::uint32_t kAttrArchive = 0x20;
inline constexpr std::uint32_t kAttrNormal = 0x80;
// What a look-up answers for an entry it cannot read: every bit set.
inline constexpr std::uint32_t kAttrInvalid = 0xFFFFFFFF;

// A file time: 100-nanosecond intervals since 1 January 1601, UTC.
using FileTime = std::uint64_t;
FileTime FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds = 0);

struct FindData {
  std::u16string name;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  FileTime creationTime = 0;  // the birth time where the file system keeps one, else the last write
  FileTime lastWriteTime = 0;
};

// Attribute bits of an entry found by lstat/stat: a folder 0x10; a regular file 0x20 (archive);
// anything else (device, pipe, socket) 0x4; plus 0x2 for a name starting with "." and 0x1 when
// the owner may not write. A dangling link or an entry that cannot be examined: kAttrInvalid.
std::uint32_t GetFileAttributes(const std::u16string& path);

// True when something has the name: a file, a folder, a pipe, a socket, a device, or a symbolic
// link, whether it leads somewhere or nowhere (the last component is not followed). False for a
// free name, and for a path that cannot be looked at (a missing or unreadable folder on the way).
bool NameTaken(const std::u16string& path);

// The entries of a folder: "." and ".." first (not for the root "/"), then the others sorted by
// name (bytes). Symbolic links to folders are left out, so a walk never follows them. One look-up
// per entry (two for a symbolic link). False (and nothing) when the folder cannot be opened. The
// path may end with "/".
bool ListFolder(const std::u16string& folder, std::vector<FindData>* out);

// The names of a folder's sub-folders, sorted by name (bytes), symbolic links left out, as a walk
// of a folder tree needs them: the types come from the listing itself, with a look-up only for an
// entry whose type the file system does not give. False (and nothing) when the folder cannot be
// opened.
bool ListSubFolders(const std::u16string& folder, std::vector<std::u16string>* out);

// Writes `bytes` to `path` atomically: a temporary file in the same folder, flushed, given the
// permission bits of the file it replaces (or the usual ones for a new file), then renamed over
// it. On any failure (the old file's bits among them, when the system would not keep them all) the
// temporary file is removed, the old file is left as it was, and zcom::ComError 75
// ("Path/File access error: ...") is raised.
void ReplaceFileContents(const std::u16string& path, const std::string& bytes);

namespace testing {
// Makes the writes of ReplaceFileContents fail once `bytes` bytes have been written (-1: never).
void FailWritesAfter(long long bytes);
}  // namespace testing

}  // namespace zfiles
