// The shape of the _Varnel3x interface: its members, their order and groups, the type library,
// and the two ways of calling (direct and by name).
#include <algorithm>
#include <cstdlib>
#include <set>

#include "Addresses.h"
#include "Support.h"
#include "TempRegistry.h"

using namespace loctest;
using namespace zelmar::localizer;

TEST(LocalizerInterface, HasItsMembersOnceEach) {
  auto names = MemberNames();
  // The interface has 498 distinct names. Converting to a set and comparing sizes detects any
  // duplicate.
  EXPECT_EQ(names.size(), 498u);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // Language and DllVersion are read-write: a get, then a put under the same id.
  auto obj = NewObject();
  const auto& members = obj->GetTypeInfo()->members;
  // The type info has 500 entries: the 498 names plus a second, put entry for Language and for
  // DllVersion.
  EXPECT_EQ(members.size(), 500u);
  for (const char* prop : {"Language", "DllVersion"}) {
    auto it = std::find_if(members.begin(), members.end(), [&](const MemberDesc& m) { return m.name == prop; });
    ASSERT_NE(it, members.end());
    // Guards the dereference of it + 1, so a get entry that ends the list fails cleanly.
    ASSERT_NE(it + 1, members.end());
    EXPECT_EQ(it->kind, InvokeKind::PropertyGet);
    EXPECT_EQ((it + 1)->name, prop);
    EXPECT_EQ((it + 1)->kind, InvokeKind::PropertyPut);
    EXPECT_EQ((it + 1)->id, it->id);
    EXPECT_EQ((it + 1)->params.at(0).name, std::string("New_") + prop);
  }
}

// The 21 groups of the interface order: first and last member, size, and how many members of the
// group carry each family prefix.
TEST(LocalizerInterface, GroupsStandInOrder) {
  struct Group {
    const char* first;
    const char* last;
    std::size_t size;
    std::vector<std::pair<const char*, std::size_t>> prefixes;
  };
  const std::vector<Group> groups = {
      {"WWWHome", "WWWUpdates", 3, {{"WWW", 3}}},
      {"GetDllLanguagesCount", "GetDllLanguageName", 2, {}},
      {"Language", "DllVersion", 2, {}},
      {"VarnelVersion", "VarnelVersionSingle", 3, {{"Varnel", 3}}},
      {"FT_OPENDOC", "FT_MAP", 49, {{"FT_", 49}, {"FT_DB_", 23}}},
      {"DG_COMMON", "DG_PRINTER", 16, {{"DG_", 16}}},
      {"CN_DB_MDBJET", "CN_DB_SQL", 23, {{"CN_DB_", 23}}},
      {"MG_NO_MORE_DOCS", "MG_VARNEL_BAD_VERSION", 36, {{"MG_", 36}}},
      {"MG_ACTIVEX_CANT_REGISTER", "MG_ERROR_EMAIL", 37, {{"MG_", 37}, {"MG_HTML_", 23}, {"MG_DB_", 8}}},
      {"BK_PERSONNAL_BOOKMARK",
       "ID_RN_FOLDERNAME",
       26,
       {{"BK_", 1}, {"LOCAL_DATE", 1}, {"ID_GB_", 4}, {"ID_BTN_", 16}, {"ID_MG_", 2}, {"ID_RN_", 2}}},
      {"ID_PICS_LANG", "ID_PICS_GENERATED", 25, {{"ID_PICS_", 25}}},
      {"ID_LV_PATH", "ID_FILE_READONLY", 18, {{"ID_LV_", 4}, {"ID_FOLDER_", 13}, {"ID_FILE_", 1}}},
      {"ID_META_AUTHOR", "ID_META_DECEMBER", 18, {{"ID_META_", 18}}},
      {"ID_SETTINGS_CAPTION", "ID_SETTINGS_SERVER_FTP_PORT", 37, {{"ID_SETTINGS_", 37}}},
      {"ID_FIELD_BOOLEAN",
       "ID_DB_MESSAGE2",
       76,
       {{"ID_FIELD_", 10}, {"ID_CN_SELECT_FOLDER", 1}, {"ID_LBL_FILENAME", 1}, {"ID_DB_", 64}}},
      {"TXT_DB_RECORDS", "TXT_CMT_EXTLINKS", 13, {{"TXT_", 13}, {"TXT_CMT_", 7}}},
      {"ID_PJ_NEW", "ID_PJ_PP_PROPERTIES", 20, {{"ID_PJ_", 20}}},
      {"ID_MNU_FILE", "ID_MNU_ROBOT", 45, {{"ID_MNU_", 45}}},
      {"ID_TBR_NEW", "ID_TBR_VIEWERS_EMPTY", 20, {{"ID_TBR_", 20}}},
      {"ID_LV_FILENAME", "ID_HTM_ALINKCOLOR", 27, {{"ID_LV_", 19}, {"ID_HTM_", 8}}},
      {"GetAllTagsList", "AddMetaWizard", 2, {}},
  };
  // Walks the groups back to back. at is the first index of the current group, and the sizes must
  // add up to 498, as the final check confirms.
  auto names = MemberNames();
  std::size_t at = 0;
  for (const auto& g : groups) {
    SCOPED_TRACE(g.first);
    // Stops before names[at + g.size - 1] could index past the end.
    ASSERT_LE(at + g.size, names.size());
    EXPECT_EQ(names[at], g.first);
    EXPECT_EQ(names[at + g.size - 1], g.last);
    for (const auto& entry : g.prefixes) {
      const auto& prefix = entry.first;
      const auto count = entry.second;
      // Prefixes may nest: FT_ counts 49 in its group, including the 23 FT_DB_ members. Full names
      // such as LOCAL_DATE work as prefixes matching exactly one member.
      auto n = std::count_if(names.begin() + at, names.begin() + at + g.size,
                             [&](const std::string& s) { return s.rfind(prefix, 0) == 0; });
      EXPECT_EQ(static_cast<std::size_t>(n), count) << prefix;
    }
    at += g.size;
  }
  EXPECT_EQ(at, names.size());
}

TEST(LocalizerInterface, ResultAndParameterKinds) {
  auto obj = NewObject();
  std::map<std::string, const MemberDesc*> byName;
  for (const auto& m : obj->GetTypeInfo()->members) byName.emplace(m.name, &m);
  EXPECT_EQ(byName["GetDllLanguagesCount"]->result, ValueType::I2);
  EXPECT_EQ(byName["ID_GB_FLAG"]->result, ValueType::I2);
  EXPECT_EQ(byName["Language"]->result, ValueType::I4);
  EXPECT_EQ(byName["GetDllLanguageName"]->params.at(0).type, ValueType::I4);
  for (const char* p : {"VarnelVersion", "VarnelCopyright", "VarnelVersionSingle"})
    EXPECT_EQ(byName[p]->kind, InvokeKind::PropertyGet) << p;
  for (const char* t : {"GetAllTagsList", "AddMetaWizard"}) {
    ASSERT_EQ(byName[t]->params.size(), 1u);
    EXPECT_TRUE(byName[t]->params[0].byRef);
    EXPECT_EQ(byName[t]->params[0].type, ValueType::Object);
    EXPECT_EQ(byName[t]->result, ValueType::Void);
  }
  const std::map<std::string, std::vector<std::string>> withArgs = {
      {"ID_DB_MESSAGE1", {"lpHtxFile", "lpIdcFile"}},
      {"ID_DB_MESSAGE2", {"lpHtxFile", "lpIdcFile", "lpHtmFile"}},
      {"ID_TBR_UNDO", {"UndoCommand"}},
      {"ID_TBR_REDO", {"RedoCommand"}},
      {"ID_TBR_VIEWERS_VIEW", {"HtmlViewer"}},
      {"ID_LV_CONTENT", {"Content"}},
      {"GetDllLanguageName", {"intNum"}},
  };
  std::size_t textMethods = 0;
  for (const auto& m : obj->GetTypeInfo()->members) {
    // Skips members without parameters, the put entries and the two tree members, whose one
    // by-reference object parameter is checked above.
    if (m.params.empty() || m.kind == InvokeKind::PropertyPut || m.name == "GetAllTagsList" ||
        m.name == "AddMetaWizard")
      continue;
    auto it = withArgs.find(m.name);
    // Any other member with parameters must be listed in withArgs with the same parameter names.
    // All are passed by value, and all are strings except GetDllLanguageName's I4 number.
    ASSERT_NE(it, withArgs.end()) << m.name << " takes arguments";
    std::vector<std::string> got;
    for (const auto& p : m.params) {
      got.push_back(p.name);
      EXPECT_FALSE(p.byRef) << m.name;
      if (m.name != "GetDllLanguageName") {
        EXPECT_EQ(p.type, ValueType::Str) << m.name;
      }
    }
    EXPECT_EQ(got, it->second);
    ++textMethods;
  }
  // Because names are unique, an equal count means every withArgs entry was found.
  EXPECT_EQ(textMethods, withArgs.size());
}

// Every one-text member, called through its virtual function and by name, in both languages.
TEST(LocalizerInterface, DirectAndByNameAgreeForEveryTextMember) {
  using Fn = HRESULT (IVarnel3x::*)(BSTR*);
  // The member list is generated from Members.def. VX_TEXT and VX_SINGLE expand to a name and
  // member pointer (#N turns the name into a string), while VX_OWN expands to nothing. The macros
  // are undefined afterwards so they do not reach later code.
  const std::vector<std::pair<const char*, Fn>> members = {
#define VX_TEXT(N, fr, en) {#N, &IVarnel3x::N},
#define VX_SINGLE(N, text) {#N, &IVarnel3x::N},
#define VX_OWN(N)
#include "Catalogue/Members.def"
#undef VX_TEXT
#undef VX_SINGLE
#undef VX_OWN
  };
  EXPECT_EQ(members.size(), 480u);  // 477 catalogue texts and the three web addresses
  auto obj = NewObject();
  for (std::int32_t lang : {xvFrench, xvEnglish}) {
    obj->put_Language(lang);
    for (const auto& [name, fn] : members) {
      BStr direct;
      // Calls the member through a pointer to member on the dereferenced object. An empty answer
      // fails even with S_OK.
      ASSERT_EQ(((*obj).*fn)(direct.Out()), S_OK) << name;
      EXPECT_FALSE(direct.Empty()) << name;
      Answer byName = Call(obj.Get(), Utf8ToUtf16(name));
      ASSERT_EQ(byName.hr, S_OK) << name;
      // The by-name answer must equal the direct one exactly, for every member and in each
      // language.
      EXPECT_EQ(byName.text, direct.Str()) << name;
    }
  }
}

TEST(LocalizerInterface, NamesIgnoreCase) {
  auto obj = NewObject();
  EXPECT_EQ(Text(obj.Get(), u"ft_all", xvEnglish), u"All Files (*.*)|*.*|");
  // An unknown name is refused with DISP_E_UNKNOWNNAME, not an empty text.
  EXPECT_EQ(Call(obj.Get(), u"NO_SUCH_MEMBER").hr, DISP_E_UNKNOWNNAME);
}

using LocalizerRegistry = TempRegistry;

// The TempRegistry fixture supplies the registry used by these tests, and RegisterLibrary must
// succeed before any lookup.
TEST_F(LocalizerRegistry, RegistersAndDescribesItself) {
  ASSERT_EQ(registry::RegisterLibrary(VARNEL3X_LIB), S_OK);
  auto entry = registry::FindByProgId("ZelmarLocalizer.Varnel3x");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->clsid, CLSID_Varnel3x);
  HRESULT hr = S_OK;
  const TypeLibDesc* lib = registry::TypeLibOf(CLSID_Varnel3x, &hr);
  ASSERT_TRUE(lib) << hr;
  const std::string help = "Zelmar Varnel 3.x International DLL";
  EXPECT_EQ(lib->name, "ZelmarLocalizer");
  EXPECT_EQ(lib->helpString, help);
  ASSERT_EQ(lib->classes.size(), 1u);
  EXPECT_EQ(lib->classes[0].name, "Varnel3x");
  EXPECT_EQ(lib->classes[0].progId, "ZelmarLocalizer.Varnel3x");
  EXPECT_EQ(lib->classes[0].helpString, help);
  ASSERT_TRUE(lib->classes[0].defaultInterface);
  EXPECT_EQ(lib->classes[0].defaultInterface->name, "_Varnel3x");
  EXPECT_EQ(lib->classes[0].defaultInterface->helpString, help);
  // Exactly two enums: the language values 1 and 2 used throughout these tests, and one version
  // value.
  ASSERT_EQ(lib->enums.size(), 2u);
  EXPECT_EQ(lib->enums[0].name, "LanguageConstants");
  EXPECT_EQ(lib->enums[0].values,
            (std::vector<std::pair<std::string, std::int32_t>>{{"xvFrench", 1}, {"xvEnglish", 2}}));
  EXPECT_EQ(lib->enums[1].name, "VersionConstants");
  EXPECT_EQ(lib->enums[1].values, (std::vector<std::pair<std::string, std::int32_t>>{{"xvVer32", 1}}));
  for (const auto& e : lib->enums) EXPECT_EQ(e.helpString, help);
}

TEST_F(LocalizerRegistry, CreatedByProgIdAnswersByNameAndUnloads) {
  ASSERT_EQ(registry::RegisterLibrary(VARNEL3X_LIB), S_OK);
  {
    HRESULT hr = S_OK;
    auto obj = registry::CreateDispatch("ZelmarLocalizer.Varnel3x", &hr);
    ASSERT_TRUE(obj) << hr;
    Variant v;
    ASSERT_EQ(CallMethod(obj.Get(), u"ID_BTN_NEXT_M", {}, &v), S_OK);
    EXPECT_EQ(v.ToText(), u"&Next");
    ASSERT_EQ(PutProperty(obj.Get(), u"Language", Variant(std::int32_t{1})), S_OK);
    ASSERT_EQ(CallMethod(obj.Get(), u"ID_BTN_NEXT_M", {}, &v), S_OK);
    EXPECT_EQ(v.ToText(), u"Sui&vant");
    // The tree members are reached by name with the host's tree view by reference (their work
    // belongs to the tag tree and is tested there).
    for (const char16_t* member : {u"GetAllTagsList", u"AddMetaWizard"}) {
      Variant held;
      std::vector<Variant> args{Variant::Ref(&held)};
      HRESULT hr = CallMethod(obj.Get(), member, args, nullptr);
      EXPECT_NE(hr, DISP_E_UNKNOWNNAME);
      EXPECT_NE(hr, DISP_E_MEMBERNOTFOUND);
      EXPECT_NE(hr, DISP_E_BADPARAMCOUNT);
    }
    // While obj lives, nothing can be unloaded. Leaving this block destroys it, so the call below
    // must free at least one library.
    EXPECT_EQ(registry::FreeUnusedLibraries(), 0);  // an object is alive
  }
  EXPECT_GE(registry::FreeUnusedLibraries(), 1);
}

// A library that cannot be loaded fails TXT_CREATED_BY through its status alone: nothing is
// written to standard error unless ZELMAR_DIAGNOSTICS asks for it.
TEST_F(LocalizerRegistry, CreditLineFailureIsSilent) {
  ASSERT_EQ(registry::RegisterLibrary(VARNEL3X_LIB), S_OK);
  // Points the common-services ProgId at a file that does not exist under the fixture directory,
  // so the credit line's library cannot be loaded.
  ASSERT_EQ(registry::Write({services::kProgId, services::CLSID_CommonServices, (dir_ / "missing.so").string()}), S_OK);
  auto obj = registry::CreateDispatch("ZelmarLocalizer.Varnel3x");
  ASSERT_TRUE(obj);
  for (const char* diagnostics : {"", "1"}) {
    // setenv's last argument of 1 overwrites the value left by the previous pass.
    setenv("ZELMAR_DIAGNOSTICS", diagnostics, 1);
    Variant v;
    testing::internal::CaptureStderr();
    HRESULT hr = CallMethod(obj.Get(), u"TXT_CREATED_BY", {}, &v);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(hr, CO_E_DLLNOTFOUND);
    EXPECT_TRUE(v.IsEmpty());
    // With the empty setting stderr stays empty. With "1" the message must name the missing file.
    if (*diagnostics)
      EXPECT_NE(err.find("missing.so"), std::string::npos);
    else
      EXPECT_EQ(err, "");
    // LastProblem records the missing file in both passes, whether or not anything was written to
    // stderr.
    EXPECT_NE(registry::LastProblem().find("missing.so"), std::string::npos);
  }
  // Removing the variable keeps later tests free of the diagnostics setting.
  unsetenv("ZELMAR_DIAGNOSTICS");
}
