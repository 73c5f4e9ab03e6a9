// Characters that a reader does not see as themselves, by the Unicode character properties (ICU):
// what ends a line for some reader, what shows nothing or changes what is around it, and blanks.
// One rule for every place where such a character must be refused, removed, encoded or escaped.
//
//   IsUnseen(U'\u200B', Unseen::Invisible)        -> true (zero width space)
//   IsUnseen(U' ', Unseen::Invisible)             -> false; IsUnseen(U' ', Unseen::InvisibleOrBlank) -> true
//
// Each kind holds the one before it:
// - LineBreaks: the controls (Cc: C0 with TAB, CR and LF; DEL; C1 with U+0085 NEXT LINE) and the
//   line and paragraph separators (Zl, Zp: U+2028, U+2029).
// - Invisible: also the format characters (Cf: bidirectional marks, embeddings, overrides and
//   isolates, zero width space and joiners, the byte-order mark U+FEFF, the soft hyphen), the other
//   default-ignorable code points (variation selectors, Hangul fillers, ...), the noncharacters
//   (U+FFFE, U+FFFF, U+FDD0..U+FDEF, ...) and lone surrogates (a name's byte that is not UTF-8).
// - InvisibleOrBlank: also the blanks (Zs: the space, no-break space, the typographic spaces, the
//   ideographic space).
#pragma once
#include <string>
#include <string_view>

namespace ztext {

enum class Unseen { LineBreaks, Invisible, InvisibleOrBlank };

bool IsUnseen(char32_t c, Unseen kind);

// The text without its characters of that kind (a surrogate pair judged as its one character).
std::u16string WithoutUnseen(std::u16string_view text, Unseen kind);

}  // namespace ztext
