/*
 * Classifies characters by ICU category and properties in three nested kinds, each adding to the
 * one before, and removes the characters of a kind from a text.
 */
#include "Text/Unseen.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <cstdint>

namespace ztext {

bool IsUnseen(char32_t c, Unseen kind) {
  const auto code = static_cast<UChar32>(c);
  const auto type = static_cast<UCharCategory>(u_charType(code));
  if (type == U_CONTROL_CHAR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR) return true;
  if (kind == Unseen::LineBreaks) return false;
  if (type == U_FORMAT_CHAR || type == U_SURROGATE || u_hasBinaryProperty(code, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
      u_hasBinaryProperty(code, UCHAR_NONCHARACTER_CODE_POINT))
    return true;
  return kind == Unseen::InvisibleOrBlank && type == U_SPACE_SEPARATOR;
}

std::u16string WithoutUnseen(std::u16string_view text, Unseen kind) {
  std::u16string out;
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    const std::int32_t start = i;
    UChar32 c = 0;
    // U16_NEXT advances i past a whole surrogate pair or a single unit. A lone surrogate is thus
    // judged as its own code point, and kept characters are copied as their original units.
    U16_NEXT(text.data(), i, length, c);
    if (!IsUnseen(static_cast<char32_t>(c), kind)) out.append(text.substr(start, i - start));
  }
  return out;
}

}  // namespace ztext
