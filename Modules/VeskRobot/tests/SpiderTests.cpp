// The Spider class: its type description, defaults, properties, the library-wide state and the
// BasePath rules. The wizard itself is driven in WizardTests.
#include "Com/Registry.h"
#include "Forms/ScriptedUser.h"
#include "Shared/ModConvert.h"
#include "ModVeskRobot.h"
#include "RegistryEnvironment.h"
#include "RobotTestSupport.h"
#include "VeskRobot.h"

using namespace zelmar::robot;
using namespace zelmar::shared;
using namespace robot_test;

namespace {

// The global environment registers the two libraries under "zrobot" before any test runs, and
// gtest takes ownership of the object. kEnv exists only so the call runs during static
// initialisation.
const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zrobot", {ZELMAR_SERVICES_LIB, ZRVESKROBOT_LIB}));

// Checks what VeskRobotTypeLib describes: the library's names and ids, its single class and
// default interface, and the two enums with their values in declared order.
TEST(SpiderClass, TypeLibraryNamesMembersIdsAndEnumerations) {
  const zcom::TypeLibDesc& lib = VeskRobotTypeLib();
  EXPECT_EQ(lib.name, "ZelmarVeskRobot");
  EXPECT_EQ(lib.libid, zcom::Guid::Parse("{23EDAEF7-BF60-11D1-A916-002018805818}"));
  EXPECT_EQ(lib.helpString, "Zelmar Vesk.Robot Library");
  ASSERT_EQ(lib.classes.size(), 1u);
  EXPECT_EQ(lib.classes[0].name, "Spider");
  EXPECT_EQ(lib.classes[0].progId, "ZelmarVeskRobot.Spider");
  EXPECT_EQ(lib.classes[0].clsid, zcom::Guid::Parse("{23EDAEF1-BF60-11D1-A916-002018805818}"));
  const zcom::InterfaceDesc& itf = *lib.classes[0].defaultInterface;
  EXPECT_EQ(itf.name, "_Spider");
  EXPECT_EQ(itf.iid, zcom::Guid::Parse("{23EDAEF0-BF60-11D1-A916-002018805818}"));
  // PropertyPut entries are filtered out, so the expected list holds one entry per property plus
  // the method, in the order of itf.members.
  std::vector<std::pair<std::string, zcom::DispId>> members;
  for (const auto& m : itf.members)
    if (m.kind != zcom::InvokeKind::PropertyPut) members.emplace_back(m.name, m.id);
  EXPECT_EQ(members, (std::vector<std::pair<std::string, zcom::DispId>>{{"Language", 0x68030005},
                                                                        {"FontName", 0x68030003},
                                                                        {"BasePath", 0x68030002},
                                                                        {"HTTPRoot", 0x68030001},
                                                                        {"SaveFormat", 0x68030000},
                                                                        {"MakeRobotFile", 0x60030006}}));
  // back() is the last member with puts included, so this checks MakeRobotFile's Bool result only
  // while the method stays last.
  EXPECT_EQ(itf.members.back().result, zcom::ValueType::Bool);
  ASSERT_EQ(lib.enums.size(), 2u);
  EXPECT_EQ(lib.enums[0].name, "LanguageConstants");
  EXPECT_EQ(lib.enums[0].guid, zcom::Guid::Parse("{23EDAEF2-BF60-11D1-A916-002018805818}"));
  EXPECT_EQ(lib.enums[0].values,
            (std::vector<std::pair<std::string, std::int32_t>>{{"zrFrench", 1}, {"zrEnglish", 2}}));
  EXPECT_EQ(lib.enums[1].name, "SaveFormatConstants");
  EXPECT_EQ(lib.enums[1].guid, zcom::Guid::Parse("{23EDAEF3-BF60-11D1-A916-002018805818}"));
  EXPECT_EQ(lib.enums[1].values,
            (std::vector<std::pair<std::string, std::int32_t>>{{"sfDos", 1}, {"sfUnix", 2}, {"sfMac", 3}}));
}

TEST(SpiderClass, DefaultsAndPropertiesThroughTheRegistryByName) {
  zcom::HRESULT hr = zcom::S_OK;
  // Creation goes through the registry by ProgId, which also exercises the registration done by
  // the environment. On failure, hr is printed as text.
  auto spider = zcom::registry::CreateDispatch(kSpiderProgId, &hr);
  ASSERT_TRUE(spider) << zcom::StatusText(hr);
  zcom::Variant v;
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"Language", &v), zcom::S_OK);
  // The defaults match the enums checked above: Language 2 is zrEnglish and SaveFormat 1 is sfDos.
  EXPECT_EQ(v.ToText(), u"2");
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"FontName", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"Arial");
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"SaveFormat", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"1");
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"HTTPRoot", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"");

  // Values are stored as given, without range checks.
  EXPECT_EQ(zcom::PutProperty(spider.Get(), u"Language", zcom::Variant(std::int32_t{9})), zcom::S_OK);
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"Language", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"9");
  EXPECT_EQ(zcom::PutProperty(spider.Get(), u"SaveFormat", zcom::Variant(std::int32_t{42})), zcom::S_OK);
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"SaveFormat", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"42");
  EXPECT_EQ(zcom::PutProperty(spider.Get(), u"HTTPRoot", zcom::Variant(u" http://x.test ")), zcom::S_OK);
  ASSERT_EQ(zcom::GetProperty(spider.Get(), u"HTTPRoot", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u" http://x.test ");

  // Without a site folder MakeRobotFile answers False at once, without a message.
  zforms::ScriptedUser user([](const std::string& m) { ADD_FAILURE() << m; });
  // gBasePath is library-wide and outlives earlier tests. Clearing it is what makes MakeRobotFile
  // see no site folder.
  Library().gBasePath.clear();
  ASSERT_EQ(zcom::CallMethod(spider.Get(), u"MakeRobotFile", {}, &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"False");
  EXPECT_TRUE(user.Messages().empty());
  EXPECT_TRUE(user.ModalForms().empty());
}

// Each test starts on a scratch site with the library-wide base path cleared, so no folder carries
// over from an earlier test.
class SpiderState : public SiteFolder {
 protected:
  void SetUp() override {
    SiteFolder::SetUp();
    Library().gBasePath.clear();
  }
  // The callback turns each report the scripted user makes into a test failure. As a member, user_
  // lives for the whole test.
  zforms::ScriptedUser user_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

// A refused value leaves the previous BasePath in place, so the cases depend on their order. The
// "" and "/missing" cases expect the site + "/sub/" left by the "//" case.
TEST_F(SpiderState, BasePathRules) {
  Folder("sub");
  Folder("a\\b");
  struct Case {
    std::string value;     // what the host sets
    std::string expected;  // what BasePath reads afterwards
    bool message;          // whether the folder-not-found message is shown
  };
  const std::string site = Site();
  // Worked trace: site + "/sub//" loses one "/" and reads site + "/sub/". "C:" is refused, so the
  // "/" from the case before it remains.
  const Case cases[] = {
      {site, site, false},
      {site + "/", site, false},  // one trailing "/" is dropped
      {site + "/sub", site + "/sub", false},
      {site + "/sub//", site + "/sub/", false},   // only one
      {"", site + "/sub/", false},                // empty: refused silently, the previous folder stays
      {site + "/missing", site + "/sub/", true},  // no such folder: refused with a message
      {site + "/a\\b", site + "/a\\b", false},    // "\" is part of the name
      {site + "/a\\b\\", site + "/a\\b", true},   // a trailing "\" is not a separator
      {"/", "/", false},                          // the root keeps its only "/"
      {"C:", "/", true},                          // no drive letters here
      {"C", "/", true},
  };
  auto spider = NewSpider();
  // With messages acknowledged, each refusal's box is recorded in Messages() and can be counted
  // below.
  user_.AcknowledgeMessages(true);
  for (const auto& c : cases) {
    // Counting from the size before each case makes every case assert exactly zero or one new
    // message.
    std::size_t before = user_.Messages().size();
    EXPECT_EQ(SetBasePath(*spider, c.value), zcom::S_OK) << c.value;
    EXPECT_EQ(zcom::Utf16ToUtf8(BasePathOf(*spider)), c.expected) << c.value;
    ASSERT_EQ(user_.Messages().size(), before + (c.message ? 1 : 0)) << c.value;
    if (c.message) {
      EXPECT_EQ(user_.Messages().back().title, u"Zelmar Vesk.Robot Engine Wizard");
      EXPECT_EQ(user_.Messages().back().prompt, u"The folder cannot be found.");
      EXPECT_EQ(user_.Messages().back().style, 48);
    }
  }
}

// Shows which settings a Spider shares through the library and which it keeps per object.
TEST_F(SpiderState, SiteFolderFontAndFormatBelongToTheLibrary) {
  auto first = NewSpider();
  ASSERT_EQ(SetBasePath(*first, Site()), zcom::S_OK);
  zcom::BStr font(u"Tahoma");
  first->put_FontName(font.Get());
  first->put_SaveFormat(sfMac);
  zcom::BStr root(u"http://one.test/");
  first->put_HTTPRoot(root.Get());
  first->put_Language(zrFrench);

  // A second object sees the first one's folder; its constructor resets font and format for both.
  auto second = NewSpider();
  // The second object never set BasePath. It reads the folder stored library-wide through the
  // first object.
  EXPECT_EQ(BasePathOf(*second), U(Site()));
  zcom::BStr out;
  first->get_FontName(out.Out());
  EXPECT_EQ(out.Str(), u"Arial");
  std::int32_t n = 0;
  first->get_SaveFormat(&n);
  EXPECT_EQ(n, sfDos);
  // HTTPRoot and Language stay per object; the texts follow the last language set anywhere.
  second->get_HTTPRoot(out.Out());
  EXPECT_EQ(out.Str(), u"");
  first->get_Language(&n);
  EXPECT_EQ(n, zrFrench);
  second->get_Language(&n);
  EXPECT_EQ(n, zrEnglish);
  // Constructing the second object made the shared texts English, even though the first object
  // still reports zrFrench.
  EXPECT_EQ(Strings().Language(), zrEnglish);
  // Setting French on the first object switches the shared texts again. The refusal raised through
  // the second object therefore comes out in French.
  first->put_Language(zrFrench);
  user_.AcknowledgeMessages(true);
  SetBasePath(*second, Site() + "/missing");
  ASSERT_EQ(user_.Messages().size(), 1u);
  EXPECT_EQ(user_.Messages()[0].prompt, u"Le dossier indiqué est introuvable.");
  // Restores English, because the texts are library-wide and later tests expect English strings.
  first->put_Language(zrEnglish);
}

}  // namespace
