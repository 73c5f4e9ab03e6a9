// Font objects by handle, as the styling utilities create, read and delete them. Handle
// kDefaultGuiFont is the font the platform gives every control: it can be read, never deleted.
#pragma once
#include <cstdint>
#include <string>

namespace zcontrols {

struct LogFont {
  std::u16string faceName = u"MS Sans Serif";
  std::int32_t height = -11;
  std::int32_t weight = 400;  // 400 normal, 700 bold
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strikeOut = 0;
  bool operator==(const LogFont&) const = default;
};

inline constexpr std::int32_t kDefaultGuiFont = 1;

namespace fonts {
// A new font; its handle (> 1).
std::int32_t CreateFontIndirect(const LogFont& font);
// False when the handle names no font.
bool GetObject(std::int32_t handle, LogFont* out);
// False when the handle names no font or the default font.
bool DeleteObject(std::int32_t handle);
// Fonts created and not yet deleted.
int LiveFonts();
}  // namespace fonts

}  // namespace zcontrols
