// Test support of the channel library: a site folder of its own, the class created directly,
// the scripted user, and the gestures the tests share.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ActiveChannel.h"
#include "Com/BStr.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/ScriptedUser.h"

namespace zelmar::channel::testing {

inline std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

#ifdef CDF_CHECK_SCRIPT
// Runs the strict check (an XML parser written elsewhere) on the file; its facts, one a line, or
// its complaint with a failure recorded.
inline std::string StrictFacts(const std::filesystem::path& file) {
  std::string cmd = std::string(ZELMAR_PYTHON3) + " " + CDF_CHECK_SCRIPT + " '" + file.string() + "' 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = ::pclose(p);
  EXPECT_EQ(status, 0) << out;
  return out;
}
#endif

class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t = (std::filesystem::temp_directory_path() / "zcdf-XXXXXX").string();
    root_ = ::mkdtemp(t.data());
    site_ = root_ / "Site";
    std::filesystem::create_directories(site_);
    zcom::IUnknown* unk = nullptr;
    ASSERT_EQ(CreateActiveChannel(&unk), zcom::S_OK);
    channel_ = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<IActiveChannel>(IID_ActiveChannel);
    ASSERT_TRUE(channel_);
  }
  void TearDown() override {
    channel_.Reset();
    std::filesystem::permissions(site_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add);
    std::filesystem::remove_all(root_);
  }

  // Writes a file below the site folder (folders made as needed).
  void Put(const std::string& rel, const std::string& bytes = "x") {
    auto p = site_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // MakeChannel with the site folder (or `base`) and the web root.
  bool Make(const std::string& root = "R", const std::string* base = nullptr) {
    zcom::BStr b(U(base ? *base : site_.string())), r(U(root));
    bool out = true;
    EXPECT_EQ(channel_->MakeChannel(b.Get(), r.Get(), &out), zcom::S_OK);
    return out;
  }

  // What a person does to replace the text of a box: select all, then type.
  static bool TypeOver(zcontrols::TextBox& box, const std::u16string& text) {
    box.SetSelStart(0);
    box.SetSelLength(static_cast<std::int32_t>(box.Text().size()));
    if (text.empty()) return box.UserClear();
    return box.UserType(text);
  }
  // Picks the row whose text is `name` with a plain left click.
  bool ClickRow(zcontrols::ListView& list, const std::u16string& name, std::int16_t shift = 0) {
    for (int i = 1; i <= list.ListItems().Count(); ++i)
      if (list.ListItems()(i).Text() == name) return user_.ClickRow(list, list.ListItems()(i), 1, shift);
    ADD_FAILURE() << "no row " << zcom::Utf16ToUtf8(name);
    return false;
  }
  static std::vector<std::u16string> Rows(zcontrols::ListView& list) {
    std::vector<std::u16string> out;
    for (int i = 1; i <= list.ListItems().Count(); ++i) out.push_back(list.ListItems()(i).Text());
    return out;
  }
  // The folder node with that text below `parent` (the tree's root when null).
  static zcontrols::Node* Folder(zcontrols::TreeView& tree, const std::u16string& text,
                                 zcontrols::Node* parent = nullptr) {
    if (!parent) parent = tree.Nodes().Find(u"Root");
    if (!parent) return nullptr;
    for (zcontrols::Node* n : parent->ChildNodes())
      if (n->Text() == text) return n;
    return nullptr;
  }

  std::filesystem::path root_, site_;
  zcom::ComPtr<IActiveChannel> channel_;
  zforms::ScriptedUser user_{[](const std::string& m) { ADD_FAILURE() << m; }};
};

}  // namespace zelmar::channel::testing
