// Percent-encoding (%XX, upper-case hex) of text that goes into a URL, a robots.txt line or any
// other place where some characters would end or change what they stand in. The caller says
// which characters it keeps as they are; every other one is written as the %XX of each of its
// UTF-8 bytes.
//
//   PercentEncode(u"/my docs/a#1.htm", KeepInUrlPath)     ->  u"/my%20docs/a%231.htm"
//   PercentEncodeBytes("a b/\xE9", IsUrlUnreserved)       ->  "a%20b%2F%E9"
//
// where KeepInUrlPath is the caller's own rule (letters, digits, "-._~/"). Pure text work.
#pragma once
#include <string>
#include <string_view>

namespace ztext {

// Whether a character goes into the encoded text as it is. Called with each character of the
// text (a surrogate pair as its one code point, a lone surrogate as itself), or with each byte
// (0 to 255) for PercentEncodeBytes.
using KeepFn = bool (*)(char32_t c);

// The unreserved characters of a URL: ASCII letters and digits, "-", ".", "_" and "~". Every
// reader takes them as they are in any part of a URL.
bool IsUrlUnreserved(char32_t c);

// The text with every character that `keep` refuses replaced by the %XX of its UTF-8 bytes. A
// lone surrogate U+DC80..U+DCFF stands for a byte of a name that is not UTF-8 (see
// zcom::Utf8ToUtf16Lossless) and is written as that byte ("%E9"); any other lone surrogate as the
// bytes of U+FFFD. The characters kept stay as they are, so the result is ASCII only when `keep`
// keeps nothing else.
std::u16string PercentEncode(std::u16string_view text, KeepFn keep);

// The bytes with every byte that `keep` refuses replaced by its %XX.
std::string PercentEncodeBytes(std::string_view bytes, KeepFn keep);

}  // namespace ztext
