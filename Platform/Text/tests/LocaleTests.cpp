// The user's regional formats: dates and grouped numbers in the injected locale, file times in its
// time zone.
#include <gtest/gtest.h>

#include "Files/FileSystem.h"
#include "Text/Locale.h"

using namespace ztext;
namespace fs = zfiles;

namespace {

TEST(LocaleTest, DatesAndNumbersFollowTheInjectedLocale) {
  Locale french;
  french.shortDate = u"dd/MM/yyyy";
  french.thousandsSeparator = u'\u00A0';
  french.utcOffsetMinutes = 60;
  Locale previous = SetLocale(french);

  // 28 March 1998 23:30 UTC is already the 29th one hour east.
  fs::FileTime t = fs::FileTimeFromUnix(891127800);  // 1998-03-28T23:30:00Z
  fs::FileTime local = 0;
  ASSERT_TRUE(FileTimeToLocalFileTime(t, &local));
  SystemTime st;
  ASSERT_TRUE(FileTimeToSystemTime(local, &st));
  EXPECT_EQ(FormatShortDate(st.year, st.month, st.day), u"29/03/1998");
  EXPECT_FALSE(FileTimeToSystemTime(0x8000000000000000ULL, &st));
  ASSERT_TRUE(FileTimeToSystemTime(0, &st));
  EXPECT_EQ(st.year, 1601);
  EXPECT_EQ(FormatGroupedNumber(1235.0), u"1\u00A0235");

  Locale us;
  us.shortDate = u"M/d/yy";
  SetLocale(us);
  EXPECT_EQ(FormatShortDate(1998, 3, 8), u"3/8/98");
  EXPECT_EQ(FormatGroupedNumber(5000001.4), u"5,000,001");
  EXPECT_EQ(FormatGroupedNumber(1.5), u"2");
  EXPECT_EQ(FormatGroupedNumber(999.5), u"1,000");
  SetLocale(previous);
}

}  // namespace
