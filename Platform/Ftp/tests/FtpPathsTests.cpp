// The FTP client's pure helpers: remote paths, their URL form, masks and server names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpPaths.h"

namespace zftp::paths {
namespace {

// NormalizePath merges repeated slashes, drops a trailing slash except on the root, and resolves
// "." and "..". Above the root of an absolute path ".." stays at "/", so "/../../x" gives "/x". A
// relative path keeps a ".." it cannot resolve, so "a/../.." gives "..". Blanks are never trimmed.
TEST(FtpPaths, NormalizeJoinParentAndBase) {
  struct Case {
    const char* in;
    const char* normal;
  };
  for (const Case& c : std::vector<Case>{{"", ""},
                                         {"/", "/"},
                                         {"//pub//", "/pub"},
                                         {"/pub/./a/../b/", "/pub/b"},
                                         {"/..", "/"},
                                         {"/../../x", "/x"},
                                         {"a/../..", ".."},
                                         {"../a", "../a"},
                                         {"a/b/../../c", "c"},
                                         {" lead/ trail ", " lead/ trail "}}) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(NormalizePath(c.in), c.normal);
  }
  EXPECT_EQ(JoinPath("/pub", "a.txt"), "/pub/a.txt");
  // An absolute name replaces the folder, and the joined result is normalized, as the next line
  // shows with "/pub" plus "../x" giving "/x".
  EXPECT_EQ(JoinPath("/pub", "/etc/x"), "/etc/x");
  EXPECT_EQ(JoinPath("/pub", "../x"), "/x");
  EXPECT_EQ(JoinPath("", "x"), "x");
  EXPECT_EQ(ParentPath("/a/b"), "/a");
  EXPECT_EQ(ParentPath("/a"), "/");
  // A relative name with no slash has no parent.
  EXPECT_EQ(ParentPath("a"), "");
  EXPECT_EQ(BaseName("/a/b"), "b");
  EXPECT_EQ(BaseName("b"), "b");
}

// An absolute path starts with "%2F", so its root is sent as an encoded slash, and folder forms
// end with "/". Each byte that is not unreserved or a separator slash is percent-encoded with
// upper-case hex, including '%' itself, so "%2F" in a name becomes "%252F", and a backslash
// becomes "%5C".
TEST(FtpPaths, UrlFormsEncodeEveryByteButUnreservedOnes) {
  EXPECT_EQ(FolderUrlPath(""), "");
  EXPECT_EQ(FolderUrlPath("/"), "%2F/");
  EXPECT_EQ(FolderUrlPath("/pub/my dir"), "%2Fpub/my%20dir/");
  EXPECT_EQ(FolderUrlPath("rel/x"), "rel/x/");
  EXPECT_EQ(FileUrlPath("/pub/a b.txt"), "%2Fpub/a%20b.txt");
  // A file directly under the root still gets a separator after "%2F".
  EXPECT_EQ(FileUrlPath("/a.txt"), "%2F/a.txt");
  EXPECT_EQ(FileUrlPath("/p q/a b%?#;\xe9~_-."), "%2Fp%20q/a%20b%25%3F%23%3B%E9~_-.");
  EXPECT_EQ(FolderUrlPath("/x\\y/%2F"), "%2Fx%5Cy/%252F/");
}

// An empty mask matches everything, "*.*" also matches names without a dot, '?' takes exactly one
// character, and repeated stars behave as one. Case is ignored for ASCII letters only, so "É" does
// not match "é".
TEST(FtpPaths, MasksIgnoreAsciiCaseAndDotStarMatchesNamesWithoutDot) {
  struct Case {
    const char16_t* mask;
    const char16_t* name;
    bool match;
  };
  for (const Case& c : std::vector<Case>{{u"", u"x", true},
                                         {u"*", u"x.y", true},
                                         {u"*.*", u"noext", true},
                                         {u"*.TXT", u"a.txt", true},
                                         {u"*.txt", u"a.txt.bak", false},
                                         {u"a?c", u"abc", true},
                                         {u"a?c", u"ac", false},
                                         {u"read*.*", u"README", true},
                                         {u"*.É", u"a.é", false},
                                         {u"**b", u"aab", true}}) {
    SCOPED_TRACE(std::string(c.mask, c.mask + std::char_traits<char16_t>::length(c.mask)).size());
    EXPECT_EQ(MaskMatches(c.mask, c.name), c.match);
  }
}

// A port loses its leading zeros and must be 1 to 65535. A bracketed IPv6 address is kept with its
// brackets. Refused input includes an empty host or port, a blank, a user part, an unclosed
// bracket, non-address text in brackets, and a line break.
TEST(FtpPaths, ServerNamesAndPorts) {
  struct Case {
    const char16_t* in;
    const char* authority;  // nullptr: refused
  };
  for (const Case& c : std::vector<Case>{{u"example.org", "example.org"},
                                         {u"h:2121", "h:2121"},
                                         {u"h:021", "h:21"},
                                         {u"[::1]:2121", "[::1]:2121"},
                                         {u"[::1]", "[::1]"},
                                         {u"", nullptr},
                                         {u"h:", nullptr},
                                         {u"h:0", nullptr},
                                         {u"h:65536", nullptr},
                                         {u"h:x", nullptr},
                                         {u"a b", nullptr},
                                         {u"user@h", nullptr},
                                         {u"[::1", nullptr},
                                         {u"[zz]", nullptr},
                                         {u"h\r\nUSER x", nullptr}}) {
    if (c.authority) {
      EXPECT_EQ(ParseHost(c.in).urlAuthority, c.authority);
    } else {
      // The inner catch checks the error number, then rethrows so that EXPECT_THROW still sees a
      // ComError.
      EXPECT_THROW(
          {
            try {
              ParseHost(c.in);
            } catch (const zcom::ComError& e) {
              EXPECT_EQ(e.Number(), kErrInvalidArgument);
              throw;
            }
          },
          zcom::ComError);
    }
  }
}

}  // namespace
}  // namespace zftp::paths
