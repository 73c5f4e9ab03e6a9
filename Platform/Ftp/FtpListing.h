// Pure helpers of the FTP client for what the server sends: folder listings (Unix and DOS
// styles), how a name's bytes are shown, server replies cleaned for messages with the password
// masked, and the text test and line-end conversion of text-mode transfers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Whether a file's content is text, fed in pieces: no NUL byte and no UTF-16 or UTF-32
// byte-order mark at the start.
class TextContentCheck {
 public:
  void Feed(std::string_view bytes);
  bool IsText() const { return !binary_; }

 private:
  std::string head_;  // the first bytes, until the byte-order mark question is settled
  bool binary_ = false;
  bool headDone_ = false;
};

// CR LF -> LF, fed in pieces (a CR at the end of a piece waits for the next); a lone CR stays.
class CrLfToLf {
 public:
  // Appends the converted bytes of `in` to `out`.
  void Feed(std::string_view in, std::string& out);
  // The end of the input: a held CR is let out.
  void Finish(std::string& out);

 private:
  bool heldCr_ = false;
};

}  // namespace zftp::listing
