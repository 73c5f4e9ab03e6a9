/*
 * Keeps a process-wide table of font descriptions under handles that count upward from just past
 * kDefaultGuiFont and are never reused. kDefaultGuiFont answers with a default LogFont and has no
 * table entry. LiveFonts counts the fonts not yet deleted.
 */
#include "Fonts.h"

#include <map>

namespace zcontrols::fonts {

namespace {
std::map<std::int32_t, LogFont> g_fonts;
std::int32_t g_next = kDefaultGuiFont + 1;
}  // namespace

std::int32_t CreateFontIndirect(const LogFont& font) {
  std::int32_t h = g_next++;
  g_fonts[h] = font;
  return h;
}

bool GetObject(std::int32_t handle, LogFont* out) {
  if (handle == kDefaultGuiFont) {
    if (out) *out = LogFont{};
    return true;
  }
  auto it = g_fonts.find(handle);
  if (it == g_fonts.end()) return false;
  if (out) *out = it->second;
  return true;
}

bool DeleteObject(std::int32_t handle) { return g_fonts.erase(handle) != 0; }

int LiveFonts() { return static_cast<int>(g_fonts.size()); }

}  // namespace zcontrols::fonts
