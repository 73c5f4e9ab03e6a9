// The object's state: the language rule, DllVersion and the version members, independence of
// objects, language count and names.
#include "Support.h"

using namespace loctest;
using namespace zelmar::localizer;

// A new object starts with Language 2 and DllVersion 1, so English texts come back and the version
// members are filled.
TEST(LocalizerFrame, NewObjectIsEnglishVersion1) {
  auto obj = NewObject();
  std::int32_t lang = 0, version = 0;
  obj->get_Language(&lang);
  obj->get_DllVersion(&version);
  EXPECT_EQ(lang, 2);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(Call(obj.Get(), u"FT_ALL").text, u"All Files (*.*)|*.*|");
  EXPECT_EQ(Call(obj.Get(), u"VarnelVersion").text, u"3.2.0498");
  EXPECT_EQ(Call(obj.Get(), u"VarnelVersionSingle").text, u"3.2");
}

TEST(LocalizerFrame, LanguageRule) {
  // Each pair is the value written and the value read back. Only 1 is kept; 0, 3, 255, negative
  // values and INT32_MIN all read back as 2.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1},   {2, 2},  {0, 2},        {3, 2},
                                                         {255, 2}, {-1, 2}, {INT32_MIN, 2}};
  auto obj = NewObject();
  for (auto [set, expected] : cases) {
    // Directly.
    obj->put_Language(set == 1 ? 2 : 1);
    ASSERT_EQ(obj->put_Language(set), S_OK);
    std::int32_t got = 0;
    obj->get_Language(&got);
    EXPECT_EQ(got, expected) << set;
    // By name.
    obj->put_Language(set == 1 ? 2 : 1);
    ASSERT_EQ(PutProperty(obj.Get(), u"Language", Variant(set)), S_OK);
    Variant v;
    // The lower-case name succeeds because member names ignore case.
    ASSERT_EQ(GetProperty(obj.Get(), u"language", &v), S_OK);
    // The number becomes one digit ('0' + expected), which works because expected is always 1 or
    // 2.
    EXPECT_EQ(v.ToText(), std::u16string(1, static_cast<char16_t>(u'0' + expected))) << set;
    // Through the default member, as a host that assigns the object itself.
    obj->put_Language(set == 1 ? 2 : 1);
    Variant arg(set);
    // Putting and getting DISPID_VALUE must behave exactly like Language, with the same rule
    // applied.
    ASSERT_EQ(obj->Invoke(DISPID_VALUE, InvokeKind::PropertyPut, std::span<Variant>(&arg, 1), nullptr), S_OK);
    Variant def;
    ASSERT_EQ(obj->Invoke(DISPID_VALUE, InvokeKind::PropertyGet, {}, &def), S_OK);
    EXPECT_EQ(def.ToText(), std::u16string(1, static_cast<char16_t>(u'0' + expected))) << set;
  }
}

TEST(LocalizerFrame, TextFollowsTheLanguageAtEachCall) {
  auto obj = NewObject();
  EXPECT_EQ(Text(obj.Get(), u"ID_BTN_CANCEL_M", xvFrench), u"&Annuler");
  EXPECT_EQ(Text(obj.Get(), u"ID_BTN_CANCEL_M", xvEnglish), u"&Cancel");
  EXPECT_EQ(Text(obj.Get(), u"FT_CERN", xvFrench), Text(obj.Get(), u"FT_CERN", xvEnglish));
  EXPECT_EQ(Text(obj.Get(), u"MG_ERROR_FILE_OPEN_CANT_SAVE", xvFrench),
            U("Impossible de sauvegarder. Le nom du fichier et le chemin d'accès indiqué\r\n"
              "correspondent à celui d'un fichier ouvert."));
  EXPECT_EQ(Text(obj.Get(), u"MG_ERROR_FILE_OPEN_CANT_SAVE", xvEnglish),
            u"Can't save this file. The path and filename are the same than an already opened file.");
}

TEST(LocalizerFrame, DllVersionOtherThan1EmptiesTheVersionMembers) {
  auto obj = NewObject();
  const char16_t* members[] = {u"VarnelVersion", u"VarnelCopyright", u"VarnelVersionSingle"};
  // DllVersion reads back whatever was written, yet any value other than 1 makes all three version
  // members answer an empty text, still with S_OK.
  for (std::int32_t version : {2, 0, -7}) {
    ASSERT_EQ(PutProperty(obj.Get(), u"DllVersion", Variant(version)), S_OK);
    std::int32_t got = 0;
    obj->get_DllVersion(&got);
    EXPECT_EQ(got, version);
    for (auto m : members) {
      Answer a = Call(obj.Get(), m);
      EXPECT_EQ(a.hr, S_OK);
      EXPECT_EQ(a.text, u"") << Utf16ToUtf8(m) << " " << version;
    }
    // Only the version members read DllVersion.
    EXPECT_EQ(Call(obj.Get(), u"ID_GB_COPYRIGHT").text.substr(0, 3), u" - ");
    EXPECT_GT(Call(obj.Get(), u"ID_GB_COPYRIGHT").text.size(), 3u);
  }
  // Restoring 1 brings the version texts back, which the next line checks.
  obj->put_DllVersion(1);
  for (auto m : members) EXPECT_FALSE(Call(obj.Get(), m).text.empty());
  // The about box shows " - " and the copyright line; the same text in both languages.
  EXPECT_EQ(Text(obj.Get(), u"ID_GB_COPYRIGHT", xvFrench), u" - " + Call(obj.Get(), u"VarnelCopyright").text);
  EXPECT_EQ(Text(obj.Get(), u"VarnelCopyright", xvFrench), Text(obj.Get(), u"VarnelCopyright", xvEnglish));
  EXPECT_NE(Call(obj.Get(), u"VarnelCopyright").text.find(u"Zelmar"), std::u16string::npos);
}

TEST(LocalizerFrame, ObjectsKeepTheirOwnState) {
  auto a = NewObject();
  auto b = NewObject();
  a->put_Language(xvFrench);
  // Changing a's language and b's version must not affect the other object: b stays English and a
  // keeps its version text.
  b->put_DllVersion(5);
  EXPECT_EQ(Call(a.Get(), u"DG_OPEN").text, u"Ouvrir");
  EXPECT_EQ(Call(b.Get(), u"DG_OPEN").text, u"Open");
  EXPECT_EQ(Call(a.Get(), u"VarnelVersion").text, u"3.2.0498");
  EXPECT_EQ(Call(b.Get(), u"VarnelVersion").text, u"");
}

TEST(LocalizerFrame, LanguageCountAndNames) {
  auto obj = NewObject();
  const std::pair<std::int32_t, const char*> names[] = {
      {1, "Français / French"}, {2, "Anglais / English"}, {0, ""}, {3, ""}, {-1, ""}};
  for (std::int32_t lang : {xvFrench, xvEnglish}) {
    obj->put_Language(lang);
    for (auto [n, text] : names) {
      BStr direct;
      ASSERT_EQ(obj->GetDllLanguageName(n, direct.Out()), S_OK);
      EXPECT_EQ(direct.Str(), U(text)) << n;
      EXPECT_EQ(Call(obj.Get(), u"GetDllLanguageName", {Variant(n)}).text, U(text)) << n;
    }
    std::int16_t count = 0;
    ASSERT_EQ(obj->GetDllLanguagesCount(&count), S_OK);
    EXPECT_EQ(count, 2);
    Variant v;
    ASSERT_EQ(CallMethod(obj.Get(), u"GetDllLanguagesCount", {}, &v), S_OK);
    // A by-name call must return the count as a two-byte integer (I2), the same type the direct
    // call fills.
    EXPECT_EQ(v.Type(), VarType::I2);
  }
}

TEST(LocalizerFrame, NullOutPointerIsRefused) {
  auto obj = NewObject();
  EXPECT_EQ(obj->FT_ALL(nullptr), E_POINTER);
  EXPECT_EQ(obj->ID_GB_FLAG(nullptr), E_POINTER);
  // The check also covers a member that takes an argument, with both its argument and its out
  // pointer passed as null.
  EXPECT_EQ(obj->ID_LV_CONTENT(nullptr, nullptr), E_POINTER);
}
