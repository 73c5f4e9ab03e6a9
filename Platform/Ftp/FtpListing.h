// Pure helpers of the FTP client for what the server sends: folder listings (Unix and DOS
// styles), how a name's bytes are shown, and server replies cleaned for messages with the
// password masked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zftp::listing {

enum class EntryType { File, Folder, Link };

struct Entry {
  std::string name;  // the server's bytes, leading and inner blanks kept
  EntryType type = EntryType::File;
  std::int64_t length = 0;
};

// One line of a LIST reply, without its line end. nullopt for lines that are no entry ("total
// 12", blank or unreadable lines). A link's " -> target" is cut off its name. The name is not
// checked here (see IsPlainEntryName).
std::optional<Entry> ParseLine(std::string_view line);

// True when a name can stand for an entry of the folder: not empty, not "." or "..", no "/", no
// C0 control character or DEL, and, when the name is UTF-8, no C1 control character either.
bool IsPlainEntryName(std::string_view name);

// How a name's bytes are shown: decoded as UTF-8 when they are UTF-8, else as Latin-1.
bool IsUtf8(std::string_view bytes);
std::u16string DisplayName(std::string_view bytes);

// Replaces each occurrence of `secret` in `raw` by "***". A secret shorter than four characters
// is replaced only where it stands as a whole word (no letter or digit on either side), so that
// a one-letter password neither garbles nor spells out the text around it.
std::string MaskSecret(std::string raw, std::string_view secret);
// A server reply line made fit for a message: control characters become blanks, trailing blanks
// go, and a reply longer than `limit` bytes is cut (on a UTF-8 boundary) and ends in "...".
std::string CleanReply(std::string_view line, std::size_t limit = 300);

// How a line of a server reply starts: its three-digit code followed by nothing or a blank (the
// reply's last line), or by "-" (a reply of several lines goes on after it). Nothing for a line
// that starts otherwise (a line inside a reply of several).
struct ReplyLine {
  int code = 0;
  bool goesOn = false;  // "NNN-"
};
std::optional<ReplyLine> ReadReplyLine(std::string_view line);

// A whole LIST reply split into lines (LF or CR LF ends) and read. Blank lines and "total N"
// lines are skipped; a line that cannot be read is counted and skipped alone (the entries around
// it stay). Entries whose name could not be a plain entry of the folder (see IsPlainEntryName)
// are left out, each alone.
struct ParsedListing {
  std::vector<Entry> entries;
  std::size_t unreadableLines = 0;
};
ParsedListing ParseListing(std::string_view data);

}  // namespace zftp::listing
