/*
 * Drives the common-control helpers against zcontrols list-view, toolbar and font objects,
 * checking styles by value and font lifetimes through the live font count.
 */
#include <gtest/gtest.h>

#include "Controls/Fonts.h"
#include "Shared/ModCommonCtrls.h"

using namespace zelmar::shared;
namespace zc = zcontrols;

namespace {

TEST(SetListViewExStyleTest, OnlyTheSevenSingleBitsAreAdded) {
  struct Case {
    std::int32_t before, style, after;
  };
  // Each case is before, style, after: 64 with 8 gives 72, while 2, 3, 72 and 256 are not one
  // accepted single bit and leave 1 as it was.
  const Case cases[] = {
      {0, 64, 64}, {64, 8, 72}, {64, 64, 64}, {1, 0, 1}, {1, 2, 1}, {1, 3, 1}, {1, 72, 1}, {1, 256, 1}, {0, 128, 128},
  };
  for (const auto& c : cases) {
    zc::ListView lv(u"lvFiles");
    lv.SetExtendedStyle(c.before);
    SetListViewExStyle(&lv, c.style);
    EXPECT_EQ(lv.ExtendedStyle(), c.after) << c.before << " + " << c.style;
  }
  SetListViewExStyle(nullptr, 64);  // no window: nothing, no error
}

TEST(SetListViewHeaderFontTest, ASecondCallReplacesAndFreesTheFirstFont) {
  // The count before any font is made, so a leaked font shows as a difference at the end.
  const int live = zc::fonts::LiveFonts();
  zc::ListView lv(u"RemoteSystemFiles");
  std::int32_t handle = 0;
  SetListViewHeaderFont(&lv, handle, true, 0, 0, 0);
  std::int32_t first = handle;
  ASSERT_GT(first, 0);
  EXPECT_EQ(lv.HeaderFont(), first);
  zc::LogFont f;
  ASSERT_TRUE(zc::fonts::GetObject(lv.HeaderFont(), &f));
  EXPECT_EQ(f.weight, 700);
  EXPECT_EQ(f.faceName, zc::LogFont{}.faceName) << "the rest comes from the header's own font";

  SetListViewHeaderFont(&lv, handle, false, 1, 0, 0);
  EXPECT_NE(handle, first);
  // The old handle no longer resolves, so it was deleted before the new font was stored in
  // `handle`.
  EXPECT_FALSE(zc::fonts::GetObject(first, nullptr));
  ASSERT_TRUE(zc::fonts::GetObject(lv.HeaderFont(), &f));
  EXPECT_EQ(f.weight, 400);
  EXPECT_EQ(f.italic, 1);
  EXPECT_EQ(zc::fonts::LiveFonts(), live + 1);

  std::int32_t untouched = 0;
  SetListViewHeaderFont(nullptr, untouched, true, 0, 0, 0);
  EXPECT_EQ(untouched, 0);

  DeleteFontHandle(handle);
  EXPECT_EQ(zc::fonts::LiveFonts(), live);
  EXPECT_NE(handle, 0) << "the variable keeps its value";
  std::int32_t zero = 0;
  DeleteFontHandle(zero);
  EXPECT_TRUE(zc::fonts::GetObject(zc::kDefaultGuiFont, nullptr)) << "the platform's font is never deleted";
}

TEST(SetFlatToolbarTest, TwoCallsSwitchFlatOffAgainButKeepTheOtherStyles) {
  zc::Toolbar tb(u"FtpToolbar");
  SetFlatToolbar(tb);
  // The second call clears only the flat bit; the other styles set by OR stay, and each call
  // refreshes once.
  EXPECT_EQ(tb.WindowStyle(), zc::TBSTYLE_FLAT | 0x8040);
  SetFlatToolbar(tb);
  EXPECT_EQ(tb.WindowStyle(), 0x8040);
  EXPECT_EQ(tb.RefreshCount(), 2);
}

}  // namespace
