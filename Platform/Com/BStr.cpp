#include "BStr.h"

#include <unicode/ustring.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace zcom {

namespace {
// Process-wide state. The platform layer is linked into every library and every host with default
// symbol visibility, so a host that exports its symbols makes all libraries share this one copy.
std::atomic<long> g_live{0};
std::atomic<long> g_failAfter{-1};

bool AllowAllocation() {
  long n = g_failAfter.load();
  while (n >= 0) {
    if (n == 0) return false;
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
  if (length > 0x3FFFFFF0u) return nullptr;
  if (!AllowAllocation()) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(std::uint32_t) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  std::uint32_t bytes = length * sizeof(char16_t);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(std::uint32_t));
  if (text && length) std::memcpy(chars, text, bytes);
  else if (length) std::memset(chars, 0, bytes);
  chars[length] = u'\0';
  ++g_live;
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
  return bytes / sizeof(char16_t);
}

std::u16string_view BstrView(const char16_t* s) { return s ? std::u16string_view(s, SysStringLen(s)) : std::u16string_view(); }

HRESULT AllocInto(std::u16string_view text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocString(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  if (text.empty()) return {};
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
  std::string out(text.size() * 3 + 1, '\0');
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &len, reinterpret_cast<const UChar*>(text.data()),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(len));
  return out;
}

}  // namespace zcom
