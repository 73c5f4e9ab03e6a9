// What XML can and cannot carry: a field holding a character XML 1.0 has no room for refuses the
// save and names the field; TAB, CR and LF in attribute values and line breaks in texts come back
// from a strict XML parser as they were typed, in each line-end format; a web root given with its
// scheme is taken as it is, and one ending in "/" gives one "/" everywhere.
#include "ChannelTestSupport.h"
#include "FrmChannels.h"
#include "FrmItems.h"
#include "FrmSelectFile.h"
#include "ModCdf.h"
#include "Shared/ModConvert.h"

using namespace zelmar::channel;
using namespace zelmar::shared;
using namespace zelmar::channel::testing;

namespace {

// The fixed opening of every write-error message; the refusal cases below append a sentence naming
// the field and the code point.
const std::u16string kWriteError = u"The channel file could not be written.";

// Every test here starts with index.htm in the site folder, so a file picker has a page to list.
// Messages are set to be acknowledged, so a message box does not stop the scripted run.
class ChannelXml : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Put("index.htm");
    user_.AcknowledgeMessages(true);
  }
  // File gives the channel file's bytes. Written only checks whether the file exists, which is how
  // a refused save is detected.
  std::string File() const { return Read(site_ / "c.cdf"); }
  bool Written() const { return std::filesystem::exists(site_ / "c.cdf"); }
  // The last message shown.
  std::u16string LastMessage() const { return user_.Messages().empty() ? u"" : user_.Messages().back().prompt; }
};

// Each case puts one character that XML 1.0 excludes into one field. It then saves and expects
// MakeChannel to return false, no file to appear, and exactly one new message naming the field and
// the code point.
TEST_F(ChannelXml, AFieldHoldingWhatXmlCannotCarryRefusesTheSaveAndNamesTheField) {
  struct Case {
    const char* what;
    std::function<void(FrmChannels&)> fill;
    std::function<void(FrmItems&)> item;  // when set, one item is added with this
    std::u16string field;                 // as the message names it
    std::u16string code;
  };
  // A high surrogate with no low surrogate after it is not a valid character, so it must be
  // refused just like a control character.
  const std::u16string lone = std::u16string(1, static_cast<char16_t>(0xD800));
  // The login is written, so checked, only with its four fields filled.
  auto login = [](std::u16string domain, std::u16string user, std::u16string password) {
    // Returns a fill that sets domain, method, user and password together, because a login with a
    // field left empty is not written and so is never checked.
    return [=](FrmChannels& f) {
      f.CDomain->SetText(domain);
      f.CMethod->SetListIndex(1);
      f.CUser->SetText(user);
      f.CPassword->SetText(password);
    };
  };
  // In the domain case, U+007F is in XML 1.0's Char range, so the message names U+0008, the first
  // character that is refused. In the password case, only the escape U+001B is refused, not the
  // "[0m" after it.
  const Case cases[] = {
      {"title", [](FrmChannels& f) { f.CTitle->SetText(u"News\x01"); }, {}, u"Title", u"U+0001"},
      {"abstract", [](FrmChannels& f) { f.CAbstract->SetText(u"a\x1F b"); }, {}, u"Abstract", u"U+001F"},
      {"channel address", [](FrmChannels& f) { f.CChannel->SetText(u"http://R/\x0B"); }, {}, u"Channel", u"U+000B"},
      {"logo", [](FrmChannels& f) { f.CLogo->SetText(u"http://R/\uFFFE.gif"); }, {}, u"Logo", u"U+FFFE"},
      {"icon", [](FrmChannels& f) { f.CIcon->SetText(u"http://R/\uFFFF.ico"); }, {}, u"Icon", u"U+FFFF"},
      {"user", login(u"d", u"ann" + lone, u"p"), {}, u"User", u"U+D800"},
      {"password", login(u"d", u"ann", u"\x1B[0m"), {}, u"Password", u"U+001B"},
      {"domain", login(u"\x7F ok \x08", u"ann", u"p"), {}, u"Domain", u"U+0008"},
      // A password alone is not written, so it stops nothing.
      {"lone password", [](FrmChannels& f) { f.CPassword->SetText(u"\x01"); }, {}, u"", u""},
      {"item title",
       {},
       [](FrmItems& i) {
         // The item address is valid, so only the title's bell character can cause the refusal.
         i.CItem->SetText(u"http://R/a.htm");
         i.CTitle->SetText(u"bell\x07");
       },
       u"Title of item 1",
       u"U+0007"},
      {"item abstract",
       {},
       [&](FrmItems& i) {
         i.CItem->SetText(u"http://R/a.htm");
         // A low surrogate with no high surrogate before it; the trailing "x" keeps the bad unit
         // away from the end of the text.
         i.CAbstract->SetText(std::u16string(1, static_cast<char16_t>(0xDC00)) + u"x");
       },
       u"Abstract of item 1",
       u"U+DC00"},
  };
  for (const Case& c : cases) {
    // The message count is taken before each case, so the checks below see exactly the one message
    // this case adds.
    const std::size_t seen = user_.Messages().size();
    // The script is registered before Make; it runs when MakeChannel shows the channel form.
    user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) {
      if (c.fill) c.fill(f);
      if (c.item) {
        // The new-item button is reached through the second tab, so the tab is switched before the
        // click.
        user_.ClickTab(f.TabStrip1, 2);
        user_.Click(f.cmdNewItem);
      }
      user_.Click(f.cmdCreate);
    });
    // The items form is scripted only for cases that add an item; it fills the item and confirms
    // it.
    if (c.item)
      user_.OnForm<FrmItems>(u"frmItems", [&](FrmItems& i) {
        c.item(i);
        user_.Click(i.cmdCreate);
      });
    // Answers the save dialog with c.cdf in the site folder for this run.
    user_.SaveAs(U((site_ / "c.cdf").string()));
    // An empty field marks a case that must succeed. Its file is removed so that the next case's
    // Written check starts with no file.
    if (c.field.empty()) {
      EXPECT_TRUE(Make()) << c.what;
      EXPECT_EQ(LastMessage(), u"The channel file has been written.");
      std::filesystem::remove(site_ / "c.cdf");
      continue;
    }
    EXPECT_FALSE(Make()) << c.what;
    EXPECT_FALSE(Written()) << c.what;
    // ASSERT stops the loop if the count is off, since LastMessage would then be comparing against
    // the wrong message.
    ASSERT_EQ(user_.Messages().size(), seen + 1) << c.what;
    EXPECT_EQ(LastMessage(), kWriteError + u" The field \"" + c.field +
                                 u"\" holds a character that an XML file cannot carry (" + c.code + u").")
        << c.what;
  }

  // The web root is named as such (it is the channel's base); in French the message is French.
  user_.OnForm<FrmChannels>(u"frmChannels", [&](FrmChannels& f) { user_.Click(f.cmdCreate); })
      .SaveAs(U((site_ / "c.cdf").string()));
  // The form script only confirms, so the control character in the web root is the only thing that
  // can be refused.
  EXPECT_FALSE(Make("R\x01"));
  EXPECT_EQ(LastMessage(),
            kWriteError + u" The field \"Web root\" holds a character that an XML file cannot carry (U+0001).");
  // The language set on the object before Make decides the message language, and with it the field
  // name ("Titre").
  channel_->put_Language(cdfFrench);
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             f.CTitle->SetText(u"\x02");
                             user_.Click(f.cmdCreate);
                           })
      .SaveAs(U((site_ / "c.cdf").string()));
  EXPECT_FALSE(Make());
  EXPECT_EQ(LastMessage(),
            u"Impossible d'écrire le fichier du canal. Le champ « Titre » contient un caractère qu'un "
            u"fichier XML ne peut pas porter (U+0002).");
  // No file can remain here: the success case deleted its own, and every refused save wrote
  // nothing.
  EXPECT_FALSE(Written());

  // What XML can carry is written: TAB, LF, CR, a pair beyond the BMP, C1 controls.
  channel_->put_Language(cdfEnglish);
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             // TAB, a surrogate pair, U+0085 and U+FFFD are all in XML 1.0's Char
                             // range, so the save succeeds and the strict parser reads the title
                             // unchanged.
                             f.CTitle->SetText(u"a\tb 😀 \u0085 \uFFFD");
                             user_.Click(f.cmdCreate);
                           })
      .SaveAs(U((site_ / "c.cdf").string()));
  EXPECT_TRUE(Make());
  EXPECT_NE(StrictFacts(site_ / "c.cdf").find("CHANNEL/TITLE[1]=a\tb 😀 \u0085 \uFFFD\n"), std::string::npos);
}

// Runs each test once per save format, taking the format from the test parameter.
class ChannelXmlFormats : public ChannelXml, public ::testing::WithParamInterface<std::int32_t> {};

TEST_P(ChannelXmlFormats, TabsAndLineBreaksComeBackAsTyped) {
  const std::int32_t format = GetParam();
  // The save format is set before Make, and it decides the line ends written into the file.
  channel_->put_SaveFormat(format);
  user_
      .OnForm<FrmChannels>(u"frmChannels",
                           [&](FrmChannels& f) {
                             // Typed: a CR LF is one Enter, one line end.
                             user_.Type(f.CAbstract, u"one\r\ntwo\r\n\r\nthree");
                             // A CR LF typed as one Enter stays a single CR LF in the box.
                             EXPECT_EQ(f.CAbstract->Text(), u"one\r\ntwo\r\n\r\nthree");
                             f.CTitle->SetText(u"lone\nfeed and lone\rreturn");  // pasted
                             user_.ClickTab(f.TabStrip1, 3);
                             // The login fields sit on the third tab, which the step above opens.
                             user_.Type(f.CDomain, u"tab\there");
                             f.CMethod->SetListIndex(1);
                             f.CUser->SetText(u"two\r\nlines");
                             f.CPassword->SetText(u"cr\ronly lf\nonly");
                             user_.Click(f.cmdCreate);
                           })
      .SaveAs(U((site_ / "c.cdf").string()));
  ASSERT_TRUE(Make());
  // sfUnix gives LF, sfMac gives CR, and any other format gives CR LF. For example, with sfMac the
  // abstract is expected as "one\rtwo\r\rthree".
  const std::string eol = format == sfUnix ? "\n" : format == sfMac ? "\r" : "\r\n";
  const std::string bytes = File();
  // In element text, every line end (CR LF, a lone LF or a lone CR) is rewritten as the format's
  // line end.
  EXPECT_NE(bytes.find("<ABSTRACT>one" + eol + "two" + eol + eol + "three</ABSTRACT>"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("<TITLE>lone" + eol + "feed and lone" + eol + "return</TITLE>"), std::string::npos) << bytes;
  // In attribute values, tab, CR and LF are written as character references, because an XML parser
  // would otherwise normalise them to spaces.
  EXPECT_NE(bytes.find("DOMAIN=\"tab&#9;here\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("USER=\"two&#13;&#10;lines\""), std::string::npos) << bytes;

  // A parser normalises line ends in text, so title and abstract come back with LF only. Attribute
  // values keep tab, CR LF, a lone CR and a lone LF exactly as typed.
  const std::string facts = StrictFacts(site_ / "c.cdf");
  for (const char* fact : {"CHANNEL/ABSTRACT[1]=one\\ntwo\\n\\nthree\n",
                           "CHANNEL/TITLE[1]=lone\\nfeed and lone\\nreturn\n", "CHANNEL/LOGIN[1]@DOMAIN=tab\there\n",
                           "CHANNEL/LOGIN[1]@USER=two\\r\\nlines\n", "CHANNEL/LOGIN[1]@PASS=cr\\ronly lf\\nonly\n"})
    EXPECT_NE(facts.find(fact), std::string::npos) << fact << "\n" << facts;
}

// The three save formats of SaveFormatConstants.
INSTANTIATE_TEST_SUITE_P(Formats, ChannelXmlFormats, ::testing::Values(sfDos, sfUnix, sfMac));

// Each case gives the web root passed to Make and the expected default channel address, BASE, and
// picked-page address.
TEST_F(ChannelXml, AWebRootWithItsSchemeOrATrailingSlashGivesOneAddress) {
  struct Case {
    const char* root;
    std::u16string channel, base, picked;  // the default channel address, BASE, a picked page
  };
  const Case cases[] = {
      {"www.example.org", u"http://www.example.org", u"http://www.example.org/c.cdf",
       u"http://www.example.org/index.htm"},
      {"www.example.org/", u"http://www.example.org/", u"http://www.example.org/c.cdf",
       u"http://www.example.org/index.htm"},
      {"http://www.example.org", u"http://www.example.org", u"http://www.example.org/c.cdf",
       u"http://www.example.org/index.htm"},
      {"https://www.example.org/shop//", u"https://www.example.org/shop//", u"https://www.example.org/shop/c.cdf",
       u"https://www.example.org/shop/index.htm"},
      {"HTTP://X.test", u"HTTP://X.test", u"HTTP://X.test/c.cdf", u"HTTP://X.test/index.htm"},
  };
  for (const Case& c : cases) {
    std::u16string channel, picked;
    user_
        .OnForm<FrmChannels>(u"frmChannels",
                             [&](FrmChannels& f) {
                               // Read before the picker opens, so it holds the default address;
                               // after index.htm is picked, the same box holds the page's address.
                               channel = f.CChannel->Text();
                               user_.Click(f.cmdChannel);
                               picked = f.CChannel->Text();
                               user_.Click(f.cmdCreate);
                             })
        .OnForm<FrmSelectFile>(u"frmSelectFile", [&](FrmSelectFile& p) { ClickRow(*p.FileList, u"index.htm"); })
        .SaveAs(U((site_ / "c.cdf").string()));
    ASSERT_TRUE(Make(c.root)) << c.root;
    EXPECT_EQ(channel, c.channel) << c.root;
    EXPECT_EQ(picked, c.picked) << c.root;
    const std::string facts = StrictFacts(site_ / "c.cdf");
    EXPECT_NE(facts.find("CHANNEL@BASE=" + zcom::Utf16ToUtf8(c.base) + "\n"), std::string::npos) << facts;
    // Removed so that the next case writes its file fresh.
    std::filesystem::remove(site_ / "c.cdf");
  }
}

}  // namespace
