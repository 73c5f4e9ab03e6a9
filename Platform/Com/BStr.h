// Length-prefixed UTF-16 strings, the text type at every component boundary.
//
// A BSTR points at the first character; the 32-bit byte length sits just before it and a NUL
// follows the last character. The null BSTR counts as the empty string everywhere.
// Every allocation goes through one process-wide allocator that counts live strings and can be
// told to fail, so that tests can check for leaks and exercise out-of-memory paths.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "Status.h"

namespace zcom {

using BSTR = char16_t*;

// nullptr when the allocator refuses (out of memory).
BSTR SysAllocStringLen(const char16_t* text, std::uint32_t length);
BSTR SysAllocString(std::u16string_view text);
void SysFreeString(BSTR s);
std::uint32_t SysStringLen(const char16_t* s);
std::u16string_view BstrView(const char16_t* s);

// Allocates a copy of text into *out (freeing nothing first). S_OK or E_OUTOFMEMORY with *out null.
HRESULT AllocInto(std::u16string_view text, BSTR* out);

namespace alloc {
// Number of BSTRs allocated and not yet freed, in the whole process.
long LiveStrings();
// The next `count` allocations succeed, every later one fails, until Reset(). -1 = never fail.
void FailAfter(long count);
void Reset();

// Makes allocations fail while it lives (after `allowed` more successes).
class ScopedFailure {
 public:
  explicit ScopedFailure(long allowed = 0) { FailAfter(allowed); }
  ~ScopedFailure() { Reset(); }
  ScopedFailure(const ScopedFailure&) = delete;
  ScopedFailure& operator=(const ScopedFailure&) = delete;
};
}  // namespace alloc

// Owning wrapper for a BSTR.
class BStr {
 public:
  BStr() = default;
  explicit BStr(std::u16string_view text) : p_(SysAllocString(text)) {}
  BStr(const BStr& o) : p_(o.p_ ? SysAllocStringLen(o.p_, SysStringLen(o.p_)) : nullptr) {}
  BStr(BStr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  BStr& operator=(BStr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~BStr() { SysFreeString(p_); }

  static BStr Attach(BSTR p) {
    BStr b;
    b.p_ = p;
    return b;
  }
  BSTR Detach() {
    BSTR p = p_;
    p_ = nullptr;
    return p;
  }
  // Frees the current string and hands out the slot for an out parameter.
  BSTR* Out() {
    SysFreeString(p_);
    p_ = nullptr;
    return &p_;
  }
  BSTR Get() const { return p_; }
  std::u16string_view View() const { return BstrView(p_); }
  std::u16string Str() const { return std::u16string(View()); }
  std::uint32_t Length() const { return SysStringLen(p_); }
  bool Empty() const { return Length() == 0; }

 private:
  BSTR p_ = nullptr;
};

// UTF-8 <-> UTF-16 (ICU). Ill-formed input is replaced with U+FFFD rather than rejected.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Lossless byte strings through UTF-16, for file and server names that need not be UTF-8.
// Well-formed UTF-8 is decoded; every byte that is not part of a well-formed sequence (stray
// continuation bytes, overlong forms, encoded surrogates, values above U+10FFFF, cut sequences)
// becomes the lone surrogate U+DC00 + byte, i.e. one of U+DC80..U+DCFF.
std::u16string Utf8ToUtf16Lossless(std::string_view bytes);
// The inverse: a lone surrogate U+DC80..U+DCFF gives back its byte, everything else is encoded as
// UTF-8. Utf16ToUtf8Lossless(Utf8ToUtf16Lossless(b)) == b for every byte string b. Other lone
// surrogates (never produced by the decoder) become U+FFFD.
std::string Utf16ToUtf8Lossless(std::u16string_view text);

// The character that starts at text[at] (at < text.size()): a surrogate pair as its code point,
// any other unit, a lone surrogate too, as itself. *units receives the units it takes (1 or 2).
char32_t CharacterAt(std::u16string_view text, std::size_t at, std::size_t* units);

}  // namespace zcom
