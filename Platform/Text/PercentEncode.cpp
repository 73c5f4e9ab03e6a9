/*
 * Percent-encodes UTF-16 text character by character, or raw bytes one by one. It keeps what the
 * caller's rule accepts and writes every other byte as % with two upper-case hex digits.
 */
#include "Text/PercentEncode.h"

#include "Com/BStr.h"

namespace ztext {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

template <class String>
void AppendEscaped(String& out, unsigned char byte) {
  out += static_cast<typename String::value_type>('%');
  // High nibble first, then low nibble: byte 0xE9 becomes "%E9".
  out += static_cast<typename String::value_type>(kHex[byte >> 4]);
  out += static_cast<typename String::value_type>(kHex[byte & 0xF]);
}

}  // namespace

bool IsUrlUnreserved(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || c == U'-' || c == U'.' ||
         c == U'_' || c == U'~';
}

std::u16string PercentEncode(std::u16string_view text, KeepFn keep) {
  std::u16string out;
  out.reserve(text.size());
  // CharacterAt sets units to the code units the character spans, so a surrogate pair is judged
  // and copied as one character.
  for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
    const char32_t c = zcom::CharacterAt(text, i, &units);
    const std::u16string_view character = text.substr(i, units);
    if (keep(c)) {
      out += character;
    } else {
      for (unsigned char byte : zcom::Utf16ToUtf8Lossless(character)) AppendEscaped(out, byte);
    }
  }
  return out;
}

std::string PercentEncodeBytes(std::string_view bytes, KeepFn keep) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char byte : bytes) {
    if (keep(byte)) {
      out += static_cast<char>(byte);
    } else {
      AppendEscaped(out, byte);
    }
  }
  return out;
}

}  // namespace ztext
