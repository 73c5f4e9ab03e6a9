// The text test and line-end conversion of text-mode transfers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ftp/FtpText.h"

namespace zftp::text {
namespace {

// Each case is fed piece by piece, so a verdict must not depend on where the content is split. A
// UTF-16 byte-order mark cut across two pieces ("\xff" then "\xfe") is still caught. A NUL is
// caught as well. A UTF-8 byte-order mark still counts as text, and so does no input at all.
TEST(FtpText, TextContentAndLineEndsAcrossPieces) {
  struct Case {
    std::vector<std::string> pieces;
    bool text;
  };
  for (const Case& c : std::vector<Case>{{{"plain\r\n", "text"}, true},
                                         {{"\xff", "\xfe", "u16"}, false},
                                         {{"\xfe\xff"}, false},
                                         {{"abc", std::string("d\0e", 3)}, false},
                                         {{"\xef\xbb\xbfutf-8 with bom"}, true},
                                         {{}, true}}) {
    TextContentCheck check;
    for (const std::string& p : c.pieces) check.Feed(p);
    EXPECT_EQ(check.IsText(), c.text) << (c.pieces.empty() ? "" : c.pieces[0]);
  }
  // Trace: the CR that ends "a\r" is held until "\n" arrives and becomes one LF. In "b\r\r\n" only
  // the second CR pairs with the LF, so the first stays. The CR inside "lone\rcr" stays because no
  // LF follows it. Finish writes out the CR held at the very end.
  CrLfToLf convert;
  std::string out;
  for (const char* piece : {"a\r", "\nb\r\r", "\nlone\rcr\r"}) convert.Feed(piece, out);
  convert.Finish(out);
  EXPECT_EQ(out, "a\nb\r\nlone\rcr\r");
}

TEST(FtpText, ContentIsJudgedByItsControlBytesAsWellAsNulAndMarks) {
  // NULs are replaced, so only the control-byte rule can reject this content.
  std::string randomBytes;  // random bytes with every NUL replaced
  std::uint32_t state = 7;
  for (int i = 0; i < 4096; ++i) {
    state = state * 1664525u + 1013904223u;
    const char c = static_cast<char>(state >> 24);
    randomBytes += c == 0 ? 'x' : c;
  }
  std::string longText;
  // Forty CR LF lines with Latin-1 bytes such as 0xe7 and 0xe9, which are not valid UTF-8.
  for (int i = 0; i < 40; ++i)
    longText +=
        "Une ligne de texte en fran\xe7"
        "ais, \xe9t\xe9 comme hiver.\r\n";
  struct Case {
    const char* what;
    std::string content;
    bool text;
  };
  // A single escape in about 2 KB of text, or one control byte on its own, still passes. Five 0x01
  // bytes in 50 do not pass.
  const std::vector<Case> cases = {
      {"UTF-8 with tabs and form feeds", "caf\xc3\xa9\tlatte\f\npage two\n", true},
      {"Latin-1 text", longText, true},
      {"one escape in a long text", longText + "\x1b[0m", true},
      {"random bytes without NUL", randomBytes, false},
      {"UTF-16 of Cyrillic without a mark", "\x1f\x04\x40\x04\x38\x04\x32\x04\x35\x04\x42\x04", false},
      {"UTF-16 of ASCII without a mark", std::string("a\0b\0", 4), false},
      {"control bytes in one line in ten", std::string(5, '\x01') + std::string(45, 'a'), false},
      {"a lone control byte", "\x1a", true},
      {"empty", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextContentCheck whole;
    whole.Feed(c.content);
    EXPECT_EQ(whole.IsText(), c.text);
    // Pieces of 7 bytes cut through UTF-8 sequences and UTF-16 pairs. Fed() must still count every
    // byte.
    TextContentCheck pieces;  // the same in pieces of 7 bytes
    for (std::size_t i = 0; i < c.content.size(); i += 7) pieces.Feed(std::string_view(c.content).substr(i, 7));
    EXPECT_EQ(pieces.IsText(), c.text);
    EXPECT_EQ(pieces.Fed(), static_cast<std::int64_t>(c.content.size()));
  }
}

}  // namespace
}  // namespace zftp::text
