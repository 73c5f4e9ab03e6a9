/*
 * Copies the text without the one character the format drops; any other format returns an
 * unchanged copy.
 */
#include "ModConvert.h"

namespace zelmar::shared {

std::u16string ConvertLineEnds(std::u16string_view text, std::int32_t format) {
  char16_t drop;
  switch (format) {
    case sfUnix: drop = u'\r'; break;
    case sfMac: drop = u'\n'; break;
    default: return std::u16string(text);
  }
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != drop) out += c;
  return out;
}

}  // namespace zelmar::shared
