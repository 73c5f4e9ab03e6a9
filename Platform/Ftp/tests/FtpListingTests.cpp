// The FTP client's pure helpers for what servers send: listing lines, shown names, masked and
// cleaned replies, and the text test and line-end conversion of text-mode transfers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Ftp/FtpListing.h"
#include "Ftp/FtpText.h"

namespace zftp::listing {
namespace {

TEST(FtpListing, UnixAndDosLinesKeepNameBlanksAndCutLinkTargets) {
  struct Case {
    std::string line;
    bool entry;
    std::string name;
    EntryType type;
    std::int64_t length;
  };
  const std::vector<Case> cases = {
      {"-rw-r--r--    1 owner    group         10 Jan 01 12:00 ok.txt", true, "ok.txt", EntryType::File, 10},
      {"-rw-r--r--    1 owner    group         10 Jan 01 12:00  lead blank", true, " lead blank", EntryType::File, 10},
      {"drwxr-xr-x    2 owner    group       4096 Dec 31  2020 my dir", true, "my dir", EntryType::Folder, 4096},
      {"lrwxrwxrwx    1 owner    group          4 Feb 03 09:15 lnk -> real", true, "lnk", EntryType::Link, 4},
      {"-rw-r--r-- 1 owner 7 Mar 3 1:05 no group", true, "no group", EntryType::File, 7},
      {"-rw-r--r--    1 jan      feb            5 Apr 01 12:00 Jan 01 12:00 x", true, "Jan 01 12:00 x", EntryType::File,
       5},
      {"-rw-r--r--    1 o g 9000000000 Jan 01 12:00 huge.iso", true, "huge.iso", EntryType::File, 9000000000},
      {"01-02-20  10:00AM       <DIR>          My Folder", true, "My Folder", EntryType::Folder, 0},
      {"01-02-20  10:01PM                 1234 file one.txt", true, "file one.txt", EntryType::File, 1234},
      {"-rw-r--r--    1 o g 99999999999999999999 Jan 01 12:00 big", false},
      {"-rw-r--r--    1 o g 10 Jan 01 12:00 ", false},
      {"total 12", false},
      {"garbage line", false},
      {std::string("-rw-r--r\0-    1 o g 1 Jan 01 12:00 nul", 38), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<Entry> entry = ParseLine(c.line);
    ASSERT_EQ(entry.has_value(), c.entry);
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->type, c.type);
    EXPECT_EQ(entry->length, c.length);
  }
}

TEST(FtpListing, PlainNamesAndHowBytesAreShown) {
  for (const char* bad : {"", ".", "..", "a/b", "cr\rx", "esc\x1b", "del\x7f", "c1\xc2\x85x", "tab\tx"})
    EXPECT_FALSE(IsPlainEntryName(bad)) << bad;
  for (const char* good : {"a", " lead", "caf\xc3\xa9", "caf\xe9", "cp\x85\x92"})
    EXPECT_TRUE(IsPlainEntryName(good)) << good;
  EXPECT_TRUE(IsUtf8("caf\xc3\xa9"));
  EXPECT_FALSE(IsUtf8("caf\xe9"));
  EXPECT_FALSE(IsUtf8("\xc0\xaf"));  // overlong
  EXPECT_EQ(DisplayName("caf\xc3\xa9"), u"caf\u00e9");
  EXPECT_EQ(DisplayName("caf\xe9"), u"caf\u00e9");
}

TEST(FtpListing, SecretsAreMaskedWholeWordWhenShortAndEverywhereOtherwise) {
  struct Case {
    const char* raw;
    const char* secret;
    const char* masked;
  };
  for (const Case& c : std::vector<Case>{
           {"550 The remote folder e does not exist", "e", "550 The remote folder *** does not exist"},
           {"550 there", "e", "550 there"},
           {"530 pub/x failed for pub", "pub", "530 ***/x failed for ***"},
           {"530 publish", "pub", "530 publish"},
           {"530 bad pass a\tsecret here", "a\tsecret", "530 bad pass *** here"},
           {"530 xxsecretxx", "secret", "530 xx***xx"},
           {"530 none", "", "530 none"},
       }) {
    EXPECT_EQ(MaskSecret(c.raw, c.secret), c.masked) << c.raw;
  }
  EXPECT_EQ(CleanReply("550 a\tb\x1b[31m  "), "550 a b [31m");
  const std::string cut = CleanReply(std::string(299, 'x') + "\xc3\xa9" + "tail");
  EXPECT_EQ(cut, std::string(299, 'x') + "...");
}

TEST(FtpListing, TextContentAndLineEndsAcrossPieces) {
  struct Case {
    std::vector<std::string> pieces;
    bool text;
  };
  for (const Case& c : std::vector<Case>{{{"plain\r\n", "text"}, true},
                                         {{"\xff", "\xfe", "u16"}, false},
                                         {{"\xfe\xff"}, false},
                                         {{"abc", std::string("d\0e", 3)}, false},
                                         {{"\xef\xbb\xbfutf-8 with bom"}, true},
                                         {{}, true}}) {
    text::TextContentCheck check;
    for (const std::string& p : c.pieces) check.Feed(p);
    EXPECT_EQ(check.IsText(), c.text) << (c.pieces.empty() ? "" : c.pieces[0]);
  }
  text::CrLfToLf convert;
  std::string out;
  for (const char* piece : {"a\r", "\nb\r\r", "\nlone\rcr\r"}) convert.Feed(piece, out);
  convert.Finish(out);
  EXPECT_EQ(out, "a\nb\r\nlone\rcr\r");
}

}  // namespace
}  // namespace zftp::listing
