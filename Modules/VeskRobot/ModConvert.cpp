/*
 * Rewrites CR LF text into the Unix or Mac form by dropping one of the two line-end characters
 * everywhere.
 */
#include "ModConvert.h"

namespace zelmar::robot {

std::u16string ConvertLineEnds(std::u16string_view text, std::int32_t format) {
  // Example: "a\r\nb" with sfUnix drops CR and gives "a\nb"; sfDos leaves drop at NUL.
  char16_t drop = format == sfUnix ? u'\r' : format == sfMac ? u'\n' : u'\0';
  if (drop == u'\0') return std::u16string(text);
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text)
    if (c != drop) out += c;
  return out;
}

}  // namespace zelmar::robot
