// The channel file's text, the base URL and the day counts, without windows.
#include <gtest/gtest.h>

#include "ChannelWriter.h"
#include "DayCount.h"

using namespace zelmar::channel;

namespace {

std::u16string Quote(const std::u16string& v) { return u"\"" + v + u"\""; }

TEST(ChannelText, AnEmptyChannelHasTheHeaderAndTheEnd) {
  ChannelDescription c;
  c.href = u"http://R/";
  EXPECT_EQ(
      BuildChannelText(c, u"http://R/a.cdf", Quote),
      u"<?XML VERSION=\"1.0\" ENCODING=\"UTF-8\"?>\r\n\r\n<CHANNEL HREF=\"http://R/\" BASE=\"http://R/a.cdf\">\r\n"
      u"</CHANNEL>");
}

TEST(ChannelText, EveryFieldInItsPlaceAndTheQuoteAppliedToEveryAttribute) {
  ChannelDescription c;
  c.href = u"h";
  c.title = u"T";
  c.logo = u"L";
  c.icon = u"I";
  c.abstract = u"A\r\nB";
  c.scheduled = true;
  c.everyNDays = true;
  c.days = u"007";
  c.domain = u"d";
  c.method = u"BASIC";
  c.user = u"u";
  c.password = u"p";
  c.items.push_back({u"i1", u"t1", u"l1", u"c1", u"a1", u"Email", u"30"});
  c.items.push_back({u"i2"});
  auto q = [](const std::u16string& v) { return u"[" + v + u"]"; };
  EXPECT_EQ(BuildChannelText(c, u"b", q),
            u"<?XML VERSION=[1.0] ENCODING=[UTF-8]?>\r\n"
            u"\r\n"
            u"<CHANNEL HREF=[h] BASE=[b]>\r\n"
            u"  <TITLE>T</TITLE>\r\n"
            u"  <LOGO HREF=[L] STYLE=[IMAGE]/>\r\n"
            u"  <LOGO HREF=[I] STYLE=[ICON]/>\r\n"
            u"  <ABSTRACT>A\r\nB</ABSTRACT>\r\n"
            u"  <SCHEDULE>\r\n"
            u"    <INTERVALTIME DAY=[007]/>\r\n"
            u"  </SCHEDULE>\r\n"
            u"  <LOGIN DOMAIN=[d] METHOD=[BASIC] USER=[u] PASS=[p]/>\r\n"
            u"\r\n"
            u"  <ITEM HREF=[i1]>\r\n"
            u"    <TITLE>t1</TITLE>\r\n"
            u"    <LOGO HREF=[l1] STYLE=[IMAGE]/>\r\n"
            u"    <LOGO HREF=[c1] STYLE=[ICON]/>\r\n"
            u"    <ABSTRACT>a1</ABSTRACT>\r\n"
            u"    <USAGE VALUE=[Email]></USAGE>\r\n"
            u"    <SCHEDULE>\r\n"
            u"      <INTERVALTIME DAY=[30]/>\r\n"
            u"    </SCHEDULE>\r\n"
            u"  </ITEM>\r\n"
            u"\r\n"
            u"  <ITEM HREF=[i2]>\r\n"
            u"  </ITEM>\r\n"
            u"</CHANNEL>");
}

TEST(ChannelText, DailyScheduleAndPartialLogins) {
  ChannelDescription c;
  c.scheduled = true;
  c.everyNDays = false;
  c.days = u"12";
  std::u16string text = BuildChannelText(c, u"b", Quote);
  EXPECT_NE(text.find(u"<INTERVALTIME DAY=\"1\"/>"), std::u16string::npos);
  // A login is written only with all four fields filled; blanks count as filled.
  struct Case {
    const char16_t *domain, *method, *user, *password;
    bool written;
  } cases[] = {{u"d", u"BASIC", u"u", u"p", true}, {u"", u"BASIC", u"u", u"p", false},
               {u"d", u"", u"u", u"p", false},     {u"d", u"BASIC", u"", u"p", false},
               {u"d", u"BASIC", u"u", u"", false}, {u" ", u"RPA", u" ", u" ", true}};
  for (const auto& k : cases) {
    ChannelDescription l;
    l.domain = k.domain;
    l.method = k.method;
    l.user = k.user;
    l.password = k.password;
    EXPECT_EQ(BuildChannelText(l, u"b", Quote).find(u"<LOGIN") != std::u16string::npos, k.written) << (&k - cases);
  }
}

TEST(ChannelText, ElementTextsAreCharacterData) {
  EXPECT_EQ(EscapeElementText(u"a & b < c > d \" ' é\r\n"), u"a &amp; b &lt; c &gt; d \" ' é\r\n");
  // Every line break is CR LF, so that each line-end format keeps it.
  EXPECT_EQ(EscapeElementText(u"a\nb\rc\r\nd\n\r"), u"a\r\nb\r\nc\r\nd\r\n\r\n");
  ChannelDescription t;
  t.user = u"a\tb";
  t.domain = u"c\r\nd";
  t.method = u"BASIC";
  t.password = u"\n";
  EXPECT_NE(
      BuildChannelText(t, u"b", Quote).find(u"DOMAIN=\"c&#13;&#10;d\" METHOD=\"BASIC\" USER=\"a&#9;b\" PASS=\"&#10;\""),
      std::u16string::npos);
  ChannelDescription c;
  c.title = u"R&D <news>";
  EXPECT_NE(BuildChannelText(c, u"b", Quote).find(u"<TITLE>R&amp;D &lt;news&gt;</TITLE>"), std::u16string::npos);
}

TEST(LocalPathToUrl, InsideOutsideAndSeparators) {
  struct Case {
    const char16_t *path, *base, *root;
    std::optional<std::u16string> url;
  } cases[] = {
      {u"/site/news.cdf", u"/site", u"http://R", u"http://R/news.cdf"},
      {u"/site/news/today.cdf", u"/site", u"http://R", u"http://R/news/today.cdf"},
      {u"/site/news/today.cdf", u"/site/", u"http://R", u"http://R/news/today.cdf"},
      {u"/site//news/./today.cdf", u"/site", u"http://R/", u"http://R/news/today.cdf"},
      // Blanks and what an address never holds as it is are encoded; letters of every script stay.
      {u"/site/a b/é.cdf", u"/site", u"http://R/x", u"http://R/x/a%20b/é.cdf"},
      {u"/site/q\"<>^`{|}.cdf", u"/site", u"http://R", u"http://R/q%22%3C%3E%5E%60%7B%7C%7D.cdf"},
      {u"/site/!$&'()*+,;=:@~-_.cdf", u"/site", u"http://R", u"http://R/!$&'()*+,;=:@~-_.cdf"},
      // Unseen: a no-break space, a line separator, a left-to-right mark, a byte-order mark; and a
      // private-use character and a non-character.
      {u"/site/a\u00A0b\u2028c\u200Ed\uFEFF.cdf", u"/site", u"http://R",
       u"http://R/a%C2%A0b%E2%80%A8c%E2%80%8Ed%EF%BB%BF.cdf"},
      {u"/site/p\uE000q\uFDD0.cdf", u"/site", u"http://R", u"http://R/p%EE%80%80q%EF%B7%90.cdf"},
      {u"/site/a\\b.cdf", u"/site", u"http://R", u"http://R/a%5Cb.cdf"},  // "\" is part of the name
      {u"/site/#1?%/x.cdf", u"/site", u"http://R", u"http://R/%231%3F%25/x.cdf"},
      {u"/site/n\xDCE9.cdf", u"/site", u"http://R", u"http://R/n%E9.cdf"},  // the byte E9, not UTF-8
      {u"/site/t\tc\x85.cdf", u"/site", u"http://R", u"http://R/t%09c%C2%85.cdf"},
      // U+1F480's second half is U+DC80: a letter, not the byte 80 of a name that is not UTF-8.
      {u"/site/\U0001F480.cdf", u"/site", u"http://R", u"http://R/\U0001F480.cdf"},
      {u"/site/x.cdf", u"/site", u"R", u"http://R/x.cdf"},
      {u"/site/x.cdf", u"/site", u"http://http://R", u"http://http://R/x.cdf"},
      {u"/site/x.cdf", u"/site", u"https://R/", u"https://R/x.cdf"},  // a scheme of its own is kept
      {u"/site/x.cdf", u"/site", u"HTTPS://R", u"HTTPS://R/x.cdf"},
      {u"/site/x.cdf", u"/site", u"ftp://R", u"http://ftp://R/x.cdf"},  // not a web address: taken as a host
      {u"/other/news.cdf", u"/site", u"http://R", std::nullopt},        // outside
      {u"/sitemap/news.cdf", u"/site", u"http://R", std::nullopt},      // a longer name is another folder
      {u"/s.cdf", u"/site", u"http://R", std::nullopt},                 // shorter than the folder
      {u"/site", u"/site", u"http://R", std::nullopt},                  // the folder itself
      {u"/site/../etc/x.cdf", u"/site", u"http://R", std::nullopt},     // leaves the folder
      {u"/Site/x.cdf", u"/site", u"http://R", std::nullopt},            // case counts
      {u"site/x.cdf", u"/site", u"http://R", std::nullopt},             // relative against absolute
      {u"site/x.cdf", u"site", u"http://R", u"http://R/x.cdf"},
      {u"/site/x.cdf", u"", u"http://R", std::nullopt},
  };
  for (const auto& k : cases) EXPECT_EQ(LocalPathToUrl(k.path, k.base, k.root), k.url);
}

TEST(DayCount, CorrectionAndCheck) {
  struct Case {
    const char16_t* text;
    std::optional<std::u16string> corrected;
    bool valid;
  } cases[] = {
      {u"", u"1", false},
      {u"0", u"1", false},
      {u"1", std::nullopt, true},
      {u"365", std::nullopt, true},
      {u"366", u"365", false},
      {u"400", u"365", false},
      {u"007", std::nullopt, true},
      {u"abc", u"1", false},
      {u" 12", std::nullopt, false},
      {u"12abc", std::nullopt, false},
      {u"1.5", std::nullopt, false},
      {u"0.5", std::nullopt, false},
      {u"-3", std::nullopt, false},
      {u"000", u"1", false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(CorrectedDayCount(k.text), k.corrected) << std::u16string(k.text).size();
    EXPECT_EQ(IsValidDayCount(k.text), k.valid) << std::u16string(k.text).size();
  }
}

}  // namespace
