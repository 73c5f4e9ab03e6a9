// Text-mode helpers of the FTP client: whether a file's content is text, and the CR LF to LF
// conversion of text downloads. Both are fed in pieces and touch nothing but their arguments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zftp::text {

// Whether content is text, fed in pieces. Text has no NUL byte, no UTF-16 or UTF-32 byte-order
// mark at its start, and at most one control byte in a hundred (control bytes are 0x01-0x1F and
// 0x7F other than TAB, LF, FF and CR; at least one is allowed in any content). Any other byte
// (UTF-8, or a single-byte text's letters above 0x7F) counts as text. UTF-16 without a mark holds
// NUL or control bytes in nearly every line, so it is found binary too.
class TextContentCheck {
 public:
  void Feed(std::string_view bytes);
  // On what was fed so far.
  bool IsText() const { return !binary_ && (controls_ <= 1 || controls_ * 100 <= fed_); }
  std::int64_t Fed() const { return fed_; }

 private:
  char head_[2] = {};
  std::int64_t fed_ = 0;
  std::int64_t controls_ = 0;
  bool binary_ = false;
};

// CR LF -> LF, fed in pieces (a CR at the end of a piece waits for the next); a lone CR stays.
// Text downloads are turned back this way; ASCII uploads are handed over this way, as the transfer
// library turns every LF into CR LF on the wire.
class CrLfToLf {
 public:
  // Appends the converted bytes of `in` to `out`.
  void Feed(std::string_view in, std::string& out);
  // The end of the input: a held CR is let out.
  void Finish(std::string& out);

 private:
  bool heldCr_ = false;
};

}  // namespace zftp::text
