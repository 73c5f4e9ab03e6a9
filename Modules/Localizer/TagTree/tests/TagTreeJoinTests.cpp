// The tag tree through the component libraries, by name, as the host uses them: the Varnel3x
// class fills a tree view, and every command number on a leaf is one that EditActions names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "Com/Dispatch.h"
#include "Com/Registry.h"
#include "Controls/ImageList.h"
#include "Controls/Screen.h"
#include "Controls/TreeView.h"

namespace {

namespace fs = std::filesystem;
using namespace zcontrols;
using zcom::Variant;

class TagTreeJoin : public ::testing::Test {
 protected:
  void SetUp() override {
    localizer_ = std::string(ZELMAR_LIB_DIR) + "/libVarnel3x.so";
    actions_ = std::string(ZELMAR_LIB_DIR) + "/libEditActions.so";
    // The test target depends on both libraries: a missing one is a fault of the build.
    for (const auto& lib : {localizer_, actions_}) ASSERT_TRUE(fs::exists(lib)) << lib << " is not built";
    dir_ = fs::temp_directory_path() / ("tagtree-join-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    setenv("ZELMAR_REGISTRY", (dir_ / "registry.tsv").c_str(), 1);
    ASSERT_EQ(zcom::registry::RegisterLibrary(localizer_), zcom::S_OK);
    ASSERT_EQ(zcom::registry::RegisterLibrary(actions_), zcom::S_OK);
  }
  void TearDown() override {
    zcom::registry::FreeUnusedLibraries();
    if (!dir_.empty()) {
      unsetenv("ZELMAR_REGISTRY");
      fs::remove_all(dir_);
    }
  }
  std::string localizer_, actions_;
  fs::path dir_;
};

TEST_F(TagTreeJoin, EveryTagNamesAnEditorAction) {
  zcom::HRESULT hr = zcom::S_OK;
  auto localizer = zcom::registry::CreateDispatch("ZelmarLocalizer.Varnel3x", &hr);
  ASSERT_TRUE(localizer) << std::hex << hr;
  auto actions = zcom::registry::CreateDispatch("ZelmarHtmlCtls.EditActions", &hr);
  ASSERT_TRUE(actions) << std::hex << hr;

  std::set<std::int32_t> tags;
  for (std::int32_t language : {1, 2}) {
    ASSERT_EQ(zcom::PutProperty(localizer.Get(), u"Language", Variant(language)), zcom::S_OK);
    auto images = ImageList::Create();
    for (auto k : {u"Ferme", u"ScriptObject", u"Script", u"ScriptProperty", u"ScriptMethod", u"Ouvert"}) images->Add(k);
    auto tree = TreeView::Create();
    tree->SetImageList(images.Get());
    Variant held(static_cast<zcom::IUnknown*>(tree.Get()));
    Variant args[] = {Variant::Ref(&held)};
    Screen::SetMousePointer(kArrow);
    ASSERT_EQ(zcom::CallMethod(localizer.Get(), u"GetAllTagsList", args, nullptr), zcom::S_OK);
    EXPECT_EQ(held.Type(), zcom::VarType::Object);
    EXPECT_EQ(held.ObjVal(), nullptr) << "the caller's reference is set to no object";
    EXPECT_EQ(Screen::MousePointer(), kDefault);
    ASSERT_EQ(tree->Nodes().Count(), 1222);
    for (Node* n : tree->Nodes().All())
      if (n->Key().empty()) tags.insert(std::stoi(zcom::Utf16ToUtf8(n->Tag().ToText())));
  }

  std::set<std::int32_t> unnamed;
  for (std::int32_t language : {1, 2}) {
    ASSERT_EQ(zcom::PutProperty(actions.Get(), u"Language", Variant(language)), zcom::S_OK);
    for (std::int32_t tag : tags) {
      Variant arg[] = {Variant(tag)};
      ASSERT_EQ(zcom::CallMethod(actions.Get(), u"SetCommandValue", arg, nullptr), zcom::S_OK);
      Variant name;
      ASSERT_EQ(zcom::CallMethod(actions.Get(), u"GetCmdString", {}, &name), zcom::S_OK);
      if (name.ToText().empty()) unnamed.insert(tag);
    }
  }
  // The four numbers that have no name label leaves of the math, JavaScript and object-model trees.
  EXPECT_EQ(unnamed, (std::set<std::int32_t>{184, 565, 572, 838}));
}

TEST_F(TagTreeJoin, MetaListFailureReachesTheCallerByName) {
  auto localizer = zcom::registry::CreateDispatch("ZelmarLocalizer.Varnel3x");
  ASSERT_TRUE(localizer);
  auto images = ImageList::Create();
  for (auto k : {u"Author", u"Description", u"Keywords", u"Expires", u"Refresh", u"Reply-To", u"Pics"}) images->Add(k);
  auto tree = TreeView::Create();
  tree->SetImageList(images.Get());
  for (int call = 1; call <= 2; ++call) {
    Variant held(static_cast<zcom::IUnknown*>(tree.Get()));
    Variant args[] = {Variant::Ref(&held)};
    zcom::HRESULT hr = zcom::CallMethod(localizer.Get(), u"AddMetaWizard", args, nullptr);
    if (call == 1) {
      EXPECT_EQ(hr, zcom::S_OK);
      EXPECT_EQ(held.ObjVal(), nullptr);
    } else {
      EXPECT_EQ(ErrorNumberOf(hr), ControlErrors::kKeyNotUnique) << std::hex << hr;
      EXPECT_EQ(held.ObjVal(), tree.Get()) << "a failed call leaves the caller's reference";
    }
  }
  EXPECT_EQ(tree->Nodes().Count(), 9);
  EXPECT_EQ(tree->Nodes().Item(u"Keywords").Text(), u"Keywords");  // a new object is English
}

// A host calling by name may pass anything: a value that is not a tree view is ignored, the call
// succeeds, and a variable passed by reference keeps what it held (an Empty one stays Empty).
// The method and property-get flags together reach methods and properties alike.
TEST_F(TagTreeJoin, ByNameArgumentsThatAreNotTreeViews) {
  auto localizer = zcom::registry::CreateDispatch("ZelmarLocalizer.Varnel3x");
  ASSERT_TRUE(localizer);
  const auto both = zcom::InvokeKind::Method | zcom::InvokeKind::PropertyGet;
  for (const char16_t* method : {u"GetAllTagsList", u"AddMetaWizard"}) {
    SCOPED_TRACE(std::string(method, method + std::char_traits<char16_t>::length(method)));
    Variant byValue[] = {Variant(std::int32_t{5}), Variant(u"text"), Variant(),
                         Variant(static_cast<zcom::IUnknown*>(nullptr))};
    for (auto& v : byValue) {
      Variant args[] = {v};
      EXPECT_EQ(zcom::CallMethod(localizer.Get(), method, args, nullptr), zcom::S_OK) << zcom::VarTypeName(v.Type());
      EXPECT_EQ(zcom::InvokeByName(localizer.Get(), method, both, args, nullptr), zcom::S_OK);
    }
    Variant empty, number(std::int32_t{5});
    Variant refs[] = {Variant::Ref(&empty), Variant::Ref(&number)};
    for (auto& r : refs) {
      Variant args[] = {r};
      EXPECT_EQ(zcom::CallMethod(localizer.Get(), method, args, nullptr), zcom::S_OK);
    }
    EXPECT_EQ(empty.Type(), zcom::VarType::Empty);
    EXPECT_EQ(number.Type(), zcom::VarType::I4);
  }
  Variant language;
  EXPECT_EQ(zcom::InvokeByName(localizer.Get(), u"Language", both, {}, &language), zcom::S_OK);
  EXPECT_EQ(language.ToText(), u"2");
  Variant version;
  EXPECT_EQ(zcom::InvokeByName(localizer.Get(), u"VarnelVersion", both, {}, &version), zcom::S_OK);
  EXPECT_EQ(version.ToText(), u"3.2.0498");
  Variant text;
  EXPECT_EQ(zcom::InvokeByName(localizer.Get(), u"ID_BTN_OK_M", both, {}, &text), zcom::S_OK);
  EXPECT_EQ(text.ToText(), u"&Ok");
  // A put is still only a put.
  EXPECT_EQ(zcom::InvokeByName(localizer.Get(), u"VarnelVersion", zcom::InvokeKind::PropertyPut, {}, nullptr),
            zcom::DISP_E_MEMBERNOTFOUND);
}

}  // namespace
