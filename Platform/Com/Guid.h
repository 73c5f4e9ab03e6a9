// 128-bit class, interface and library identifiers, written "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zcom {

struct Guid {
  std::array<std::uint8_t, 16> bytes{};

  // Parses the braced text form at compile time; an ill-formed literal fails to compile.
  static consteval Guid Parse(std::string_view text) {
    auto r = TryParse(text);
    if (!r) throw "ill-formed GUID literal";
    return *r;
  }
  static constexpr std::optional<Guid> TryParse(std::string_view text) {
    // 32 hex digits, four dashes and two braces make 38 characters, the same shape ToString
    // writes.
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
    Guid g;
    std::size_t n = 0;
    // i walks the 36 characters inside the braces; each hex pair advances it twice, so it lands
    // exactly on dash positions 9, 14, 19 and 24 and n ends at 16.
    for (std::size_t i = 1; i < 37; ++i) {
      if (i == 9 || i == 14 || i == 19 || i == 24) {
        if (text[i] != '-') return std::nullopt;
        continue;
      }
      // Digits may be either case; "0A" gives 0*16+10 = 10.
      int hi = Hex(text[i]), lo = Hex(text[i + 1]);
      if (hi < 0 || lo < 0) return std::nullopt;
      g.bytes[n++] = static_cast<std::uint8_t>(hi * 16 + lo);
      ++i;
    }
    return g;
  }
  std::string ToString() const;
  constexpr bool operator==(const Guid&) const = default;
  constexpr bool IsNull() const {
    for (auto b : bytes)
      if (b) return false;
    return true;
  }

 private:
  // Returns -1 for any character that is not a hex digit, which TryParse turns into nullopt.
  static constexpr int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
};

using IID = Guid;
using CLSID = Guid;

}  // namespace zcom

template <>
struct std::hash<zcom::Guid> {
  std::size_t operator()(const zcom::Guid& g) const noexcept {
    std::size_t h = 1469598103934665603ull;
    // FNV-1a over the sixteen bytes, so equal Guids hash equal.
    for (auto b : g.bytes) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
