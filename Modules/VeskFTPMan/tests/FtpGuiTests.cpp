// The FTP library's windows on the real-window driver: the layout of each window in both
// languages, a download through real clicks against a real FTP server, and the connect dialog
// shown from inside the FTP window returning to it.
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include "FrmFtpClient.h"
#include "FrmFtpConnect.h"
#include "FtpRules.h"
#include "Ftp/tests/FtpServerFixture.h"
#include "SingleClientSupport.h"
#include "ModFtpManager.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "VeskFtp.h"
#include "VeskTestSupport.h"
#include "WindowCheck.h"

using namespace zelmar::ftp;
using zcom::Variant;
using zqt::testing::RealUser;
namespace zc = zcontrols;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new zelmar::ftp::testing::ServicesRegistryEnvironment());

std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

// A press on the node of that text in the tree widget.
void ClickNode(QWidget& window, const QString& text) {
  auto* tree = qobject_cast<QTreeView*>(RealUser::Find(window, "RemoteSystemDir"));
  ASSERT_NE(tree, nullptr);
  QModelIndexList hits =
      tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(hits.isEmpty()) << text.toStdString();
  tree->scrollTo(hits.front());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(hits.front()).center());
}

void ClickRow(QWidget& window, const QString& text) {
  auto* list = qobject_cast<QTreeView*>(RealUser::Find(window, "RemoteSystemFiles"));
  ASSERT_NE(list, nullptr);
  QModelIndexList hits = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
  ASSERT_FALSE(hits.isEmpty()) << text.toStdString();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(hits.front()).center());
}

// Toolbar button `key` (Connect, Disconnect, Transfer, Exit).
void ClickTool(QWidget& window, const char* key) {
  auto* bar = qobject_cast<QToolBar*>(RealUser::Find(window, "FTPClientToolbar"));
  ASSERT_NE(bar, nullptr);
  for (QAction* a : bar->actions())
    if (a->objectName() == key) RealUser::Click(bar->widgetForAction(a));
}

void AcceptSave(QWidget& dialog) {
  auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  QTest::keyClick(name, Qt::Key_Return);
}

class FtpGui : public zftp::test::FtpServerTest {
 protected:
  void SetUp() override {
    FtpServerTest::SetUp();
    if (IsSkipped()) return;
    zftp::test::WriteFile(server.Root() / "pub" / "notes.txt", "one\r\ntwo\r\n");
    zftp::test::WriteFile(server.Root() / "pub" / "deeper" / "x.html", "<p>");
    zftp::test::WriteFile(server.Root() / "top.html", "<html>");
  }
  void TearDown() override {
    SetLanguage(2);
    FtpServerTest::TearDown();
  }
  zcom::ComPtr<zcom::IDispatch> Client(const std::string& password) {
    return zelmar::ftp::testing::SingleClientFor(server, password);
  }
  std::u16string Open(zcom::IDispatch* d) { return zelmar::ftp::testing::OpenFromFtp(d); }
  void Check(zforms::Form& form, const std::string& shot) { zqt::testing::ExpectLaidOut(driver, form, shot); }

  zqt::QtDriver driver;
};

TEST_F(FtpGui, EveryWindowIsLaidOutInBothLanguages) {
  for (std::int16_t language : {1, 2}) {
    SCOPED_TRACE(language);
    const std::string lang = language == 1 ? "fr" : "en";
    SetLanguage(language);
    FrmFtpConnect& connect = *frmFtpConnect();
    connect.CHost->SetText(U(server.HostPort()));
    connect.CUserID->SetText(u"webmaster");
    connect.CPassword->SetText(u"secret");
    Check(connect, "ftp-frmFtpConnect-" + lang);
    connect.CanUnload = true;
    connect.Unload();

    FrmFtpClient& w = *frmFTPClient();
    w.vrFTP_COMMAND = SessionCommand::Open;
    w.Load();
    w.RemotePWD->SetCaption(U(server.HostPort() + "/pub"));
    auto& nodes = w.RemoteSystemDir().Nodes();
    zc::Node& root = nodes.Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"),
                               Variant(U(server.HostPort() + "/")), Variant(u"NetHood"));
    for (const char16_t* folder : {u"pub", u"images", u"cgi-bin"})
      nodes.Add(Variant(u"Root"), Variant(std::int32_t{zc::tvwChild}), Variant::Missing(), Variant(folder),
                Variant(u"Closed"));
    root.SetExpanded(true);
    // Each file as the window lists it: its type, the picture of that type and its size.
    struct Shown {
      const char16_t* name;
      const char16_t* type;
      const char16_t* size;
    };
    for (const Shown& file : {Shown{u"index.html", u"text/html", u"1024"}, Shown{u"notes.txt", u"text/plain", u"10"},
                              Shown{u"logo.gif", u"image/gif", u"2315"}}) {
      const std::u16string_view name = file.name;
      zc::ListItem& row = w.RemoteSystemFiles->ListItems().Add(
          -1, u"", file.name, Variant(), Variant(FileIconKey(file.type, name.substr(name.rfind(u'.')))));
      row.SetSubItems(1, file.type);
      row.SetSubItems(2, file.size);
    }
    w.cltGetLogInfo(Text(FtpText::MG_FTP_LOG_CONNECT) + U(server.HostPort()));
    Check(w, "ftp-frmFTPClient-" + lang);
    w.CanUnload = true;
    w.Unload();
  }
}

// Tab goes through each window as it is laid out, top to bottom (the FTP window: its tab, the
// folder tree, the file list, the log; the connect dialog: its tab, the three fields, Connect and
// Cancel), and Shift+Tab goes back the same way, in both languages.
TEST_F(FtpGui, TabAndShiftTabFollowTheLayout) {
  for (std::int16_t language : {1, 2}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    FrmFtpConnect& connect = *frmFtpConnect();
    connect.CHost->SetText(U(server.HostPort()));  // Connect takes the focus once the fields are filled
    connect.CUserID->SetText(u"webmaster");
    connect.CPassword->SetText(u"secret");
    QWidget* window = driver.ShowWindowOnly(connect);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> fields{"TabStrip1", "CHost", "CUserID", "CPassword", "cmdConnect", "cmdCancel"};
    zqt::testing::ExpectTabOrder(*window, fields);
    connect.CanUnload = true;
    connect.Unload();

    FrmFtpClient& w = *frmFTPClient();
    w.vrFTP_COMMAND = SessionCommand::Open;
    w.Load();
    w.RemoteSystemDir().Nodes().Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"), Variant(u"host/"),
                                    Variant(u"NetHood"));
    window = driver.ShowWindowOnly(w);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->focusWidget(), nullptr);  // the window opens at its first field, past its tab
    EXPECT_EQ(window->focusWidget()->objectName(), QStringLiteral("RemoteSystemDir"));
    const std::vector<std::string> views{"TabStrip1", "RemoteSystemDir", "RemoteSystemFiles", "FtpLog"};
    zqt::testing::ExpectTabOrder(*window, views);
    w.CanUnload = true;
    w.Unload();
  }
}

TEST_F(FtpGui, DownloadsAFileThroughRealClicks) {
  auto d = Client(server.Settings().password);
  RealUser user;
  user.On("frmFtpConnect", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdConnect")); })
      .On("frmFTPClient",
          [](QWidget& w) {
            ClickNode(w, "pub");
            ClickRow(w, "notes.txt");
            ClickTool(w, "Transfer");
          })
      .On("SaveDialog", AcceptSave)
      .On("MsgBox", [](QWidget& w) { RealUser::Answer(w); });
  const std::u16string path = Open(d.Get());
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_EQ(path, U((server.LocalDir() / "notes.txt").string()));
  EXPECT_EQ(zftp::test::ReadFile(server.LocalDir() / "notes.txt"), "one\ntwo\n");
  EXPECT_FALSE(frmFTPClient().Exists());
  EXPECT_EQ(driver.ModalLoops(), 0);
}

TEST_F(FtpGui, TheConnectDialogShownFromTheFtpWindowReturnsToIt) {
  auto d = Client("wrong password");
  int loopsInside = 0;
  bool listedAfter = false;
  RealUser user;
  // Enter presses the focused Connect; then, typed afresh, Enter in the password field presses the
  // dialog's default button, Connect.
  user.On("frmFtpConnect",
          [](QWidget& w) {
            QWidget* connect = RealUser::Find(w, "cmdConnect");
            connect->setFocus(Qt::TabFocusReason);
            QTest::keyClick(connect, Qt::Key_Return);
          })
      .On("frmFTPClient", [](QWidget& w) { ClickTool(w, "Connect"); })  // the login failed: connect again
      .On("frmFtpConnect",
          [&](QWidget& w) {
            loopsInside = driver.ModalLoops();
            RealUser::Type(RealUser::Find(w, "CHost"), QString::fromStdString(server.HostPort()));
            RealUser::Type(RealUser::Find(w, "CUserID"), QString::fromStdString(server.Settings().user));
            RealUser::Type(RealUser::Find(w, "CPassword"), QString::fromStdString(server.Settings().password));
            QTest::keyClick(RealUser::Find(w, "CPassword"), Qt::Key_Return);
          })
      .On(
          "frmFTPClient",
          [&](QWidget& w) {
            listedAfter = frmFTPClient()->RemoteSystemDir().Nodes().Count() > 0;
            ClickTool(w, "Exit");
          },
          [] { return !frmFTPClient()->Busy(); });  // the person waits for the listing
  EXPECT_EQ(Open(d.Get()), u"");
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_EQ(loopsInside, 2);  // the dialog ran inside the FTP window's modal loop
  EXPECT_TRUE(listedAfter);
  EXPECT_EQ(driver.ModalLoops(), 0);
}

}  // namespace
