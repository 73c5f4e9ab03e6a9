// The site manager's rules that need no window: file icons of both panes, the remote size text,
// which local entries are listed, new directory names, and the progress bar's range.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zelmar::ftp {

// Image key of a file row of the site manager (either pane): "HtmlFile", "TextFile", "Pictures"
// or "OtherFile". `extension` is the name's extension with its dot, looked at only for
// "text/plain". Comparisons are exact; a type counts as a picture when it contains "image/".
std::u16string SiteFileIconKey(std::u16string_view contentType, std::u16string_view extension);

// Size text of a remote file row: 1 below 1,000 bytes, else bytes / 1024 rounded half away from
// zero, digits grouped by the user's thousands separator, then " Ko".
std::u16string RemoteSizeText(std::int64_t bytes);

// A local folder entry is listed when its attributes carry the normal, archive or system bit
// (an entry whose attributes cannot be read answers with every bit set, and is listed).
inline constexpr std::uint32_t kListedAttributeMask = 0xA4;
inline bool IsListedLocalEntry(std::uint32_t attributes) { return (attributes & kListedAttributeMask) != 0; }
// What the local list shows: a listed entry but one that carries the system bit alone, which on
// this platform marks a named pipe, a device or a socket (opening a pipe would wait for a writer
// for ever, and none of them is a file to send).
inline bool IsListedLocalFile(std::uint32_t attributes) {
  return IsListedLocalEntry(attributes) && (attributes & ~std::uint32_t{0x07}) != 0;
}

// A new remote directory name is sent as typed unless it holds "/", "\" or a control character
// (C0, DEL or C1), or is "." or "..", which would create or target another path.
bool IsSendableDirectoryName(std::u16string_view name);

// The progress bar's range and value for a transfer progress report: the maximum is the file's
// byte count (at least 1, so a 0-byte file keeps a valid range), the value is clamped into the
// range, and a finished file shows a full bar.
struct ProgressRange {
  double max = 1;
  double value = 0;
  bool finished = false;
};
ProgressRange ProgressOf(std::int64_t bytesTransferred, std::int64_t totalBytes);

}  // namespace zelmar::ftp
