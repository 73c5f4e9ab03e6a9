// The EditActions object: its members called directly, by name, and through the registry.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "Com/Registry.h"
#include "EditActions.h"
#include "TempRegistry.h"

using namespace zcom;
using namespace zelmar::editactions;

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; on failure p stays
// null.
ComPtr<IEditActions> NewObject() {
  IUnknown* p = nullptr;
  EXPECT_EQ(CreateEditActions(&p), S_OK);
  return ComPtr<IEditActions>::Attach(static_cast<IEditActions*>(p));
}

std::u16string Name(IEditActions* obj) {
  BStr s;
  EXPECT_EQ(obj->GetCmdString(s.Out()), S_OK);
  return s.Str();
}

// The order does not matter, because both values are only read when GetCmdString runs.
std::u16string NameOf(IEditActions* obj, std::int32_t language, std::int32_t command) {
  EXPECT_EQ(obj->put_Language(language), S_OK);
  EXPECT_EQ(obj->SetCommandValue(command), S_OK);
  return Name(obj);
}

class EditActionsObject : public ::testing::Test {
 protected:
  // Each test gets a fresh object, so language and command start at 2 and 0.
  ComPtr<IEditActions> obj = NewObject();
};

}  // namespace

TEST_F(EditActionsObject, NewObjectIsEnglishWithNoCommand) {
  std::int32_t lang = 0;
  ASSERT_EQ(obj->get_Language(&lang), S_OK);
  EXPECT_EQ(lang, xvEnglish);
  BStr s;
  ASSERT_EQ(obj->GetCmdString(s.Out()), S_OK);
  // Command 0 has no table entry, so the answer is the empty text.
  EXPECT_TRUE(s.Empty());
}

TEST_F(EditActionsObject, LanguageIsStoredUnchanged) {
  // Extremes included: put_Language keeps any value, and only the name lookup interprets it.
  for (std::int32_t v : {1, 2, 0, 3, 7, -1, 255, INT32_MIN, INT32_MAX}) {
    ASSERT_EQ(obj->put_Language(v), S_OK);
    std::int32_t back = 0;
    ASSERT_EQ(obj->get_Language(&back), S_OK);
    EXPECT_EQ(back, v);
  }
}

// Languages 0, 3, 7 and -1 are neither 1 nor 2, so each rule takes its fallback. Bold (French only
// for 1) answers in English, and Object (English only for 2) answers in French.
TEST_F(EditActionsObject, TheTwoLanguageRules) {
  // One two-language command of each rule, a one-text command and a command without a name.
  struct Case {
    std::int32_t language;
    const char16_t *bold, *object, *objectAttribute;
  } cases[] = {
      {1, u"Gras", u"Objet", u"Objet : Attribut"}, {2, u"Bold", u"Object", u"Object : Attribute"},
      {0, u"Bold", u"Objet", u"Objet : Attribut"}, {3, u"Bold", u"Objet", u"Objet : Attribut"},
      {7, u"Bold", u"Objet", u"Objet : Attribut"}, {-1, u"Bold", u"Objet", u"Objet : Attribut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccBold), c.bold);
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccObject), c.object);
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccObjectAttribute), c.objectAttribute);
    // No Script follows the first rule: French only for language 1.
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccNoScript),
              c.language == 1 ? u"Script : Option pour Navigateurs Incompatibles" : u"No Script");
    // Argument has one text for every language; Math Subscript has none.
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccArgument), u"Argument");
    EXPECT_EQ(NameOf(obj.Get(), c.language, xvccMathSubscript), u"");
  }
  // Language 7 keeps both ampersands of the English text.
  EXPECT_EQ(NameOf(obj.Get(), 7, xvccDragDrop), u"Drag && Drop");
}

TEST_F(EditActionsObject, CommandsOutsideTheTableAnswerEmpty) {
  // Values just outside 1..1275 on both sides, plus the int32 extremes: each is stored without
  // error, then answers empty.
  for (std::int32_t command : {0, -1, 1276, 100000, INT32_MIN, INT32_MAX}) {
    for (std::int32_t language : {1, 2}) {
      BStr s;
      ASSERT_EQ(obj->put_Language(language), S_OK);
      ASSERT_EQ(obj->SetCommandValue(command), S_OK);
      ASSERT_EQ(obj->GetCmdString(s.Out()), S_OK);
      EXPECT_TRUE(s.Empty()) << command;
    }
  }
  // Both ends of the range still answer a name, so the bounds are inclusive.
  EXPECT_EQ(NameOf(obj.Get(), 1, 1275), u"Cold Fusion : Update");
  EXPECT_EQ(NameOf(obj.Get(), 2, 1), u"Cut");
}

TEST_F(EditActionsObject, CommandsWithoutANameAnswerEmptyBesideNamedNeighbours) {
  // These commands have no name while their neighbours do. The table keeps a None entry in their
  // place rather than closing the gap.
  for (std::int32_t command : {184, 565, 572, 838}) {
    for (std::int32_t language : {1, 2}) {
      EXPECT_EQ(NameOf(obj.Get(), language, command), u"") << command;
      EXPECT_NE(NameOf(obj.Get(), language, command - 1), u"") << command - 1;
      EXPECT_NE(NameOf(obj.Get(), language, command + 1), u"") << command + 1;
    }
  }
}

TEST_F(EditActionsObject, LanguageChangeAppliesToTheNextCallWithoutSettingTheCommandAgain) {
  // The command is set once, and each name reflects the language at the time of the call.
  // Argument's single text ignores the language.
  ASSERT_EQ(obj->SetCommandValue(xvccBold), S_OK);
  ASSERT_EQ(obj->put_Language(1), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Gras");
  ASSERT_EQ(obj->put_Language(2), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Bold");
  ASSERT_EQ(obj->SetCommandValue(xvccArgument), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Argument");
  ASSERT_EQ(obj->put_Language(1), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Argument");
}

TEST_F(EditActionsObject, ObjectsKeepTheirOwnState) {
  // other keeps its default English while obj is set to French, with the same command.
  auto other = NewObject();
  ASSERT_EQ(obj->put_Language(1), S_OK);
  ASSERT_EQ(obj->SetCommandValue(xvccInsertText), S_OK);
  ASSERT_EQ(other->SetCommandValue(xvccInsertText), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Insertion de Texte");
  EXPECT_EQ(Name(other.Get()), u"Insert Text");
}

TEST_F(EditActionsObject, EveryCallHandsOutANewStringTheCallerFrees) {
  ASSERT_EQ(obj->SetCommandValue(xvccCfnUpdate), S_OK);
  // LiveStrings counts allocated strings not yet freed; taking the count first lets the test see
  // exactly the ones GetCmdString makes.
  long before = alloc::LiveStrings();
  {
    BStr a, b;
    ASSERT_EQ(obj->GetCmdString(a.Out()), S_OK);
    ASSERT_EQ(obj->GetCmdString(b.Out()), S_OK);
    // Two calls give two separate strings with equal text.
    EXPECT_NE(a.Get(), b.Get());
    EXPECT_EQ(a.View(), b.View());
    EXPECT_EQ(alloc::LiveStrings(), before + 2);
  }
  // Both BStr objects have left scope, so both strings were freed.
  EXPECT_EQ(alloc::LiveStrings(), before);
}

TEST_F(EditActionsObject, OutOfMemoryGivesTheStatusAndAnEmptyText) {
  ASSERT_EQ(obj->SetCommandValue(xvccBold), S_OK);
  long before = alloc::LiveStrings();
  BSTR s = reinterpret_cast<BSTR>(0x1);  // whatever the caller left there is overwritten
  {
    // Allocations fail only inside this scope.
    alloc::ScopedFailure fail;
    EXPECT_EQ(obj->GetCmdString(&s), E_OUTOFMEMORY);
    EXPECT_EQ(s, nullptr);
    // A command without a name needs no allocation and still succeeds.
    ASSERT_EQ(obj->SetCommandValue(xvccNone), S_OK);
    // xvccNone returns before any allocation, so it still answers S_OK and null.
    EXPECT_EQ(obj->GetCmdString(&s), S_OK);
    EXPECT_EQ(s, nullptr);
  }
  // The failed call leaked no string, and the object's state is unchanged.
  EXPECT_EQ(alloc::LiveStrings(), before);
  std::int32_t lang = 0;
  ASSERT_EQ(obj->get_Language(&lang), S_OK);
  EXPECT_EQ(lang, xvEnglish);
  ASSERT_EQ(obj->SetCommandValue(xvccBold), S_OK);
  EXPECT_EQ(Name(obj.Get()), u"Bold");
}

TEST_F(EditActionsObject, MembersByNameInInterfaceOrder) {
  const InterfaceDesc* desc = obj->GetTypeInfo();
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->name, "_EditActions");
  EXPECT_EQ(desc->helpString, "Zelmar Html Controls Tags Library");
  // Four members: Language counts twice, once for get and once for put.
  ASSERT_EQ(desc->members.size(), 4u);
  EXPECT_EQ(desc->members[0].name, "Language");
  EXPECT_EQ(desc->members[0].kind, InvokeKind::PropertyGet);
  EXPECT_EQ(desc->members[1].name, "Language");
  EXPECT_EQ(desc->members[1].kind, InvokeKind::PropertyPut);
  ASSERT_EQ(desc->members[1].params.size(), 1u);
  EXPECT_EQ(desc->members[1].params[0].name, "New_Language");
  EXPECT_EQ(desc->members[2].name, "SetCommandValue");
  EXPECT_EQ(desc->members[2].result, ValueType::Void);
  ASSERT_EQ(desc->members[2].params.size(), 1u);
  EXPECT_EQ(desc->members[2].params[0].name, "CmdValue");
  EXPECT_EQ(desc->members[2].params[0].type, ValueType::I4);
  EXPECT_EQ(desc->members[3].name, "GetCmdString");
  EXPECT_TRUE(desc->members[3].params.empty());
  EXPECT_EQ(desc->members[3].result, ValueType::Str);

  IDispatch* d = obj.Get();
  Variant r;
  // Names match regardless of case, so "language" and "getcmdstring" reach the same members.
  ASSERT_EQ(PutProperty(d, u"language", Variant(std::int32_t{7})), S_OK);
  ASSERT_EQ(GetProperty(d, u"Language", &r), S_OK);
  EXPECT_EQ(r.I4Val(), 7);
  Variant args[] = {Variant(u"4")};  // a text argument is converted to the command number
  ASSERT_EQ(CallMethod(d, u"SetCommandValue", args, &r), S_OK);
  ASSERT_EQ(CallMethod(d, u"getcmdstring", {}, &r), S_OK);
  // Under language 7, command 4 answers with its English text; under language 1, with its French
  // one.
  EXPECT_EQ(r.ToText(), u"Drag && Drop");
  ASSERT_EQ(PutProperty(d, u"Language", Variant(std::int32_t{1})), S_OK);
  ASSERT_EQ(CallMethod(d, u"GetCmdString", {}, &r), S_OK);
  EXPECT_EQ(r.ToText(), u"Glisser-Déplacer");
  Variant none[] = {Variant(std::int32_t{0})};
  ASSERT_EQ(CallMethod(d, u"SetCommandValue", none, &r), S_OK);
  ASSERT_EQ(CallMethod(d, u"GetCmdString", {}, &r), S_OK);
  // Even with no name, the result is a string variant holding the empty text.
  EXPECT_EQ(r.Type(), VarType::Str);
  EXPECT_EQ(r.ToText(), u"");
  DispId id = 0;
  // A parameter name is not a member, so lookup by that name fails.
  EXPECT_EQ(d->GetIDsOfNames(u"CmdValue", &id), DISP_E_UNKNOWNNAME);
}

TEST(EditActionsTypeLibrary, DescribesTheClassAndBothEnumerations) {
  const TypeLibDesc& lib = EditActionsTypeLib();
  EXPECT_EQ(lib.name, "ZelmarHtmlCtls");
  EXPECT_EQ(lib.helpString, "Zelmar Html Controls Tags Library");
  EXPECT_FALSE(lib.libid.IsNull());
  ASSERT_EQ(lib.classes.size(), 1u);
  EXPECT_EQ(lib.classes[0].name, "EditActions");
  EXPECT_EQ(lib.classes[0].progId, "ZelmarHtmlCtls.EditActions");
  EXPECT_EQ(lib.classes[0].clsid, CLSID_EditActions);
  EXPECT_EQ(lib.classes[0].helpString, lib.helpString);
  ASSERT_NE(lib.classes[0].defaultInterface, nullptr);
  EXPECT_EQ(lib.classes[0].defaultInterface->name, "_EditActions");

  ASSERT_EQ(lib.enums.size(), 2u);
  const EnumDesc& language = lib.enums[0];
  EXPECT_EQ(language.name, "LanguageConstants");
  EXPECT_EQ(language.helpString, lib.helpString);
  EXPECT_EQ(language.values, (std::vector<std::pair<std::string, std::int32_t>>{{"xvFrench", 1}, {"xvEnglish", 2}}));

  const EnumDesc& commands = lib.enums[1];
  EXPECT_EQ(commands.name, "CommandConstants");
  EXPECT_EQ(commands.helpString, lib.helpString);
  EXPECT_NE(commands.guid, language.guid);
  // 1276 values: xvccNone plus commands 1..1275, each at the index of its value.
  ASSERT_EQ(commands.values.size(), 1276u);
  for (std::size_t i = 0; i < commands.values.size(); ++i) {
    EXPECT_EQ(commands.values[i].second, static_cast<std::int32_t>(i));
    EXPECT_EQ(commands.values[i].first, CommandMemberName(static_cast<std::int32_t>(i)));
  }
  EXPECT_EQ(commands.values.front().first, "xvccNone");
  EXPECT_EQ(commands.values[1].first, "xvccCut");
  EXPECT_EQ(commands.values[133].first, "xvccObject");
  EXPECT_EQ(commands.values.back().first, "xvccCfnUpdate");
}

using EditActionsRegistry = TempRegistry;

TEST_F(EditActionsRegistry, CreatedByProgIdAndCalledByName) {
  // Registers the built library into the temporary registry the fixture provides, then finds the
  // class by its ProgID.
  ASSERT_EQ(registry::RegisterLibrary(EDITACTIONS_LIB), S_OK);
  auto e = registry::FindByProgId("ZelmarHtmlCtls.EditActions");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->clsid, CLSID_EditActions);
  EXPECT_EQ(std::filesystem::canonical(e->libraryPath), std::filesystem::canonical(EDITACTIONS_LIB));

  HRESULT hr = E_FAIL;
  // Created through the registry, the object starts with the same defaults: Language 2 and the
  // empty text.
  auto obj = registry::CreateDispatch("ZelmarHtmlCtls.EditActions", &hr);
  ASSERT_EQ(hr, S_OK);
  Variant r;
  ASSERT_EQ(GetProperty(obj.Get(), u"Language", &r), S_OK);
  EXPECT_EQ(r.I4Val(), 2);
  ASSERT_EQ(CallMethod(obj.Get(), u"GetCmdString", {}, &r), S_OK);
  EXPECT_EQ(r.ToText(), u"");
  ASSERT_EQ(PutProperty(obj.Get(), u"Language", Variant(std::int32_t{1})), S_OK);
  // Command 43 with Language 1 answers "Gras", the same name the direct tests get for xvccBold.
  Variant args[] = {Variant(std::int32_t{43})};
  ASSERT_EQ(CallMethod(obj.Get(), u"SetCommandValue", args, &r), S_OK);
  ASSERT_EQ(CallMethod(obj.Get(), u"GetCmdString", {}, &r), S_OK);
  EXPECT_EQ(r.ToText(), u"Gras");

  const TypeLibDesc* lib = registry::TypeLibOf(CLSID_EditActions);
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib->name, "ZelmarHtmlCtls");
  ASSERT_EQ(lib->enums.size(), 2u);
  EXPECT_EQ(lib->enums[1].values.size(), 1276u);

  // With the only object released, FreeUnusedLibraries is expected to report 1; unregistering then
  // removes the ProgID.
  obj.Reset();
  EXPECT_EQ(registry::FreeUnusedLibraries(), 1);
  ASSERT_EQ(registry::UnregisterLibrary(EDITACTIONS_LIB), S_OK);
  EXPECT_FALSE(registry::FindByProgId("ZelmarHtmlCtls.EditActions"));
}
