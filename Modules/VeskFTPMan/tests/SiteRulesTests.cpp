// The site manager's window-free rules: icons, size texts, listed entries, directory names and the
// progress range.
#include <gtest/gtest.h>

#include "SiteRules.h"

using namespace zelmar::ftp;

namespace {

// The cases pin down the expected matching: the content type is compared case-sensitively
// ("Text/html" gives OtherFile), a text/ type is not enough on its own ("text/xml" gives
// OtherFile), and ".htx" turns text/plain into HtmlFile only in lower case. An image type with an
// empty extension still gives Pictures.
TEST(SiteRules, FileIconKeyByContentType) {
  struct Case {
    const char16_t* type;
    const char16_t* extension;
    const char16_t* icon;
  };
  const Case cases[] = {
      {u"text/html", u".html", u"HtmlFile"},
      {u"text/css", u".css", u"HtmlFile"},
      {u"text/asp", u".asp", u"HtmlFile"},
      {u"text/javascript", u".js", u"HtmlFile"},
      {u"text/vbscript", u".vbs", u"HtmlFile"},
      {u"text/tcl", u".tcl", u"HtmlFile"},
      {u"text/xsl", u".xsl", u"HtmlFile"},
      {u"application/x-cdf", u".cdf", u"HtmlFile"},
      {u"application/x-perl", u".pl", u"HtmlFile"},
      {u"text/plain", u".htx", u"HtmlFile"},
      {u"text/plain", u".HTX", u"TextFile"},
      {u"text/plain", u".txt", u"TextFile"},
      {u"image/gif", u".gif", u"Pictures"},
      {u"image/jpeg", u".jpg", u"Pictures"},
      {u"image/png", u".png", u"Pictures"},
      {u"x-image/odd", u"", u"Pictures"},
      {u"Text/html", u".html", u"OtherFile"},
      {u"text/xml", u".xml", u"OtherFile"},
      {u"", u"", u"OtherFile"},
      {u"application/zip", u".zip", u"OtherFile"},
  };
  // The failure message widens nothing: each char16_t of the type becomes one char, which is
  // enough for these ASCII types.
  for (const auto& c : cases)
    EXPECT_EQ(SiteFileIconKey(c.type, c.extension), c.icon)
        << std::string(c.type, c.type + std::char_traits<char16_t>::length(c.type));
}

TEST(SiteRules, RemoteSizeTextDividesBy1024AboveTheThreshold) {
  const std::pair<std::int64_t, const char16_t*> cases[] = {
      {0, u"1 Ko"},
      {999, u"1 Ko"},
      {1000, u"1 Ko"},
      {1535, u"1 Ko"},
      {1536, u"2 Ko"},
      {1048576, u"1,024 Ko"},
      {5000000000LL, u"4,882,813 Ko"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(RemoteSizeText(bytes), text) << bytes;
}

// A folder (0x10) or read-only (0x01, 0x03) alone is not listed, but either one with the archive
// bit is. The system bit alone (0x04) and the unreadable value 0xFFFFFFFF are listed.
TEST(SiteRules, LocalEntriesListedByAttributeMask) {
  EXPECT_TRUE(IsListedLocalEntry(0x80));
  EXPECT_TRUE(IsListedLocalEntry(0x20));
  EXPECT_TRUE(IsListedLocalEntry(0x04));
  EXPECT_TRUE(IsListedLocalEntry(0x21));        // read-only with the archive bit
  EXPECT_TRUE(IsListedLocalEntry(0x30));        // a folder with the archive bit
  EXPECT_TRUE(IsListedLocalEntry(0xFFFFFFFF));  // attributes that cannot be read
  EXPECT_FALSE(IsListedLocalEntry(0x10));
  EXPECT_FALSE(IsListedLocalEntry(0x01));
  EXPECT_FALSE(IsListedLocalEntry(0x03));
  // The list itself leaves out pipes, devices and sockets (the system bit alone, with the hidden
  // or read-only bits at most).
  for (std::uint32_t shown : {0x80u, 0x20u, 0x21u, 0x22u, 0x30u, 0xFFFFFFFFu}) EXPECT_TRUE(IsListedLocalFile(shown));
  for (std::uint32_t hidden : {0x04u, 0x05u, 0x06u, 0x07u, 0x10u, 0x01u}) EXPECT_FALSE(IsListedLocalFile(hidden));
}

// Names with spaces at either end, "...", a leading dot and non-ASCII letters pass. Refused are
// "." and "..", any slash or backslash, and control characters: tab, CR, DEL (0x7F), C1 (0x85) and
// NUL. The NUL string is built with length 5, so the check must look past the embedded zero.
TEST(SiteRules, DirectoryNamesThatWouldTargetAnotherPathAreRefused) {
  for (const char16_t* ok : {u"new", u" blank ", u"a b", u"...", u"été", u".hidden"})
    EXPECT_TRUE(IsSendableDirectoryName(ok));
  for (const std::u16string& bad :
       std::initializer_list<std::u16string>{u".", u"..", u"a/b", u"/abs", u"..\\up", u"tab\there",
                                             std::u16string(u"nul\0x", 5), u"cr\r", u"del\x7F", u"c1\x85"})
    EXPECT_FALSE(IsSendableDirectoryName(bad));
}

// With nothing to transfer the range is 1 of 1 and finished, so the bar never gets a zero maximum.
// Counts above 32 bits stay exact as doubles, and a negative amount done is shown as 0.
TEST(SiteRules, ProgressRangeStaysValidAndEndsFull) {
  auto zero = ProgressOf(0, 0);
  EXPECT_EQ(zero.max, 1);
  EXPECT_EQ(zero.value, 1);
  EXPECT_TRUE(zero.finished);
  const std::int64_t big = 5'000'000'000LL;  // over 2 GB and over 4 GB
  auto half = ProgressOf(big / 2, big);
  EXPECT_EQ(half.max, static_cast<double>(big));
  EXPECT_EQ(half.value, static_cast<double>(big / 2));
  EXPECT_FALSE(half.finished);
  auto done = ProgressOf(big, big);
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(done.value, done.max);
  EXPECT_EQ(ProgressOf(-5, 100).value, 0);
}

}  // namespace
