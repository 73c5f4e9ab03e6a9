// ActiveChannel as the host sees it: members and identifiers, the library state its
// constructor resets, the type description.
#include "ChannelStrings.h"
#include "ChannelTestSupport.h"
#include "FrmChannels.h"
#include "ModCdf.h"

using namespace zelmar::channel;
using namespace zelmar::channel::testing;

namespace {

// A new object starts with Language English, FontName Arial and SaveFormat 1, which is sfDos in
// the enumeration checked below.
TEST_F(ChannelTest, PropertiesAndTheLibraryStateOfThread) {
  std::int32_t v = 0;
  zcom::BStr font;
  EXPECT_EQ(channel_->get_Language(&v), zcom::S_OK);
  EXPECT_EQ(v, cdfEnglish);
  EXPECT_EQ(channel_->get_FontName(font.Out()), zcom::S_OK);
  EXPECT_EQ(font.Str(), u"Arial");
  EXPECT_EQ(channel_->get_SaveFormat(&v), zcom::S_OK);
  EXPECT_EQ(v, 1);

  channel_->put_Language(7);  // stored without a range test
  // An out-of-range save format is stored unchanged as well.
  channel_->put_SaveFormat(9);
  channel_->put_FontName(zcom::BStr(u"Verdana").Get());
  channel_->get_Language(&v);
  EXPECT_EQ(v, 7);
  channel_->get_SaveFormat(&v);
  EXPECT_EQ(v, 9);
  // Setting Language through the object also sets the library-wide gLanguage.
  EXPECT_EQ(Library().gLanguage, 7);

  // A second object puts the library's defaults back for every object; the first keeps its own
  // Language value.
  zcom::IUnknown* unk = nullptr;
  // After the second object is created, FontName and SaveFormat read through the first object are
  // back at Arial and 1. So both live in shared library state, while Language stays per object,
  // and gLanguage and the string table return to English.
  ASSERT_EQ(CreateActiveChannel(&unk), zcom::S_OK);
  auto second = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<IActiveChannel>(IID_ActiveChannel);
  channel_->get_FontName(font.Out());
  EXPECT_EQ(font.Str(), u"Arial");
  channel_->get_SaveFormat(&v);
  EXPECT_EQ(v, 1);
  channel_->get_Language(&v);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(Library().gLanguage, cdfEnglish);
  EXPECT_EQ(Strings().Language(), cdfEnglish);
}

// Checks the type description the host reads: library and class names, identifiers, member
// dispatch ids and enumeration values.
TEST(ActiveChannelType, MembersIdentifiersAndEnumerations) {
  const zcom::TypeLibDesc& lib = ActiveChannelTypeLib();
  EXPECT_EQ(lib.name, "ZelmarCdf");
  EXPECT_EQ(lib.helpString, "Zelmar Vesk.Channel-IE Library");
  EXPECT_EQ(lib.libid, zcom::Guid::Parse("{23EDAF41-BF60-11D1-A916-002018805818}"));
  ASSERT_EQ(lib.classes.size(), 1u);
  EXPECT_EQ(lib.classes[0].progId, "ZelmarCdf.ActiveChannel");
  EXPECT_EQ(lib.classes[0].clsid, zcom::Guid::Parse("{23EDAF37-BF60-11D1-A916-002018805818}"));
  const zcom::InterfaceDesc& itf = *lib.classes[0].defaultInterface;
  EXPECT_EQ(itf.name, "_ActiveChannel");
  EXPECT_EQ(itf.iid, zcom::Guid::Parse("{23EDAF36-BF60-11D1-A916-002018805818}"));
  std::vector<std::pair<std::string, zcom::DispId>> members;
  // Property-put entries are skipped so that each property appears once, next to its getter's id,
  // in declaration order.
  for (const auto& m : itf.members)
    if (m.kind != zcom::InvokeKind::PropertyPut) members.emplace_back(m.name, m.id);
  EXPECT_EQ(members, (std::vector<std::pair<std::string, zcom::DispId>>{{"Language", 0x68030003},
                                                                        {"FontName", 0x68030002},
                                                                        {"SaveFormat", 0x68030001},
                                                                        {"MakeChannel", 0x60030004}}));
  ASSERT_EQ(lib.enums.size(), 2u);
  EXPECT_EQ(lib.enums[0].name, "LanguageConstants");
  EXPECT_EQ(lib.enums[0].guid, zcom::Guid::Parse("{23EDAF38-BF60-11D1-A916-002018805818}"));
  EXPECT_EQ(lib.enums[0].values,
            (std::vector<std::pair<std::string, std::int32_t>>{{"cdfFrench", 1}, {"cdfEnglish", 2}}));
  EXPECT_EQ(lib.enums[1].name, "SaveFormatConstants");
  EXPECT_EQ(lib.enums[1].guid, zcom::Guid::Parse("{23EDAF39-BF60-11D1-A916-002018805818}"));
  EXPECT_EQ(lib.enums[1].values,
            (std::vector<std::pair<std::string, std::int32_t>>{{"sfDos", 1}, {"sfUnix", 2}, {"sfMac", 3}}));
}

// For every text id, both languages must give non-empty text, and either both mark an access key
// with "&" or neither does.
TEST(ChannelStringsCatalogue, EveryTextInBothLanguagesAndAccessKeysKept) {
  ChannelStrings s;
  for (int i = 0; i < kChannelTextCount; ++i) {
    auto id = static_cast<ChannelText>(i);
    s.SetLanguage(cdfFrench);
    std::u16string fr = s.Text(id);
    s.SetLanguage(cdfEnglish);
    std::u16string en = s.Text(id);
    EXPECT_FALSE(fr.empty()) << ChannelStrings::Name(id);
    EXPECT_FALSE(en.empty()) << ChannelStrings::Name(id);
    // Both languages mark an access key, or neither does.
    EXPECT_EQ(fr.find(u'&') != std::u16string::npos, en.find(u'&') != std::u16string::npos) << ChannelStrings::Name(id);
  }
  // A value that is neither French nor English gives the English text.
  s.SetLanguage(3);
  EXPECT_EQ(s.Text(ChannelText::ID_CDF_LBL_CHANNEL), u"C&hannel: ");
  // Name gives the identifier's spelling; it is the label used in the failure messages above.
  EXPECT_STREQ(ChannelStrings::Name(ChannelText::MG_CDF_WRITE_ERROR), "MG_CDF_WRITE_ERROR");
}

}  // namespace
