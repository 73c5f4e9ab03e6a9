// The FTP client's own texts: each says the same values in both languages, and every failure of
// the transfer library is said in them, never in the library's own words.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "Ftp/FtpMessages.h"
#include "Ftp/FtpReasons.h"

namespace zftp {
namespace {

struct Named {
  const char* name;
  Message id;
};

constexpr Named kMessages[] = {
#define FTP_MESSAGE(id, fr, en) {#id, Message::id},
#include "Ftp/FtpMessages.def"
#undef FTP_MESSAGE
};

// The values a text shows, given markers for the nine it may take.
std::multiset<std::string> ValuesShown(Language language, Message id) {
  const std::string text = Say(language, id, {"<1>", "<2>", "<3>", "<4>", "<5>", "<6>", "<7>", "<8>", "<9>"});
  std::multiset<std::string> shown;
  for (std::size_t at = text.find("<"); at != std::string::npos; at = text.find("<", at + 1))
    if (at + 2 < text.size() && text[at + 2] == '>') shown.insert(text.substr(at, 3));
  return shown;
}

// A value that one language leaves out is lost in that language only; a text missing in one
// language, or two texts that swapped places between entries that take other values, show here.
TEST(FtpMessages, EveryTextShowsTheSameValuesInBothLanguages) {
  for (const Named& m : kMessages) {
    SCOPED_TRACE(m.name);
    EXPECT_FALSE(Say(Language::French, m.id).empty());
    EXPECT_FALSE(Say(Language::English, m.id).empty());
    EXPECT_EQ(ValuesShown(Language::French, m.id), ValuesShown(Language::English, m.id));
  }
}

TEST(FtpMessages, FillPutsEachValueInItsPlaceAndCopiesTheRest) {
  const std::string values[] = {"a", "b"};
  struct Case {
    const char* pattern;
    const char* filled;
  };
  const Case cases[] = {
      {"{1} and {2}", "a and b"},       {"{2}{1}{2}", "bab"}, {"{3} missing", " missing"},
      {"{0} {x} {12}", "{0} {x} {12}"}, {"{", "{"},           {"tail {1", "tail {1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Fill(c.pattern, values), c.filled) << c.pattern;
}

// Every result code of the transfer library, and every system reason it may pass on for a
// connection, is said in the client's own words in each language: the French text is not the
// English one, and neither holds the library's or the system's own text.
TEST(FtpMessages, EveryFailureOfTheTransferLibraryIsSaidInEachLanguage) {
  for (int code = CURLE_OK + 1; code < CURL_LAST; ++code) {
    SCOPED_TRACE(code);
    const std::string french = LibraryReason(Language::French, static_cast<CURLcode>(code));
    const std::string english = LibraryReason(Language::English, static_cast<CURLcode>(code));
    EXPECT_FALSE(french.empty());
    EXPECT_NE(french, english);
    for (const std::string& text : {french, english})
      EXPECT_EQ(text.find(curl_easy_strerror(static_cast<CURLcode>(code))), std::string::npos) << text;
  }
  EXPECT_EQ(LibraryReason(Language::French, static_cast<CURLcode>(9999)),
            "la bibliothèque de transfert a échoué (code 9999)");
  for (int error = 1; error < 134; ++error) {
    SCOPED_TRACE(error);
    const std::string french = SocketReason(Language::French, error);
    EXPECT_NE(french, SocketReason(Language::English, error));
    EXPECT_EQ(french.find(std::strerror(error)), std::string::npos) << french;
  }
  EXPECT_EQ(SocketReason(Language::French, ECONNRESET), "le serveur a réinitialisé la connexion");
}

}  // namespace
}  // namespace zftp
