/*
 * Each helper reads the control's current style or header font, changes it and writes it back, all
 * in one call.
 */
#include "ModCommonCtrls.h"

#include "Controls/Fonts.h"

namespace zelmar::shared {

void SetListViewExStyle(zcontrols::ListView* list, std::int32_t style) {
  if (!list) return;
  std::int32_t current = list->ExtendedStyle();
  // Only an exact single bit matches a case: 72 (64 | 8) falls to default, and the style is
  // written back unchanged.
  switch (style) {
    case LVS_EX_GRIDLINES:
    case LVS_EX_CHECKBOXES:
    case LVS_EX_TRACKSELECT:
    case LVS_EX_HEADERDRAGDROP:
    case LVS_EX_FULLROWSELECT:
    case LVS_EX_ONECLICKACTIVATE:
    case LVS_EX_TWOCLICKACTIVATE: current |= style; break;
    default: break;
  }
  list->SetExtendedStyle(current);
}

void SetListViewHeaderFont(zcontrols::ListView* list, std::int32_t& fontHandle, bool bold, std::uint8_t italic,
                           std::uint8_t underline, std::uint8_t strikeOut) {
  if (!list) return;
  zcontrols::LogFont font;
  if (!zcontrols::fonts::GetObject(list->HeaderFont(), &font)) return;
  font.weight = bold ? 700 : 400;
  font.italic = italic;
  font.underline = underline;
  font.strikeOut = strikeOut;
  // Any non-zero handle is deleted here, a negative one too, whereas DeleteFontHandle needs one
  // above 0.
  if (fontHandle != 0) zcontrols::fonts::DeleteObject(fontHandle);
  fontHandle = zcontrols::fonts::CreateFontIndirect(font);
  list->SetHeaderFont(fontHandle);
}

void DeleteFontHandle(std::int32_t& fontHandle) {
  if (fontHandle > 0) zcontrols::fonts::DeleteObject(fontHandle);
}

void SetFlatToolbar(zcontrols::Toolbar& toolbar) {
  std::int32_t style = toolbar.WindowStyle();
  // XOR, not OR: a second call turns the flat style off again, while the styles set by OR stay.
  style ^= zcontrols::TBSTYLE_FLAT;
  style |= zcontrols::TBSTYLE_TRANSPARENT | zcontrols::CCS_NODIVIDER;
  toolbar.SetWindowStyle(style);
  toolbar.Refresh();
}

}  // namespace zelmar::shared
