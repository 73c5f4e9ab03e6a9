/*
 * Reads what an FTP server sends: LIST lines in Unix or DOS style, name bytes shown as UTF-8 or
 * Latin-1, and reply lines made fit for messages. ParseListing splits the reply into lines and
 * hands each to ParseLine, which tries the Unix form first and the DOS form second. It keeps only
 * entries that pass IsPlainEntryName. IsUtf8 is the shared test behind DisplayName and the name
 * checks. MaskSecret and CleanReply prepare server text before it is shown.
 */
#include "Ftp/FtpListing.h"

#include <cstring>
#include <vector>

#include "Com/BStr.h"

namespace zftp::listing {

namespace {

struct Token {
  std::size_t begin;
  std::size_t end;
};

// The blank-separated tokens of a line, at most `limit` of them.
std::vector<Token> Tokens(std::string_view line, std::size_t limit) {
  // Splits on the space character only, and records offsets rather than copies so callers can take
  // the rest of the line, blanks included, from a token's end.
  std::vector<Token> out;
  std::size_t pos = 0;
  while (out.size() < limit) {
    while (pos < line.size() && line[pos] == ' ') ++pos;
    if (pos >= line.size()) break;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ') ++end;
    out.push_back({pos, end});
    pos = end;
  }
  return out;
}

bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A byte count; nullopt when it is not a number or does not fit.
std::optional<std::int64_t> Size(std::string_view s) {
  // At most 18 digits always fit in int64 (maximum about 9.2e18, 19 digits), so the loop below
  // cannot overflow.
  if (!IsDigits(s) || s.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value;
}

bool IsMonth(std::string_view s) {
  static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
  if (s.size() != 3) return false;
  char lower[3];
  for (int i = 0; i < 3; ++i) lower[i] = static_cast<char>((s[i] >= 'A' && s[i] <= 'Z') ? s[i] - 'A' + 'a' : s[i]);
  for (const char* m : kMonths)
    if (std::memcmp(lower, m, 3) == 0) return true;
  return false;
}

bool IsTimeOrYear(std::string_view s) {
  // Accepts a four-digit year such as "2020", or "H:MM" / "HH:MM" such as "9:05" or "10:00".
  if (s.size() == 4 && IsDigits(s)) return true;
  const std::size_t colon = s.find(':');
  return colon != std::string_view::npos && colon >= 1 && colon <= 2 && s.size() == colon + 3 &&
         IsDigits(s.substr(0, colon)) && IsDigits(s.substr(colon + 1));
}

std::optional<Entry> ParseUnixLine(std::string_view line) {
  // strchr also matches the terminating zero, so the extra test rejects a zero byte; the same
  // holds for the permission loop below.
  if (line.size() < 11 || !std::strchr("-dlbcps", line[0]) || line[0] == '\0') return std::nullopt;
  for (int i = 1; i <= 9; ++i)
    if (!std::strchr("rwxsStTl-", line[i]) || line[i] == '\0') return std::nullopt;
  // The date (month, day, time or year) follows the size; the name follows the date after one
  // blank, so leading blanks of a name are kept.
  const std::vector<Token> tokens = Tokens(line, 12);
  auto text = [&](std::size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
  // Looks for month, day, then time or year, with a number just before them as the size. In
  // "-rw-r--r-- 1 u g 1234 Jan 05 10:00 my file" this matches at k=5, size "1234", and the name
  // becomes "my file".
  for (std::size_t k = 2; k + 2 < tokens.size(); ++k) {
    if (!IsMonth(text(k)) || !IsDigits(text(k + 1)) || text(k + 1).size() > 2 || !IsTimeOrYear(text(k + 2)) ||
        !IsDigits(text(k - 1)))
      continue;
    // Exactly one blank is skipped, so extra leading blanks stay part of the name.
    const std::size_t nameStart = tokens[k + 2].end + 1;
    if (nameStart >= line.size()) return std::nullopt;
    const std::optional<std::int64_t> size = Size(text(k - 1));
    if (!size) return std::nullopt;
    Entry entry;
    entry.name = std::string(line.substr(nameStart));
    entry.length = *size;
    // Types b, c, p and s are read as File.
    entry.type = line[0] == 'd' ? EntryType::Folder : line[0] == 'l' ? EntryType::Link : EntryType::File;
    if (entry.type == EntryType::Link) {
      // The name is cut at the first " -> ", so a link name that itself contains " -> " loses the
      // rest.
      const std::size_t arrow = entry.name.find(" -> ");
      if (arrow != std::string::npos) entry.name.resize(arrow);
    }
    return entry;
  }
  return std::nullopt;
}

constexpr std::size_t kDirColumnBlanks = 10;

// "01-02-20  10:00AM       <DIR>          name" or "... 1234 name".
std::optional<Entry> ParseDosLine(std::string_view line) {
  const std::vector<Token> tokens = Tokens(line, 3);
  if (tokens.size() < 3) return std::nullopt;
  auto text = [&](std::size_t i) { return line.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
  const std::string_view date = text(0), time = text(1), size = text(2);
  // The DOS date is at least 8 characters of digits and dashes, as in "01-02-20"; the time is
  // "10:00AM" style, with AM or PM glued on.
  if (date.size() < 8 || date.find_first_not_of("0123456789-") != std::string_view::npos) return std::nullopt;
  if (time.size() < 6 || (time.substr(time.size() - 2) != "AM" && time.substr(time.size() - 2) != "PM") ||
      !IsTimeOrYear(time.substr(0, time.size() - 2)))
    return std::nullopt;
  // A size is right-aligned and followed by one blank; "<DIR>" is left-aligned in a column of 14
  // and a blank, so the name starts 10 blanks after it. Blanks beyond those belong to the name.
  std::size_t nameStart = tokens[2].end + 1;
  if (size == "<DIR>") {
    std::size_t blanks = 0;
    while (tokens[2].end + blanks < line.size() && line[tokens[2].end + blanks] == ' ') ++blanks;
    // With fewer than 10 blanks after "<DIR>", all of them are skipped; with 12, the name keeps 2
    // leading blanks.
    nameStart = tokens[2].end + (blanks >= kDirColumnBlanks ? kDirColumnBlanks : blanks);
  }
  if (nameStart >= line.size()) return std::nullopt;
  Entry entry;
  entry.name = std::string(line.substr(nameStart));
  if (size == "<DIR>") {
    entry.type = EntryType::Folder;
  } else {
    const std::optional<std::int64_t> length = Size(size);
    if (!length) return std::nullopt;
    entry.length = *length;
  }
  return entry;
}

}  // namespace

std::optional<Entry> ParseLine(std::string_view line) {
  // Unix is tried first; a line that fits neither form yields nullopt.
  if (std::optional<Entry> entry = ParseUnixLine(line)) return entry;
  return ParseDosLine(line);
}

bool IsUtf8(std::string_view bytes) {
  // The lossless decoding maps each undecodable byte into U+DC80..U+DCFF, so any such unit means
  // the bytes are not UTF-8.
  for (char16_t c : zcom::Utf8ToUtf16Lossless(bytes))
    if (c >= 0xDC80 && c <= 0xDCFF) return false;  // an undecodable byte
  return true;
}

std::u16string DisplayName(std::string_view bytes) {
  if (IsUtf8(bytes)) return zcom::Utf8ToUtf16(bytes);
  std::u16string out;
  out.reserve(bytes.size());
  // In the Latin-1 reading each byte becomes the code point of the same value.
  for (unsigned char c : bytes) out += static_cast<char16_t>(c);
  return out;
}

bool IsPlainEntryName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '/') return false;
  // C1 controls are checked only after UTF-8 decoding; in raw bytes 0x80..0x9F are also UTF-8
  // continuation bytes.
  if (IsUtf8(name))
    for (char16_t c : zcom::Utf8ToUtf16(name))
      if (c >= 0x80 && c <= 0x9F) return false;
  return true;
}

std::string MaskSecret(std::string raw, std::string_view secret) {
  if (secret.empty()) return raw;
  auto wordByte = [](unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  };
  // Bytes of 0x80 and above count as word bytes, so letters beyond ASCII also stop a short secret
  // from matching. For secret "ab" in "cab ab", the first hit is skipped and the text becomes "cab
  // ***".
  const bool wholeWordOnly = secret.size() < 4;
  std::size_t pos = 0;
  while ((pos = raw.find(secret, pos)) != std::string::npos) {
    const std::size_t end = pos + secret.size();
    const bool alone = (pos == 0 || !wordByte(static_cast<unsigned char>(raw[pos - 1]))) &&
                       (end == raw.size() || !wordByte(static_cast<unsigned char>(raw[end])));
    if (wholeWordOnly && !alone) {
      ++pos;
      continue;
    }
    // Scanning resumes after the "***" so the replacement is never searched again.
    raw.replace(pos, secret.size(), "***");
    pos += 3;
  }
  return raw;
}

std::string CleanReply(std::string_view line, std::size_t limit) {
  std::string out;
  for (unsigned char c : line) {
    if (out.size() >= limit) break;
    out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
  }
  if (line.size() > limit) {
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    // Trailing continuation bytes, then their lead byte, are dropped, so the last multibyte
    // character goes whole and no cut sequence remains before "...".
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
    out += "...";
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::optional<ReplyLine> ReadReplyLine(std::string_view line) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // "226 Done" gives 226 and false, "150-Opening" gives 150 and true, and " 226" gives nullopt.
  if (line.size() < 3 || !digit(line[0]) || !digit(line[1]) || !digit(line[2])) return std::nullopt;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return std::nullopt;
  return ReplyLine{(line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'), line.size() > 3 && line[3] == '-'};
}

ParsedListing ParseListing(std::string_view data) {
  ParsedListing out;
  std::size_t pos = 0;
  while (pos < data.size()) {
    std::size_t end = data.find('\n', pos);
    if (end == std::string_view::npos) end = data.size();
    std::string_view line = data.substr(pos, end - pos);
    // A last line with no line feed ends at the data's end; pos then passes the size and the loop
    // stops.
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only lines starting with "total " are skipped, so "total" alone falls through and is counted
    // as unreadable.
    if (line.empty() || line.substr(0, 6) == "total ") continue;
    std::optional<Entry> entry = ParseLine(line);
    // Names that fail IsPlainEntryName are dropped without being counted as unreadable.
    if (!entry)
      ++out.unreadableLines;
    else if (IsPlainEntryName(entry->name))
      out.entries.push_back(std::move(*entry));
  }
  return out;
}

}  // namespace zftp::listing
