// The characters nobody sees, by kind: what ends a line, what shows nothing or changes what is
// around it, the blanks; and the visible characters that none of the kinds takes.
#include <gtest/gtest.h>

#include <cstdio>
#include <string_view>

#include "Text/Unseen.h"

namespace {

using ztext::IsUnseen;
using ztext::Unseen;

TEST(Unseen, EachKindTakesItsCharactersAndTheKindsBeforeIt) {
  struct Case {
    char32_t c;
    bool breaksLine, invisible, invisibleOrBlank;
  };
  const Case cases[] = {
      // Controls, and the line and paragraph separators.
      {U'\t', true, true, true},
      {U'\n', true, true, true},
      {U'\r', true, true, true},
      {0x1B, true, true, true},
      {0x7F, true, true, true},
      {0x85, true, true, true},
      {0x9B, true, true, true},
      {0x2028, true, true, true},
      {0x2029, true, true, true},
      // Format characters: bidirectional controls, zero widths, the byte-order mark, soft hyphen.
      {0x00AD, false, true, true},
      {0x061C, false, true, true},
      {0x200B, false, true, true},
      {0x200C, false, true, true},
      {0x200D, false, true, true},
      {0x200E, false, true, true},
      {0x200F, false, true, true},
      {0x202A, false, true, true},
      {0x202E, false, true, true},
      {0x2060, false, true, true},
      {0x2066, false, true, true},
      {0x2069, false, true, true},
      {0xFEFF, false, true, true},
      {0xE0001, false, true, true},
      // Other default-ignorable code points, noncharacters and lone surrogates.
      {0xFE0F, false, true, true},
      {0x115F, false, true, true},
      {0x3164, false, true, true},
      {0xFDD0, false, true, true},
      {0xFFFE, false, true, true},
      {0xFFFF, false, true, true},
      {0x1FFFE, false, true, true},
      {0xD800, false, true, true},
      {0xDC80, false, true, true},
      // Blanks.
      {U' ', false, false, true},
      {0xA0, false, false, true},
      {0x1680, false, false, true},
      {0x2000, false, false, true},
      {0x200A, false, false, true},
      {0x202F, false, false, true},
      {0x205F, false, false, true},
      {0x3000, false, false, true},
      // Visible characters.
      {U'a', false, false, false},
      {U'-', false, false, false},
      {U'~', false, false, false},
      {0xE9, false, false, false},
      {0xB7, false, false, false},
      {0x2010, false, false, false},
      {0x4E2D, false, false, false},
      {0xE000, false, false, false},
      {0xFFFD, false, false, false},
      {0x1F600, false, false, false},
  };
  for (const Case& c : cases) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c.c));
    SCOPED_TRACE(name);
    EXPECT_EQ(IsUnseen(c.c, Unseen::LineBreaks), c.breaksLine);
    EXPECT_EQ(IsUnseen(c.c, Unseen::Invisible), c.invisible);
    EXPECT_EQ(IsUnseen(c.c, Unseen::InvisibleOrBlank), c.invisibleOrBlank);
  }
}

TEST(Unseen, RemovingKeepsEveryOtherCharacterWhole) {
  struct Case {
    std::u16string_view text;
    Unseen kind;
    std::u16string_view left;
  };
  const Case cases[] = {
      {u"a\u200Bb\uFEFFc", Unseen::Invisible, u"abc"},
      {u"\U0001F600\u202Ex\U000E0001", Unseen::Invisible, u"\U0001F600x"},  // pairs judged whole
      {u"a\xDC80"
       u"b\xD83D",
       Unseen::Invisible, u"ab"},  // lone surrogates
      {u"a b\u2028c\td", Unseen::LineBreaks, u"a bcd"},
      {u"a b\u3000c\u200Dd", Unseen::InvisibleOrBlank, u"abcd"},
      {u"", Unseen::InvisibleOrBlank, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ztext::WithoutUnseen(c.text, c.kind), c.left);
}

}  // namespace
