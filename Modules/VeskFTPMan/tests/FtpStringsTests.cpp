#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FtpStrings.h"

using namespace zelmar::ftp;

namespace {

bool EndsWith(const std::u16string& s, std::u16string_view tail) {
  return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

// "&&" is a literal ampersand; a single "&" marks the access letter: at most one, and never last.
bool MnemonicsWellFormed(const std::u16string& s) {
  int marks = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') continue;
    if (i + 1 < s.size() && s[i + 1] == u'&') {
      ++i;
      continue;
    }
    if (i + 1 == s.size()) return false;
    ++marks;
  }
  return marks <= 1;
}

TEST(FtpStrings, EveryEntryHasBothLanguages) {
  FtpStrings fr, en;
  fr.SetLanguage(1);
  en.SetLanguage(2);
  std::set<std::string> names;
  int differing = 0;
  for (int i = 0; i < kFtpTextCount; ++i) {
    auto id = static_cast<FtpText>(i);
    std::string name = FtpStrings::Name(id);
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_FALSE(fr.Text(id).empty()) << name;
    EXPECT_FALSE(en.Text(id).empty()) << name;
    EXPECT_TRUE(MnemonicsWellFormed(fr.Text(id))) << name;
    EXPECT_TRUE(MnemonicsWellFormed(en.Text(id))) << name;
    if (fr.Text(id) != en.Text(id)) ++differing;
    if (name.rfind("MG_FTP_LOG_", 0) == 0) {
      // Log prefixes go directly before a name: they end in ": " or a blank.
      EXPECT_TRUE(EndsWith(fr.Text(id), u" ")) << name;
      EXPECT_TRUE(EndsWith(en.Text(id), u" ")) << name;
    }
  }
  EXPECT_EQ(kFtpTextCount, 46);
  EXPECT_GT(differing, 40);  // a real translation, not one language twice
}

TEST(FtpStrings, NamesFollowTheInterfaceOrder) {
  EXPECT_STREQ(FtpStrings::Name(FtpText::MG_FTP_FILE_NOT_FOUND), "MG_FTP_FILE_NOT_FOUND");
  EXPECT_STREQ(FtpStrings::Name(FtpText::MG_FTP_LOG_CONNECT), "MG_FTP_LOG_CONNECT");
  EXPECT_STREQ(FtpStrings::Name(FtpText::ID_FTP_LV_LENGTH), "ID_FTP_LV_LENGTH");
  EXPECT_STREQ(FtpStrings::Name(FtpText::ID_FTP_BINARY), "ID_FTP_BINARY");
}

TEST(FtpStrings, EnglishDesignCaptionsAndLanguageFallback) {
  FtpStrings s;  // a new catalogue speaks English
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_FILE), u"&File");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_CONNECT), u"&Connect...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_DISCONNECT), u"&Disconnect...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_DOWNLOAD), u"&Download...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_EXIT), u"&Exit");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_LV_FILENAME), u"FileName");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_LV_LENGTH), u"Length");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_BINARY), u"Binary");
  const std::u16string english = s.Text(FtpText::MG_FTP_CONNECTION_LOST);
  s.SetLanguage(1);
  EXPECT_NE(s.Text(FtpText::MG_FTP_CONNECTION_LOST), english);
  for (std::int32_t other : {0, 3, -1, 70000}) {
    s.SetLanguage(other);
    EXPECT_EQ(s.Text(FtpText::MG_FTP_CONNECTION_LOST), english) << other;
  }
}

TEST(FtpStrings, DownloadFilterAlternatesDescriptionsAndPatterns) {
  for (std::int32_t lang : {1, 2}) {
    FtpStrings s;
    s.SetLanguage(lang);
    const std::u16string& f = s.Text(FtpText::DG_FTP_FILTER);
    std::size_t bars = 0;
    for (char16_t c : f) bars += c == u'|';
    EXPECT_EQ(bars % 2, 1u);                           // pairs: description|pattern|description|pattern
    EXPECT_NE(f.find(u"|*.*"), std::u16string::npos);  // the first filter keeps any proposed name
    EXPECT_LT(f.find(u"|*.*"), f.find(u'|') + 1);
  }
}

}  // namespace
