// The system's file type names, read from the installed shared MIME database (shared-mime-info).
#include <gtest/gtest.h>

#include "Files/MimeDatabase.h"

namespace {
using zfiles::mime::Language;

struct NameCase {
  const char16_t* file;
  const char* contentType;
  const char16_t* english;
  const char16_t* french;
};

class MimeTypeNames : public testing::TestWithParam<NameCase> {};

TEST_P(MimeTypeNames, InBothLanguagesWhateverTheProcessLocale) {
  const NameCase& c = GetParam();
  EXPECT_EQ(zfiles::mime::FileTypeName(c.file, Language::kEnglish, c.contentType), c.english);
  EXPECT_EQ(zfiles::mime::FileTypeName(c.file, Language::kFrench, c.contentType), c.french);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MimeTypeNames,
    testing::Values(NameCase{u"/site/index.htm", "", u"HTML document", u"document HTML"},
                    NameCase{u"/site/INDEX.HTML", "", u"HTML document", u"document HTML"},
                    NameCase{u"notes.txt", "", u"plain text document", u"document texte brut"},
                    NameCase{u"style.css", "", u"CSS stylesheet", u"feuille de style CSS"},
                    // A content type given wins over the name, and an alias is its type's.
                    NameCase{u"a.js", "text/javascript", u"JavaScript program", u"programme JavaScript"},
                    NameCase{u"run.pl", "application/x-perl", u"Perl script", u"script Perl"},
                    // A type the database does not know: named by the extension, as the shell does.
                    NameCase{u"news.cdf", "application/x-cdf", u"CDF file", u"fichier CDF"},
                    NameCase{u"data.zqxw", "", u"ZQXW file", u"fichier ZQXW"},
                    NameCase{u"zqxw-notes", "", u"unknown", u"inconnu"},
                    NameCase{u".zqxw", "", u"unknown", u"inconnu"}));

TEST(MimeDatabase, TypesOfNamesAndTextsThatAreNoType) {
  EXPECT_EQ(zfiles::mime::TypeOfName("docs/page.htm"), "text/html");
  EXPECT_EQ(zfiles::mime::TypeOfName("x.zqxw"), "");
  EXPECT_EQ(zfiles::mime::TypeOfName(""), "");
  // Nothing outside the database is read for a type that would name another file.
  for (const char* bad : {"../../etc/passwd", "text/../../passwd", "text/.hidden", "/etc/passwd", "text", "text/",
                          "text/html/x", "text/ht ml", ""})
    EXPECT_EQ(zfiles::mime::Description(bad, Language::kEnglish), u"") << bad;
  EXPECT_EQ(zfiles::mime::Description("TEXT/HTML", Language::kEnglish), u"HTML document");
}

}  // namespace
