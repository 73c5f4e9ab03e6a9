// The client's name table: shown names and the server's bytes, both ways, and listed sizes.
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

#include "Com/BStr.h"
#include "Ftp/FtpNameMap.h"

namespace zftp {
namespace {

TEST(FtpNameMap, NamesThatAreNotUtf8GoBackAsTheServersBytes) {
  NameMap names;
  const std::unordered_set<std::u16string> utf8Names = {u"caf\u00e9"};
  EXPECT_EQ(names.ShowName("/", "caf\xc3\xa9", utf8Names), u"caf\u00e9");
  // The Latin-1 twin of a UTF-8 name of the same listing is shown apart, with its byte kept.
  const std::u16string twin = names.ShowName("/", "caf\xe9", utf8Names);
  EXPECT_NE(twin, u"caf\u00e9");
  EXPECT_EQ(names.ShowName("/", "d\xe9j\xe0", utf8Names), u"d\u00e9j\u00e0");
  names.ShowName("/d\xe9j\xe0", "f\xfb.txt", {});

  struct Case {
    std::u16string value;
    std::string folder;
    std::string path;
  };
  for (const Case& c : {Case{u"caf\u00e9", "/", "/caf\xc3\xa9"}, Case{twin, "/", "/caf\xe9"},
                        Case{u"d\u00e9j\u00e0/f\u00fb.txt", "/", "/d\xe9j\xe0/f\xfb.txt"},
                        Case{u"../d\u00e9j\u00e0/./f\u00fb.txt", "/other", "/d\xe9j\xe0/f\xfb.txt"},
                        Case{u"new\u00e9", "/d\xe9j\xe0", "/d\xe9j\xe0/new\xc3\xa9"},  // unknown: UTF-8
                        Case{u"x", "", "x"}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.value));
    EXPECT_EQ(names.ServerPath(c.value, c.folder), c.path);
  }
  EXPECT_EQ(names.ShownPath("/d\xe9j\xe0/f\xfb.txt"), u"/d\u00e9j\u00e0/f\u00fb.txt");
  EXPECT_EQ(names.ShownPath("/caf\xe9"), u"/" + twin);
  names.Clear();
  EXPECT_EQ(names.ServerPath(twin, "/"), "/" + zcom::Utf16ToUtf8Lossless(twin));
}

TEST(FtpNameMap, OnlyTheLastListingsSizesAreKnown) {
  NameMap names;
  names.RememberSize("/a.txt", 10);
  EXPECT_EQ(names.ListedSize("/a.txt"), 10);
  EXPECT_FALSE(names.ListedSize("/b.txt"));
  names.ForgetSizes();
  EXPECT_FALSE(names.ListedSize("/a.txt"));
}

}  // namespace
}  // namespace zftp
