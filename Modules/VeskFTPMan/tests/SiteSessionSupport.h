// The site manager session fixture: a real FTP server, a local site folder with a few files, and
// the scripted user driving SiteManager.ConnectToFTP, the connect dialog and the window.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Forms/ScriptedUser.h"
#include "FrmFtpConnect.h"
#include "FrmSiteManager.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "ModFtpManager.h"
#include "SingleClientSupport.h"
#include "VeskFtp.h"

namespace zelmar::ftp::testing {

namespace fs = std::filesystem;
namespace zc = zcontrols;
using zcom::Variant;

inline std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }
// The expected text comes from Strings() for the given id, so it follows whichever language is
// currently set.
inline std::u16string T(FtpText id) { return Strings().Text(id); }

// A repeatable byte pattern of `size` bytes, followed by six CR and LF bytes. Any line-ending
// change in transit alters the file, and the result is size + 6 bytes long.
inline std::string Binary(std::size_t size) {
  std::string b;
  for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<char>((i * 7 + i / 13) & 0xFF));
  return b + "\r\n\r\n\n\r";
}

class SiteManagerSession : public zftp::test::FtpServerTest {
 protected:
  // When the server test is skipped, no files are written and `site` stays empty. The local site
  // lives under LocalDir(), apart from the server's Root(), so the local and remote trees start
  // out different: the site has three top files plus sub, sub/deep and other, while the server has
  // pub, pub/deeper and top.html.
  void SetUp() override {
    FtpServerTest::SetUp();
    if (IsSkipped()) return;
    site = server.LocalDir() / "site";
    zftp::test::WriteFile(site / "img.bin", Binary(4096));
    zftp::test::WriteFile(site / "page.html", "<p>one</p>\n<p>two</p>\n");
    zftp::test::WriteFile(site / "notes.txt", "a\nb\n");
    zftp::test::WriteFile(site / "sub" / "inner.txt", "inner\n");
    zftp::test::WriteFile(site / "sub" / "deep" / "d.gif", "GIF89a");
    zftp::test::WriteFile(site / "other" / "o.txt", "o\n");
    zftp::test::WriteFile(server.Root() / "pub" / "old.txt", "old\n");
    zftp::test::WriteFile(server.Root() / "pub" / "deeper" / "x.html", "<p>");
    zftp::test::WriteFile(server.Root() / "top.html", "<html>");
  }

  void TearDown() override {
    // A failed test must not leave its window to the next one.
    if (frmDadIzodAdezira().IsLoaded()) frmDadIzodAdezira()->Unload();
    FtpServerTest::TearDown();
  }

  // Builds the site manager object for this server and site folder; the password is passed on to
  // SiteManagerFor.
  zcom::ComPtr<zcom::IDispatch> Manager(const std::string& password) { return SiteManagerFor(server, site, password); }

  // A failing HRESULT is only an expectation failure; the Variant's bool is returned either way.
  bool Connect(zcom::IDispatch* d) {
    Variant r;
    EXPECT_EQ(zcom::CallMethod(d, u"ConnectToFTP", {}, &r), zcom::S_OK);
    return r.BoolVal();
  }

  // This queues a step rather than acting now: when frmFtpConnect appears, the host field must be
  // locked and Connect is clicked.
  void ConfirmDialog() {
    user.OnForm<FrmFtpConnect>(u"frmFtpConnect", [&](FrmFtpConnect& f) {
      EXPECT_TRUE(f.CHost->Locked());
      EXPECT_TRUE(user.Click(*f.cmdConnect));
    });
  }
  // The dialog, then the window: `act` runs while it is shown; the window is closed after it.
  void Session(zcom::IDispatch* d, std::function<void(FrmSiteManager&)> act) {
    ConfirmDialog();
    // The log hook is set before `act` so every line it causes lands in `logged`. The window is
    // closed only if `act` left it loaded.
    user.OnForm<FrmSiteManager>(u"frmDadIzodAdezira", [&, act](FrmSiteManager& w) {
      w.LogLineAdded = [this](const std::u16string& l) { logged.push_back(l); };
      act(w);
      if (w.IsLoaded()) user.CloseBox(w);
    });
    // The queued steps run during this call, so by its return both forms must be gone and no
    // scripted step may be left unused.
    EXPECT_TRUE(Connect(d));
    EXPECT_FALSE(frmDadIzodAdezira().Exists());
    EXPECT_FALSE(frmFtpConnect().Exists());
    EXPECT_EQ(user.PendingSteps(), 0);
  }

  // Linear search over every node; the first node with equal text wins, and nullptr means none
  // matched.
  static zc::Node* NodeNamed(zc::TreeView& tree, std::u16string_view text) {
    for (zc::Node* n : tree.Nodes().All())
      if (n->Text() == text) return n;
    return nullptr;
  }
  // List items are numbered from 1, so the loop runs up to and including Count().
  static std::vector<std::u16string> Rows(zc::ListView& list) {
    std::vector<std::u16string> out;
    for (int i = 1; i <= list.ListItems().Count(); ++i) out.push_back(list.ListItems()(i).Text());
    return out;
  }
  static std::vector<std::u16string> Log(FrmSiteManager& w) { return Rows(*w.FtpLog); }
  // A left press on a remote node lists it and opens the directory menu; `pick` chooses an item.
  // `then` scripts what the picked item shows.
  void OpenRemote(FrmSiteManager& w, std::u16string_view text, std::function<void(zc::Menu&)> pick = {},
                  std::function<void()> then = {}) {
    // "Root" is looked up with Find and other nodes by their text. The popup step and `then` are
    // queued before the click, because the click itself opens the menu and whatever the picked
    // item shows.
    zc::Node* node = text == u"Root" ? w.RemoteSystemDir().Nodes().Find(u"Root") : NodeNamed(w.RemoteSystemDir(), text);
    ASSERT_NE(node, nullptr) << zcom::Utf16ToUtf8(std::u16string(text));
    user.OnPopup(u"mnuRemoteDirPopup", std::move(pick));
    if (then) then();
    ASSERT_TRUE(user.ClickNode(w.RemoteSystemDir(), *node));
  }
  void OpenLocal(FrmSiteManager& w, std::u16string_view text) {
    zc::Node* node = text == u"Root" ? w.LocalSystemDir().Nodes().Find(u"Root") : NodeNamed(w.LocalSystemDir(), text);
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(user.ClickNode(w.LocalSystemDir(), *node));
  }
  // Selects the local rows by name (a click, then Ctrl+clicks).
  void SelectLocal(FrmSiteManager& w, std::initializer_list<std::u16string> names) {
    bool first = true;
    for (const auto& n : names) {
      zc::ListItem* row = w.LocalSystemFiles->FindItem(n);
      ASSERT_NE(row, nullptr) << zcom::Utf16ToUtf8(n);
      ASSERT_TRUE(user.ClickRow(*w.LocalSystemFiles, *row, 1, first ? 0 : 2));
      first = false;
    }
  }
  void SelectRemote(FrmSiteManager& w, std::initializer_list<std::u16string> names) {
    bool first = true;
    for (const auto& n : names) {
      zc::ListItem* row = w.RemoteSystemFiles->FindItem(n);
      ASSERT_NE(row, nullptr) << zcom::Utf16ToUtf8(n);
      ASSERT_TRUE(user.ClickRow(*w.RemoteSystemFiles, *row, 1, first ? 0 : 2));
      first = false;
    }
  }
  // Toolbar buttons are numbered from 1 and menu items from 0. Only button 2 and the first File
  // item stay enabled, and every item of all four remote menus and popups must be disabled.
  static void ExpectDisconnectedState(FrmSiteManager& w) {
    auto& b = w.FtpToolbar->Buttons();
    EXPECT_TRUE(b(2).Enabled());
    EXPECT_FALSE(b(3).Enabled());
    EXPECT_FALSE(b(4).Enabled());
    EXPECT_FALSE(w.ToRemote->Enabled());
    EXPECT_TRUE((*w.mnuFileItem)[0].Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[1].Enabled());
    EXPECT_FALSE((*w.mnuFileItem)[3].Enabled());
    for (auto* items :
         {&*w.mnuRemoteDirItem, &*w.mnuRemoteDirPopupItem, &*w.mnuRemoteFilesItem, &*w.mnuRemoteFilesPopupItem})
      items->ForEach([](zc::Menu& m) { EXPECT_FALSE(m.Enabled()); });
    EXPECT_FALSE(Connected());
  }

  fs::path site;
  std::vector<std::u16string> logged;  // every line added to the log, as it was added
  // Any scripting mismatch the user reports becomes a non-fatal gtest failure.
  zforms::ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
};

}  // namespace zelmar::ftp::testing
