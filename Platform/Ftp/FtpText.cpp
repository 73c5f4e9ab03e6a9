/*
 * Judges whether streamed content is text, by spotting NUL bytes and a leading byte-order mark and
 * counting control bytes, and turns CR LF into LF across piece boundaries by holding back a
 * trailing CR.
 */
#include "Ftp/FtpText.h"

#include <algorithm>
#include <array>

namespace zftp::text {

namespace {

// 1 for the control bytes that do not occur in text, 2 for NUL.
constexpr std::array<unsigned char, 256> kControlKind = [] {
  std::array<unsigned char, 256> kind{};
  for (int c = 1; c < 0x20; ++c) kind[c] = 1;
  // TAB, LF, FF and CR are set back to 0, so they count as text.
  kind['\t'] = kind['\n'] = kind['\f'] = kind['\r'] = 0;
  kind[0x7F] = 1;
  kind[0] = 2;
  return kind;
}();

}  // namespace

void TextContentCheck::Feed(std::string_view bytes) {
  if (binary_ || bytes.empty()) return;
  // The first two bytes are kept across calls, so a mark split over two pieces is still seen.
  for (std::size_t i = 0; fed_ + static_cast<std::int64_t>(i) < 2 && i < bytes.size(); ++i)
    head_[fed_ + static_cast<std::int64_t>(i)] = bytes[i];
  const bool hadHead = fed_ >= 2;
  fed_ += static_cast<std::int64_t>(bytes.size());
  if (!hadHead && fed_ >= 2) {
    const std::string_view head(head_, 2);
    if (head == "\xFF\xFE" || head == "\xFE\xFF") {  // UTF-16 (or UTF-32 LE) byte-order mark
      binary_ = true;
      return;
    }
  }
  for (unsigned char c : bytes) {
    const unsigned char kind = kControlKind[c];
    if (kind == 2) {
      binary_ = true;
      return;
    }
    // The kind is 0 or 1 here, so this counts control bytes.
    controls_ += kind;
  }
}

void CrLfToLf::Feed(std::string_view in, std::string& out) {
  out.reserve(out.size() + in.size() + 1);
  for (char c : in) {
    // A held CR is let out only when no LF follows: "a\r\r\n" gives "a\r\n".
    if (heldCr_ && c != '\n') out += '\r';
    heldCr_ = c == '\r';
    if (!heldCr_) out += c;
  }
}

void CrLfToLf::Finish(std::string& out) {
  if (heldCr_) out += '\r';
  heldCr_ = false;
}

}  // namespace zftp::text
