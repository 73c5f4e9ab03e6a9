// The FTP client's own texts: each says the same values in both languages.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Ftp/FtpMessages.h"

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

}  // namespace
}  // namespace zftp
