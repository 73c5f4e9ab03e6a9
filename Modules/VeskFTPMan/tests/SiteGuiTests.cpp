// The site manager on the real-window driver: its window laid out in both languages with both panes
// filled from a real FTP server, and an upload through real clicks and keys.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QStyle>
#include <QLabel>
#include <QProgressBar>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "Ftp/tests/FtpServerFixture.h"
#include "FrmSiteManager.h"
#include "ModFtpManager.h"
#include "SingleClientSupport.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "VeskFtp.h"
#include "VeskTestSupport.h"
#include "WindowCheck.h"

using namespace zelmar::ftp;
using zcom::Variant;
using zqt::testing::RealUser;
namespace fs = std::filesystem;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new zelmar::ftp::testing::ServicesRegistryEnvironment());

std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

std::string Binary(std::size_t size) {
  std::string b;
  for (std::size_t i = 0; i < size; ++i) b.push_back(static_cast<char>((i * 11 + i / 7) & 0xFF));
  return b + "\r\n\n\r";
}

// The window's log and the server's, for a failed connection.
std::string LogOf(FrmSiteManager& w, const zftp::test::FtpServer& server) {
  std::string out = "window log:\n";
  for (int i = 1; i <= w.FtpLog->ListItems().Count(); ++i)
    out += "  " + zcom::Utf16ToUtf8(w.FtpLog->ListItems()(i).Text()) + "\n";
  return out + "server log:\n" + server.Log();
}

QTreeView* View(QWidget& window, const QString& name) { return qobject_cast<QTreeView*>(RealUser::Find(window, name)); }

// A press on the first entry of that text in the tree or list widget `name`.
void ClickEntry(QWidget& window, const QString& name, const QString& text,
                Qt::KeyboardModifiers keys = Qt::NoModifier) {
  QTreeView* view = View(window, name);
  ASSERT_NE(view, nullptr) << name.toStdString();
  QModelIndexList hits =
      view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_FALSE(hits.isEmpty()) << text.toStdString();
  view->scrollTo(hits.front());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, view->visualRect(hits.front()).center());
}

class SiteGui : public zftp::test::FtpServerTest {
 protected:
  void SetUp() override {
    FtpServerTest::SetUp();
    if (IsSkipped()) return;
    site = server.LocalDir() / "site";
    zftp::test::WriteFile(site / "index.html", "<html>\n<p>home</p>\n</html>\n");
    zftp::test::WriteFile(site / "news.html", "<p>news</p>\n");
    zftp::test::WriteFile(site / "img" / "logo.gif", Binary(3000));
    zftp::test::WriteFile(site / "img" / "readme.txt", "one\ntwo\n");
    zftp::test::WriteFile(site / "css" / "site.css", "p { margin: 0 }\n");
    zftp::test::WriteFile(server.Root() / "pub" / "old.txt", "old\n");
    zftp::test::WriteFile(server.Root() / "images" / "x.gif", "GIF89a");
    zftp::test::WriteFile(server.Root() / "top.html", "<html>");
  }
  void TearDown() override {
    if (frmDadIzodAdezira().IsLoaded()) frmDadIzodAdezira()->Unload();
    SetLanguage(2);
    FtpServerTest::TearDown();
  }

  zcom::ComPtr<zcom::IDispatch> Manager(const std::string& password) {
    return zelmar::ftp::testing::SiteManagerFor(server, site, password);
  }

  // ConnectToFTP with a person who confirms the connect dialog, then does `act` in the site
  // manager once it is idle (and closes it there).
  void WhenConnected(const std::function<void(QWidget&, FrmSiteManager&)>& act) { WhenConnected({Step{act, {}}}); }
  // The same with steps, each taken once the site manager is idle and the step's `shows` holds (what
  // the person waits to see); the last closes the window.
  struct Step {
    std::function<void(QWidget&, FrmSiteManager&)> act;
    std::function<bool(FrmSiteManager&)> shows;
  };
  void WhenConnected(const std::vector<Step>& steps) {
    auto d = Manager(server.Settings().password);
    RealUser user;
    user.On("frmFtpConnect", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdConnect")); });
    for (const Step& step : steps)
      user.On(
          "frmDadIzodAdezira", [&step](QWidget& w) { step.act(w, *frmDadIzodAdezira()); },
          [&step] {
            if (!frmDadIzodAdezira().IsLoaded() || frmDadIzodAdezira()->Busy()) return false;
            return !step.shows || step.shows(*frmDadIzodAdezira());
          });
    Variant r;
    EXPECT_EQ(zcom::CallMethod(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
    for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  }

  fs::path site;
  zqt::QtDriver driver;
};

TEST_F(SiteGui, TheSiteManagerIsLaidOutInBothLanguages) {
  for (std::int16_t language : {1, 2}) {
    SCOPED_TRACE(language);
    const std::string lang = language == 1 ? "fr" : "en";
    SetLanguage(language);
    FrmSiteManager& w = *frmDadIzodAdezira();
    w.Load();
    // Both panes as a session shows them: connected, the site folder and the server's root listed.
    w.ConnectSession(U(site.string()), U(server.HostPort()), U(server.Settings().user), U(server.Settings().password));
    ASSERT_TRUE(Connected()) << LogOf(w, server);
    ASSERT_GT(w.LocalSystemFiles->ListItems().Count(), 0);
    ASSERT_GT(w.RemoteSystemFiles->ListItems().Count(), 0);
    w.LocalSystemFiles->ListItems()(1).SetSelected(true);
    zqt::testing::ExpectLaidOut(driver, w, "site-frmDadIzodAdezira-" + lang);
    // The upload button shows its picture; the status bar the fixed text, the date and the time.
    auto* toRemote = qobject_cast<QPushButton*>(driver.WidgetOf(&*w.ToRemote));
    ASSERT_NE(toRemote, nullptr);
    EXPECT_FALSE(toRemote->icon().isNull());
    // The upload button of the toolbar and ToRemote show the same arrow, pointing from the local
    // pane to the server's.
    auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    QWidget* toolbar = driver.WidgetOf(&*w.FtpToolbar);
    ASSERT_NE(toolbar, nullptr);
    auto* upload = toolbar->findChild<QAction*>(QStringLiteral("Upload"));
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(picture(upload->icon()), picture(toRemote->icon()));
    EXPECT_EQ(picture(upload->icon()), picture(QApplication::style()->standardIcon(QStyle::SP_ArrowRight)));
    EXPECT_NE(picture(upload->icon()), picture(QApplication::style()->standardIcon(QStyle::SP_ArrowDown)));
    QWidget* status = driver.WidgetOf(&*w.StatusBar);
    ASSERT_NE(status, nullptr);
    QStringList panels;
    for (QLabel* l : status->findChildren<QLabel*>()) panels << l->text();
    EXPECT_TRUE(panels.contains(QStringLiteral("Zelmar Vesk.FTP Manager 1.2"))) << panels.join('|').toStdString();
    // The date in the window's language (the panel may have been filled before midnight).
    const QDateTime now = QDateTime::currentDateTime();
    const QString format = language == 1 ? QStringLiteral("dd/MM/yyyy") : QStringLiteral("M/d/yy");
    EXPECT_TRUE(panels.contains(now.date().toString(format)) ||
                panels.contains(now.addSecs(-60).date().toString(format)))
        << panels.join('|').toStdString();
    EXPECT_EQ(panels.filter(QRegularExpression(QStringLiteral("^\\d{1,2}:\\d{2}"))).size(), 1)
        << panels.join('|').toStdString();

    // During a transfer the progress bar shows in the bottom row.
    w.ProgressBar->SetVisible(true);
    w.ProgressBar->SetValue(40);
    for (const auto& p : zqt::testing::CheckWindow(driver, w)) ADD_FAILURE() << "during a transfer: " << p;
    QWidget* window = driver.WindowOf(w);
    QWidget* bar = driver.WidgetOf(&*w.ProgressBar);
    QWidget* log = driver.WidgetOf(&*w.FtpLog);
    ASSERT_TRUE(window && bar && log);
    EXPECT_GE(bar->mapTo(window, QPoint(0, 0)).y(), log->mapTo(window, QPoint(0, log->height())).y());
    w.Unload();
    EXPECT_FALSE(Connected());
  }
}

// Tab goes through the window as it is laid out: the local pane (its tree, then its files), the
// upload button between the panes, the remote pane, the log; Shift+Tab goes back the same way (from
// the local file list to the local tree), in both languages; the window opens at the first of them.
TEST_F(SiteGui, TabAndShiftTabFollowTheLayout) {
  for (std::int16_t language : {1, 2}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    FrmSiteManager& w = *frmDadIzodAdezira();
    w.Load();
    w.ConnectSession(U(site.string()), U(server.HostPort()), U(server.Settings().user), U(server.Settings().password));
    ASSERT_TRUE(Connected()) << LogOf(w, server);
    QWidget* window = driver.ShowWindowOnly(w);
    ASSERT_NE(window, nullptr);
    // The window opens with the focus on the first control of that order.
    ASSERT_NE(window->focusWidget(), nullptr);
    EXPECT_EQ(window->focusWidget()->objectName(), QStringLiteral("LocalSystemDir"));
    const std::vector<std::string> order{"LocalSystemDir",  "LocalSystemFiles",  "ToRemote",
                                         "RemoteSystemDir", "RemoteSystemFiles", "FtpLog"};
    zqt::testing::ExpectTabOrder(*window, order);
    w.Unload();
  }
}

// The arrangement follows the window's size: the panes and the log take what a larger window
// gives, the local pane narrower than the remote one, the tree taller than the file list.
TEST_F(SiteGui, TheWindowResizesSensibly) {
  FrmSiteManager& w = *frmDadIzodAdezira();
  w.Load();
  for (const auto& p : zqt::testing::CheckWindow(driver, w)) ADD_FAILURE() << p;
  QWidget* window = driver.WindowOf(w);
  ASSERT_NE(window, nullptr);
  QWidget* localTree = View(*window, "LocalSystemDir");
  QWidget* localList = driver.WidgetOf(&*w.LocalSystemFiles);
  QWidget* remoteList = driver.WidgetOf(&*w.RemoteSystemFiles);
  QWidget* log = driver.WidgetOf(&*w.FtpLog);
  ASSERT_TRUE(localTree && localList && remoteList && log);
  const QSize before(remoteList->width(), log->height());
  window->resize(window->width() + 300, window->height() + 200);
  QTest::qWait(20);
  for (const auto& p : zqt::testing::CheckWindow(driver, w)) ADD_FAILURE() << "larger: " << p;
  EXPECT_GT(remoteList->width(), before.width());
  EXPECT_GT(log->height(), before.height());
  EXPECT_LT(localList->width(), remoteList->width());
  EXPECT_GT(localTree->height(), localList->height());
  // The upload button stands between the panes, level with the file lists.
  QWidget* toRemote = driver.WidgetOf(&*w.ToRemote);
  ASSERT_NE(toRemote, nullptr);
  const QRect button(toRemote->mapTo(window, QPoint(0, 0)), toRemote->size());
  const QRect local(localList->mapTo(window, QPoint(0, 0)), localList->size());
  const QRect remote(remoteList->mapTo(window, QPoint(0, 0)), remoteList->size());
  EXPECT_GE(button.left(), local.right());
  EXPECT_LE(button.right(), remote.left());
  EXPECT_GE(button.center().y(), local.top());
  EXPECT_LE(button.center().y(), local.bottom());
  w.Unload();
}

// ConnectToFTP through real widget input: the connect dialog confirmed, a folder of the site
// opened in the local tree, a text file and a picture selected (a click, then a Ctrl+click),
// the upload button pressed, the window closed by its close box.
TEST_F(SiteGui, UploadsThroughRealClicks) {
  auto d = Manager(server.Settings().password);
  int remoteRowsAfter = -1;
  RealUser user;
  auto idle = [] { return frmDadIzodAdezira().IsLoaded() && !frmDadIzodAdezira()->Busy(); };
  user.On("frmFtpConnect", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdConnect")); })
      .On(
          "frmDadIzodAdezira",
          [](QWidget& w) {
            ClickEntry(w, "LocalSystemDir", "img");
            ClickEntry(w, "LocalSystemFiles", "logo.gif");
            ClickEntry(w, "LocalSystemFiles", "readme.txt", Qt::ControlModifier);
            RealUser::Click(RealUser::Find(w, "ToRemote"));
          },
          idle)
      .On(
          "frmDadIzodAdezira",
          [&](QWidget& w) {
            remoteRowsAfter = frmDadIzodAdezira()->RemoteSystemFiles->ListItems().Count();
            w.close();  // the close box
          },
          idle);
  Variant r;
  EXPECT_EQ(zcom::CallMethod(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "logo.gif"), Binary(3000));
  EXPECT_EQ(zftp::test::ReadFile(server.Root() / "readme.txt"), "one\ntwo\n");
  EXPECT_EQ(remoteRowsAfter, 3);  // top.html and the two files, listed again after the upload
  EXPECT_FALSE(frmDadIzodAdezira().Exists());
  EXPECT_FALSE(Connected());
  EXPECT_EQ(driver.ModalLoops(), 0);
}

// A fast typist in the local folder tree: Up, then Down typed while the folder above is being
// listed. The Down is handled after that listing: the big folder stays selected, its files listed.
TEST_F(SiteGui, ADownTypedWhileTheFolderAboveIsListedIsNotLost) {
  fs::create_directories(site / "a");
  for (int i = 0; i < 300; ++i) zftp::test::WriteFile(site / "big" / ("page" + std::to_string(i) + ".html"), "<p>");
  std::u16string selected;
  int rows = -1;
  WhenConnected([&](QWidget& w, FrmSiteManager& manager) {
    ClickEntry(w, "LocalSystemDir", "big");
    ASSERT_EQ(manager.LocalSystemFiles->ListItems().Count(), 300);
    RealUser::Find(w, "LocalSystemDir")->setFocus();
    RealUser::PressKeys(w, {Qt::Key_Up}, {{Qt::Key_Down}});
    zcontrols::TreeView& tree = manager.LocalSystemDir();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return tree.SelectedItem()->Text() == u"big" && manager.LocalSystemFiles->ListItems().Count() == 300; }));
    QApplication::processEvents();
    selected = tree.SelectedItem()->Text();
    rows = manager.LocalSystemFiles->ListItems().Count();
    w.close();
  });
  EXPECT_EQ(selected, u"big");
  EXPECT_EQ(rows, 300);
}

// During an upload to a server that takes the bytes slowly, the real window shows the progress bar
// (moving on as the server takes the bytes) and keeps taking events while the transfer waits on the
// server, look after look, and a click on Disconnect then stops the upload at once: the next file
// is not started, and the log that names the stopped file stays.
class SiteGuiSlowServer : public SiteGui {
 protected:
  zftp::test::FtpServer::Options ServerOptions() const override {
    zftp::test::FtpServer::Options o;
    o.scriptedMode = "slowstor";
    return o;
  }
};

TEST_F(SiteGuiSlowServer, DisconnectDuringASlowUploadStopsItAndKeepsTheLog) {
  // Smaller than what the system's socket buffers take at once: the server takes it slowly after
  // the last byte has been handed over.
  constexpr std::size_t kBig = 300 << 10;
  zftp::test::WriteFile(site / "big.bin", Binary(kBig));
  zftp::test::WriteFile(site / "z.bin", Binary(100));
  auto d = Manager(server.Settings().password);
  RealUser user;
  bool barShown = false;
  bool lastLineShown = false;
  std::vector<std::u16string> log;
  auto idle = [] { return frmDadIzodAdezira().IsLoaded() && !frmDadIzodAdezira()->Busy(); };
  int looks = 0;
  auto waiting = [&] {
    if (!frmDadIzodAdezira().IsLoaded() || !frmDadIzodAdezira()->Busy()) return false;
    auto* bar = qobject_cast<QProgressBar*>(driver.WidgetOf(&*frmDadIzodAdezira()->ProgressBar));
    if (!bar || !bar->isVisible() || bar->value() >= bar->maximum()) return false;
    barShown = true;
    // The bar took its room from the log, whose last line (the file under way) is still seen whole.
    if (QTreeView* view = qobject_cast<QTreeView*>(driver.WidgetOf(&*frmDadIzodAdezira()->FtpLog))) {
      const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
      const QRect rect = view->visualRect(last);
      lastLineShown =
          view->viewport()->rect().contains(rect) && last.data().toString() == QStringLiteral("Uploading big.bin");
    }
    return ++looks >= 5;
  };
  user.On("frmFtpConnect", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdConnect")); })
      .On(
          "frmDadIzodAdezira",
          [](QWidget& w) {
            // A log long enough to scroll.
            for (int i = 0; i < 40; ++i) frmDadIzodAdezira()->dmGetLogInfo(u"Line " + U(std::to_string(i)));
            ClickEntry(w, "LocalSystemFiles", "big.bin");
            ClickEntry(w, "LocalSystemFiles", "z.bin", Qt::ControlModifier);
            RealUser::Click(RealUser::Find(w, "ToRemote"));
          },
          idle)
      .On(
          "frmDadIzodAdezira",
          [&](QWidget&) {
            auto* toolbar = qobject_cast<QToolBar*>(driver.WidgetOf(&*frmDadIzodAdezira()->FtpToolbar));
            ASSERT_NE(toolbar, nullptr);
            QAction* disconnect = toolbar->findChild<QAction*>(QStringLiteral("Disconnect"));
            ASSERT_NE(disconnect, nullptr);
            QTest::mouseClick(toolbar->widgetForAction(disconnect), Qt::LeftButton);
          },
          waiting)
      .On(
          "frmDadIzodAdezira",
          [&](QWidget& w) {
            for (int i = 1; i <= frmDadIzodAdezira()->FtpLog->ListItems().Count(); ++i)
              log.push_back(frmDadIzodAdezira()->FtpLog->ListItems()(i).Text());
            EXPECT_FALSE(Connected());
            w.close();
          },
          [&] { return idle() && !Connected(); });
  Variant r;
  EXPECT_EQ(zcom::CallMethod(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_TRUE(barShown);
  EXPECT_TRUE(lastLineShown);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), u"Uploading to \"/big.bin\" was aborted. The remote file may be incomplete.");
  EXPECT_FALSE(fs::exists(server.Root() / "z.bin"));
  EXPECT_LT(fs::file_size(server.Root() / "big.bin"), static_cast<std::uintmax_t>(kBig));
  EXPECT_FALSE(frmDadIzodAdezira().Exists());
  EXPECT_EQ(driver.ModalLoops(), 0);
}

// The same Disconnect reached from the keyboard - the File menu's access key, then the item's -
// acts as the click does, in the middle of the upload: the keys are not held until the transfer
// ends. In both languages (the access keys differ).
TEST_F(SiteGuiSlowServer, DisconnectChosenFromTheKeyboardDuringASlowUploadStopsIt) {
  constexpr std::size_t kBig = 300 << 10;
  zftp::test::WriteFile(site / "big.bin", Binary(kBig));
  zftp::test::WriteFile(site / "z.bin", Binary(100));
  for (std::int16_t language : {2, 1}) {
    SCOPED_TRACE(language);
    SetLanguage(language);
    std::error_code ec;
    fs::remove(server.Root() / "big.bin", ec);
    fs::remove(server.Root() / "z.bin", ec);
    auto d = Manager(server.Settings().password);
    RealUser user;
    auto idle = [] { return frmDadIzodAdezira().IsLoaded() && !frmDadIzodAdezira()->Busy(); };
    // The upload under way, its bar shown, the server still taking the bytes.
    auto uploading = [&] {
      if (!frmDadIzodAdezira().IsLoaded() || !frmDadIzodAdezira()->Busy()) return false;
      auto* bar = qobject_cast<QProgressBar*>(driver.WidgetOf(&*frmDadIzodAdezira()->ProgressBar));
      return bar && bar->isVisible() && bar->value() > 0 && bar->value() < bar->maximum();
    };
    bool stillUploading = false;
    user.On("frmFtpConnect", [](QWidget& w) { RealUser::Click(RealUser::Find(w, "cmdConnect")); })
        .On(
            "frmDadIzodAdezira",
            [](QWidget& w) {
              ClickEntry(w, "LocalSystemFiles", "big.bin");
              ClickEntry(w, "LocalSystemFiles", "z.bin", Qt::ControlModifier);
              RealUser::Click(RealUser::Find(w, "ToRemote"));
            },
            idle)
        .On(
            "frmDadIzodAdezira",
            [&](QWidget& w) {
              QWindow* handle = w.windowHandle();
              QTest::keyClick(handle, Qt::Key_F, Qt::AltModifier);  // &File, &Fichier
              QTest::keyClick(handle, Qt::Key_D);                   // &Disconnect..., &Déconnecter...
              stillUploading = frmDadIzodAdezira()->Busy();
            },
            uploading)
        .On(
            "frmDadIzodAdezira", [&](QWidget& w) { w.close(); }, [&] { return idle() && !Connected(); });
    Variant r;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(zcom::CallMethod(d.Get(), u"ConnectToFTP", {}, &r), zcom::S_OK);
    for (const auto& f : user.Failures()) ADD_FAILURE() << f;
    EXPECT_EQ(user.Pending(), 0);
    EXPECT_TRUE(stillUploading);
    // The upload stopped there: the next file was not started, the first is incomplete.
    EXPECT_FALSE(fs::exists(server.Root() / "z.bin"));
    EXPECT_LT(fs::file_size(server.Root() / "big.bin", ec), static_cast<std::uintmax_t>(kBig));
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
    EXPECT_FALSE(frmDadIzodAdezira().Exists());
    EXPECT_EQ(driver.ModalLoops(), 0);
  }
}

// The remote folder tree walked with the keys: each key lists the folder it leads to, and the
// directory menu, which a press of the left button opens at the pointer, stays closed (it used to
// open at the pointer on every key and take the next one). What a key did is read once it shows
// (another folder selected, its listing over): a key that comes while the window's work lets events
// run (its first activation does) waits until that work is over.
TEST_F(SiteGui, TheRemoteTreeIsWalkedWithTheKeysWithoutItsMenu) {
  std::vector<std::u16string> walked;  // the selected folder and the first file listed, per key
  bool menuOpened = false;
  // A menu that opens is noted and closed, so that the keys go on.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menuOpened = true;
      popup->close();
    }
  });
  closer.start(10);
  const zcontrols::Node* before = nullptr;  // the folder selected when the last key was pressed
  const auto down = [&](QWidget& w, FrmSiteManager& manager) {
    QTreeView* tree = View(w, "RemoteSystemDir");
    ASSERT_NE(tree, nullptr);
    before = manager.RemoteSystemDir().SelectedItem();
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
  };
  const auto note = [&](FrmSiteManager& manager) {
    zcontrols::Node* node = manager.RemoteSystemDir().SelectedItem();
    auto& rows = manager.RemoteSystemFiles->ListItems();
    walked.push_back((node ? node->Text() : u"-") + u" " + (rows.Count() > 0 ? rows(1).Text() : u"-"));
  };
  const auto moved = [&](FrmSiteManager& manager) { return manager.RemoteSystemDir().SelectedItem() != before; };
  WhenConnected({Step{down, {}},
                 Step{[&](QWidget& w, FrmSiteManager& manager) {
                        note(manager);
                        down(w, manager);
                      },
                      moved},
                 Step{[&](QWidget& w, FrmSiteManager& manager) {
                        note(manager);
                        QTest::qWait(50);
                        w.close();
                      },
                      moved}});
  EXPECT_FALSE(menuOpened);
  EXPECT_EQ(walked, (std::vector<std::u16string>{u"images x.gif", u"pub old.txt"}));
}

}  // namespace
