/*
 * Provides length-prefixed UTF-16 strings and conversions between UTF-8 and UTF-16.
 * SysAllocStringLen stores a 32-bit byte count just before the pointer it returns and a terminator
 * after the text. SysStringLen, BstrView and SysFreeString all step back over that prefix, so they
 * must receive only pointers from this allocator or null. Two process-wide atomics count live
 * strings and can make allocations fail after a set number. The ICU converters substitute U+FFFD
 * for bad input, while the Lossless pair carry each undecodable UTF-8 byte through UTF-16 as a
 * lone low surrogate and back.
 */
#include "BStr.h"

#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zcom {

namespace {
// Process-wide state. The platform library is loaded once per process and linked by the host and
// every component library, so they all share this one copy.
std::atomic<long> g_live{0};
// A value of -1 means no limit. A value n of 0 or more is the number of allocations still allowed;
// at 0, every allocation fails until Reset or FailAfter.
std::atomic<long> g_failAfter{-1};

// Example: after FailAfter(2), the first two calls succeed (2 to 1, then 1 to 0), and the third
// and later calls return false.
bool AllowAllocation() {
  long n = g_failAfter.load();
  while (n >= 0) {
    if (n == 0) return false;
    // compare_exchange_weak reloads n when it fails, whether spuriously or because another thread
    // won. The loop then rechecks, so two threads cannot both take the last allowed allocation.
    if (g_failAfter.compare_exchange_weak(n, n - 1)) return true;
  }
  return true;
}
}  // namespace

namespace alloc {
long LiveStrings() { return g_live.load(); }
void FailAfter(long count) { g_failAfter.store(count); }
void Reset() { g_failAfter.store(-1); }
}  // namespace alloc

BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length) {
  // Lengths above this cap are refused before any allocation or counting.
  if (length > 0x3FFFFFF0u) return nullptr;
  if (!AllowAllocation()) return nullptr;
  // Example: length 3 takes 4 + 4 * 2 = 12 bytes, and the prefix stores 6, the byte count without
  // the terminator.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  std::uint32_t bytes = length * sizeof(char16_t);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
  // Null text with a nonzero length yields a zero-filled string. Length 0 yields only the
  // terminator.
  if (text && length)
    std::memcpy(chars, text, bytes);
  else if (length)
    std::memset(chars, 0, bytes);
  chars[length] = u'\0';
  ++g_live;
  // g_live counts the string until SysFreeString releases it, and LiveStrings reports that count.
  return chars;
}

BSTR SysAllocString(std::u16string_view text) {
  return SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
}

void SysFreeString(BSTR s) {
  if (!s) return;
  std::free(reinterpret_cast<unsigned char*>(s) - sizeof(std::uint32_t));
  --g_live;
}

std::uint32_t SysStringLen(const char16_t* s) {
  if (!s) return 0;
  std::uint32_t bytes;
  std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(s) - sizeof(std::uint32_t), sizeof bytes);
  // The prefix holds bytes, so halving it gives char16_t units: 6 gives 3. A null pointer has
  // length 0.
  return bytes / sizeof(char16_t);
}

std::u16string_view BstrView(const char16_t* s) {
  return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view();
}

HRESULT AllocInto(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  // UTF-8 never needs more UTF-16 units than it has bytes, so size + 1 is enough. An ICU error
  // returns empty, which looks the same as empty input.
  std::u16string out(text.size() + 1, u'\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &len, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  if (text.empty()) return {};
  // No UTF-16 unit needs more than 3 bytes: a BMP unit takes at most 3, and a surrogate pair takes
  // 4 for its two units.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

namespace {
// Length of the well-formed UTF-8 sequence at the start of s and its code point, or 0 if the
// first byte does not start one (RFC 3629 table: no overlongs, no surrogates, at most U+10FFFF).
std::size_t DecodeOne(std::string_view s, char32_t& cp) {
  // s must not be empty, since byte(0) is read unchecked. The lossless loop only calls this on a
  // non-empty view.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(0);
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  std::size_t n;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3;
    cp = b0 & 0x0F;
    // These narrowed ranges for the second byte follow the UTF-8 standard. E0 needs A0 or above to
    // exclude overlongs, ED stops at 9F to exclude surrogates, F0 needs 90 or above, and F4 stops
    // at 8F to keep the result at most U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    const unsigned char b = byte(i);
    const unsigned char low = i == 1 ? lo : 0x80, high = i == 1 ? hi : 0xBF;
    if (b < low || b > high) return 0;
    // Example: C3 A9 starts with cp = 0x03, then (0x03 << 6) | 0x29 = 0xE9, which is é.
    cp = (cp << 6) | (b & 0x3F);
  }
  return n;
}

void AppendUtf8(std::string& out, char32_t cp) {
  // Example: 0xE9 goes through the two-byte branch as 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
}  // namespace

std::u16string Utf8ToUtf16Lossless(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t cp = 0;
    std::size_t n = DecodeOne(bytes, cp);
    if (n == 0) {
      // Any byte that fails to decode is 0x80 or above, because lower bytes always decode. It
      // therefore lands in U+DC80..U+DCFF, which never occurs as valid decoded text.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0]));
      n = 1;
    } else if (cp >= 0x10000) {
      // Example: U+1F600 gives 0xF600 after subtracting 0x10000, producing D83D followed by DE00.
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    bytes.remove_prefix(n);
  }
  return out;
}

std::string Utf16ToUtf8Lossless(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0, units = 1; i < text.size(); i += units) {
    const char32_t c = CharacterAt(text, i, &units);
    // Reverses the lossless mapping: any lone unit in DC80..DCFF becomes its raw byte. Other
    // unpaired surrogates become U+FFFD.
    if (c >= 0xDC80 && c <= 0xDCFF) {
      out += static_cast<char>(c - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

// units must not be null. Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 with
// units 2. A lone surrogate comes back unchanged with units 1.
char32_t CharacterAt(std::u16string_view text, std::size_t at, std::size_t* units) {
  const char16_t c = text[at];
  if (IsHighSurrogate(c) && at + 1 < text.size() && IsLowSurrogate(text[at + 1])) {
    *units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
  }
  *units = 1;
  return c;
}

}  // namespace zcom
