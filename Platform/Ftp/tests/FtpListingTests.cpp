// The FTP client's pure helpers for what servers send: listing lines and whole listings, shown
// names, masked and cleaned replies, replies waiting on a connection.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Ftp/FtpListing.h"
#include "Ftp/FtpWaitingReplies.h"

namespace zftp::listing {
namespace {

// Each case is one listing line and what ParseLine makes of it. Kept lines show that a blank after
// the time stays in the name, that blanks inside a name are kept, that a link's " -> real" part is
// cut off, and that a line with no group column still parses. A line whose owner and group read
// like month names keeps "Jan 01 12:00 x" as its name, and lengths above 32 bits are read. DOS
// lines are read too, with <DIR> meaning a folder of length 0.
TEST(FtpListing, UnixAndDosLinesKeepNameBlanksAndCutLinkTargets) {
  struct Case {
    std::string line;
    // Whether ParseLine yields an entry; when false, the other fields stay at their zero values
    // and are never compared.
    bool entry;
    std::string name;
    EntryType type;
    std::int64_t length;
  };
  // Refused lines: a size too large for std::int64_t, a line with nothing after the time, the
  // "total" line, free text, and a line holding a NUL byte. The explicit length 38 keeps that NUL
  // in the string instead of ending the literal there.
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
    // ASSERT stops this test at the first wrong verdict, so entry-> is never used on an empty
    // optional.
    ASSERT_EQ(entry.has_value(), c.entry);
    // For a refused line only the verdict is checked.
    if (!entry) continue;
    EXPECT_EQ(entry->name, c.name);
    EXPECT_EQ(entry->type, c.type);
    EXPECT_EQ(entry->length, c.length);
  }
}

// IsPlainEntryName refuses empty, ".", "..", any slash and control bytes, including a tab and a C1
// control written in UTF-8. It accepts a leading blank and names whose bytes are not UTF-8.
TEST(FtpListing, PlainNamesAndHowBytesAreShown) {
  for (const char* bad : {"", ".", "..", "a/b", "cr\rx", "esc\x1b", "del\x7f", "c1\xc2\x85x", "tab\tx"})
    EXPECT_FALSE(IsPlainEntryName(bad)) << bad;
  for (const char* good : {"a", " lead", "caf\xc3\xa9", "caf\xe9", "cp\x85\x92"})
    EXPECT_TRUE(IsPlainEntryName(good)) << good;
  EXPECT_TRUE(IsUtf8("caf\xc3\xa9"));
  EXPECT_FALSE(IsUtf8("caf\xe9"));
  // A two-byte form of a character that fits in one byte is refused as UTF-8.
  EXPECT_FALSE(IsUtf8("\xc0\xaf"));  // overlong
  EXPECT_EQ(DisplayName("caf\xc3\xa9"), u"caf\u00e9");
  // Bytes that are not UTF-8 are shown one character per byte, so both spellings display alike.
  EXPECT_EQ(DisplayName("caf\xe9"), u"caf\u00e9");
}

// A short secret ("e", "pub") is masked only where it stands as a whole word: "there" and
// "publish" keep it, while "pub/x" is masked because '/' ends the word. The longer "secret" is
// masked even inside "xxsecretxx". An empty secret changes nothing, and a tab inside a secret is
// matched as written.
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
  // The tab and the escape byte each become a blank, and the trailing blanks are dropped.
  EXPECT_EQ(CleanReply("550 a\tb\x1b[31m  "), "550 a b [31m");
  // After 299 bytes comes a two-byte character. The cut drops it whole rather than splitting it,
  // then "..." is added.
  const std::string cut = CleanReply(std::string(299, 'x') + "\xc3\xa9" + "tail");
  EXPECT_EQ(cut, std::string(299, 'x') + "...");
}

// A line that parses but names "..", a blank line and a "total" line are left out without being
// counted. Only lines that fail to parse count as unreadable. LF and CRLF endings both work, and a
// last line without an ending is still read.
TEST(FtpListing, WholeListingsKeepEveryReadableEntryAndCountTheRest) {
  struct Case {
    const char* what;
    std::string data;
    std::vector<std::string> names;
    std::size_t unreadable;
  };
  const std::string unix1 = "-rw-r--r--    1 o g 10 Jan 01 12:00 first.txt";
  const std::string unix2 = "-rw-r--r--    1 o g 20 Jan 01 12:00 second.txt";
  const std::vector<Case> cases = {
      {"an unreadable line after an entry",
       unix1 + "\r\nnot a listing line\r\n" + unix2 + "\r\n",
       {"first.txt", "second.txt"},
       1},
      {"a name cut by a line break", unix1 + "\nrest of the name\n", {"first.txt"}, 1},
      {"LF only, no end at the last line, blank and total lines",
       "total 2\n\n" + unix1 + "\n" + unix2,
       {"first.txt", "second.txt"},
       0},
      {"hostile names left out alone",
       unix1 + "\r\n-rw-r--r--    1 o g 1 Jan 01 12:00 ..\r\n" + unix2,
       {"first.txt", "second.txt"},
       0},
      {"DOS names keep their leading blanks",
       "01-02-20  10:00AM       <DIR>            Two Blanks\r\n"
       "01-02-20  10:01PM                 1234  one blank.txt\r\n"
       "01-02-20  10:01PM       <DIR>     short pad\r\n",
       {"  Two Blanks", " one blank.txt", "short pad"},
       0},
      {"nothing readable", "garbage\r\nmore garbage\r\n", {}, 2},
  };
  // The DOS case shows that blanks beyond the usual pad stay in the name, while a shorter pad
  // after <DIR> gives the name with no leading blank.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedListing parsed = ParseListing(c.data);
    std::vector<std::string> names;
    for (const Entry& entry : parsed.entries) names.push_back(entry.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(parsed.unreadableLines, c.unreadable);
  }
}

// The whole replies among the bytes waiting on a control connection: one line or several (ended by
// the first line of a code and a blank, whatever its code), the last line's text (or the first's
// when the last has none), a last line only once its line end came or the server closed the
// connection, the password masked.
TEST(FtpWaitingReplies, WholeRepliesAreReadAndAnUnfinishedOneWaitsForItsEnd) {
  using Replies = std::vector<std::pair<int, std::string>>;
  struct Case {
    std::string bytes;
    bool closed;
    Replies replies;
  };
  const Case cases[] = {
      {"421 Bye.\r\n", false, {{421, "421 Bye."}}},
      {"150 Opening.\r\n226 Done.\r\n452 Full.\n",
       false,
       {{150, "150 Opening."}, {226, "226 Done."}, {452, "452 Full."}}},
      {"550-Cannot list:\r\n not allowed here\r\n550 End of reason.\r\n", false, {{550, "550 End of reason."}}},
      {"550-Cannot list.\r\n550\r\n", false, {{550, "550-Cannot list."}}},
      {"150-Opening.\r\n 226 padded\r\n452 Full.\r\n", false, {{452, "452 Full."}}},
      {"550-Cannot list.\r\n more to come\r\n", true, {}},
      {"421 Closing, no line e", false, {}},
      {"421 Closing, no line end", true, {{421, "421 Closing, no line end"}}},
      {"noise\r\n42 short\r\n4210 long\r\n200 Fine.\r\n", false, {{200, "200 Fine."}}},
      {"530 Wrong password s3cret-pw.\r\n", false, {{530, "530 Wrong password ***."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Replies read;
    for (const zftp::WaitingReply& reply : zftp::ReadReplies(c.bytes, c.closed, "s3cret-pw"))
      read.emplace_back(reply.code, reply.text);
    EXPECT_EQ(read, c.replies);
  }
}

}  // namespace
}  // namespace zftp::listing
