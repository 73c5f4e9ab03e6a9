// The relative URL paths of the Disallow list and their written form.
#include <gtest/gtest.h>

#include "Com/BStr.h"
#include "RobotPaths.h"

using namespace zelmar::robot;

namespace {

std::string U8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

TEST(RobotPaths, RelativeUrlPathCases) {
  struct Case {
    const char16_t* base;
    const char16_t* target;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"/Site/", u"/Site/sub/", u"sub/"},
      {u"/Site/", u"/Site/sub/page.htm", u"sub/page.htm"},
      {u"/Site/", u"/Site/", u""},
      {u"/Site/a/b/", u"/Site/x/page.htm", u"../../x/page.htm"},
      {u"/Site/a/", u"/Site/x/", u"../x/"},
      {u"/Site/a/", u"/Site/", u"../"},
      {u"/Site/", u"/Sitemap/x.htm", u"../Sitemap/x.htm"},
      // The case differs inside the first name: only the root folder is shared.
      {u"/Site/", u"/site/x.htm", u"../site/x.htm"},
      // Two relative paths that share nothing: the target as it is.
      {u"Site/", u"Other/x.htm", u"Other/x.htm"},
      // A base without its final "/" makes its own name part of the result.
      {u"/Site", u"/Site/a.htm", u"Site/a.htm"},
      // "\" is a character of a name, never a separator.
      {u"/Site/", u"/Site/a\\b/c\\d.htm", u"a\\b/c\\d.htm"},
      {u"/Site\\x/", u"/Site\\x/page.htm", u"page.htm"},
      {u"/srv/Site/", u"/srv/Site/docs/index.htm", u"docs/index.htm"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(U8(RelativeUrlPath(c.base, c.target)), U8(c.expected)) << U8(c.base) << " | " << U8(c.target);
}

TEST(RobotPaths, CommonFolderEndAndSeparatorCount) {
  std::int32_t shared = -1;
  EXPECT_EQ(CommonFolderEnd(u"/Site/a/", u"/Site/a/", &shared), 8);
  EXPECT_EQ(shared, 3);
  EXPECT_EQ(CommonFolderEnd(u"/Site/a/", u"/Site/ab/", &shared), 6);
  EXPECT_EQ(shared, 2);
  EXPECT_EQ(CommonFolderEnd(u"a/b", u"x/b", &shared), 0);
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(CommonFolderEnd(u"", u"/x", &shared), 0);
  EXPECT_EQ(shared, 0);

  EXPECT_EQ(CountSeparators(u"/a/b/"), 3);
  EXPECT_EQ(CountSeparators(u"a\\b"), 0);
  EXPECT_EQ(CountSeparators(u""), 0);
}

TEST(RobotPaths, WrittenPathsEncodeWhatCouldEndOrBendTheLine) {
  struct Case {
    const char16_t* path;
    const char* expected;
  };
  const Case cases[] = {
      {u"/private/", "/private/"},
      {u"/old/page.htm", "/old/page.htm"},
      {u"/my docs/a b.htm", "/my%20docs/a%20b.htm"},
      {u"/a#1.htm", "/a%231.htm"},
      {u"/100%.htm", "/100%25.htm"},
      {u"/%41.htm", "/%2541.htm"},
      {u"/été/café.htm", "/%C3%A9t%C3%A9/caf%C3%A9.htm"},
      {u"/a\r\nDisallow: /\n.htm", "/a%0D%0ADisallow:%20/%0A.htm"},
      {u"/tab\there", "/tab%09here"},
      {u"/del\x7F", "/del%7F"},
      {u"/a\\b.htm", "/a%5Cb.htm"},
      {u"/日本.htm", "/%E6%97%A5%E6%9C%AC.htm"},
      {u"/keep-these_~.!&'()+,;=:@/", "/keep-these_~.!&'()+,;=:@/"},
      // Patterns to robots readers, and what a URL path cannot carry as it is.
      {u"/a*b$c?d.htm", "/a%2Ab%24c%3Fd.htm"},
      {u"/x$", "/x%24"},
      {u"/\"<>[]^`{|}", "/%22%3C%3E%5B%5D%5E%60%7B%7C%7D"},
      {u"/\u0085\u2028\u00A0", "/%C2%85%E2%80%A8%C2%A0"},
      {u"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(EncodeDisallowPath(c.path)), c.expected) << U8(c.path);
  // A name that is not UTF-8 (Latin-1 "é") is written with its own byte.
  EXPECT_EQ(U8(EncodeDisallowPath(zcom::Utf8ToUtf16Lossless("/caf\xE9.htm"))), "/caf%E9.htm");
}

}  // namespace
