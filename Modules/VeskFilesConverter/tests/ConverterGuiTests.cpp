// The converter's windows on the real-window driver: each window's layout in both languages,
// and a folder converted through real clicks.
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "Binding.h"
#include "Converter.h"
#include "Forms.h"
#include "Global.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "RegistryEnvironment.h"
#include "TempTree.h"
#include "WindowCheck.h"

using namespace zelmar::converter;
using zqt::testing::RealUser;

namespace {

const auto* const kEnv =
    ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zconvgui", {ZELMAR_SERVICES_LIB}));

class ConverterGui : public TempTree {
 protected:
  void TearDown() override {
    for (zforms::Form* f : zforms::LoadedForms()) f->Unload();
    TempTree::TearDown();
  }
  void Check(zforms::Form& form, const std::string& shot) { zqt::testing::ExpectLaidOut(driver_, form, shot); }
  zqt::QtDriver driver_;
};

TEST_F(ConverterGui, EveryWindowIsLaidOutInBothLanguages) {
  Write("site/index.html", "<p>\r\nx</p>\r\n");
  Write("site/notes/readme.txt", "a\rb\r");
  for (std::int32_t language : {fcFrench, fcEnglish}) {
    SCOPED_TRACE(language);
    const std::string lang = language == fcFrench ? "fr" : "en";
    Global().gLanguage = language;
    Global().gFontName = u"MS Sans Serif";
    Global().gPlatForm = LineEnd::Unix;

    FrmMessage& wait = *frmMessage();
    wait.Load();
    wait.Label1->SetCaption(Text(ConverterText::Verifying));
    Check(wait, "converter-frmMessage-" + lang);
    wait.Unload();

    FrmConvert& convert = *frmConvert();
    convert.pmGetLocalDir(zcom::Utf8ToUtf16(Path("site")));
    for (zcontrols::Node* node : convert.lvFolders().Nodes().All()) ListFilesToConvert(node->FullPath());
    ASSERT_EQ(convert.lvFiles->ListItems().Count(), 2);
    Check(convert, "converter-frmConvert-" + lang);
    convert.Unload();

    FrmMessage2& message = *frmMessage2();
    // The longest end message: files failed, folders unread, files converted without protection.
    message.Label1->SetCaption(EndMessage(22, 22, 22));
    Check(message, "converter-frmMessage2-" + lang);
    message.Unload();
  }
}

// Tab goes through the conversion window as it is laid out (the target, the list, Convert, Close)
// and Shift+Tab goes back the same way, in both languages; the end message's only stop is its OK.
TEST_F(ConverterGui, TabAndShiftTabFollowTheLayout) {
  Write("site/index.html", "<p>\r\nx</p>\r\n");
  for (std::int32_t language : {fcFrench, fcEnglish}) {
    SCOPED_TRACE(language);
    Global().gLanguage = language;
    Global().gFontName = u"MS Sans Serif";
    Global().gPlatForm = LineEnd::Unix;
    FrmConvert& convert = *frmConvert();
    convert.pmGetLocalDir(zcom::Utf8ToUtf16(Path("site")));
    for (zcontrols::Node* node : convert.lvFolders().Nodes().All()) ListFilesToConvert(node->FullPath());
    QWidget* window = driver_.ShowWindowOnly(convert);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> walk{"CPlatform", "lvFiles", "cmdConvert", "cmdClose"};
    zqt::testing::ExpectTabOrder(*window, walk);
    convert.Unload();

    FrmMessage2& message = *frmMessage2();
    message.Load();
    window = driver_.ShowWindowOnly(message);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(zqt::testing::TabCycle(*window, "cmdOk"), std::vector<std::string>{"cmdOk"});
    message.Unload();
  }
}

// The please-wait and message windows: a dialog frame without a title bar around a client area
// of their size in twips, nothing else (no empty menu bar).
TEST_F(ConverterGui, MessageWindowsHaveTheirSizeAndADialogFrame) {
  Global().gLanguage = fcEnglish;
  Global().gFontName = u"MS Sans Serif";
  struct Case {
    zforms::Form* form;
    int width, height;  // twips
  };
  FrmMessage& wait = *frmMessage();
  FrmMessage2& message = *frmMessage2();
  for (const Case& c : {Case{&wait, 4680, 465}, Case{&message, 4680, 1575}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.form->Name()));
    c.form->Load();
    QWidget* w = driver_.ShowWindowOnly(*c.form);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QWidget* client = w->findChild<QWidget*>(QStringLiteral("client"));
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(zqt::Px(c.width), zqt::Px(c.height)));
    // The frame: the client area inset by the same few pixels on every side, drawn by the window.
    const QRect inner = client->geometry();
    EXPECT_GE(inner.left(), 2);
    EXPECT_EQ(inner.left(), inner.top());
    EXPECT_EQ(w->width() - inner.right() - 1, inner.left());
    EXPECT_EQ(w->height() - inner.bottom() - 1, inner.top());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);  // no title bar
    const QImage picture = w->grab().toImage();
    EXPECT_NE(picture.pixelColor(0, w->height() / 2), picture.pixelColor(inner.left(), w->height() / 2))
        << "no frame drawn";
    c.form->Unload();
  }
}

TEST_F(ConverterGui, AFolderIsConvertedThroughRealClicks) {
  std::string page = Write("a.html", "<p>\r\nx</p>\r\n");
  std::string script = Write("sub/b.js", "a\rb\r");
  zcom::IUnknown* unk = nullptr;
  ASSERT_EQ(CreateConverter(&unk), zcom::S_OK);
  auto conv = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<IConverter>(IID_Converter);
  ASSERT_EQ(conv->put_Language(fcEnglish), zcom::S_OK);
  std::u16string shown;
  int rowsShown = -1;
  RealUser user;
  user.On("frmConvert",
          [&](QWidget& w) {
            FrmConvert& f = *frmConvert();
            rowsShown = f.lvFiles->ListItems().Count();
            RealUser::Click(RealUser::Find(w, "cmdConvert"));
          })
      .On("frmMessage2", [&](QWidget& w) {
        shown = frmMessage2()->Label1->Caption();
        QTest::keyClick(RealUser::Find(w, "cmdOk"), Qt::Key_Space);
      });
  zcom::BStr folder(zcom::Utf8ToUtf16(root_.string()));
  ASSERT_EQ(conv->VerifyFormat(folder.Get(), fcUnix), zcom::S_OK);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_EQ(rowsShown, 2);
  EXPECT_EQ(shown, u"End of Convertion.");
  EXPECT_EQ(Read(page), "<p>\nx</p>\n");
  EXPECT_EQ(Read(script), "a\nb\n");
  EXPECT_TRUE(zforms::LoadedForms().empty());
  EXPECT_EQ(driver_.ModalLoops(), 0);
}

// The row (from 1) that a files bar over `rows` rows stands at; 0 before the first.
int RowOfBar(const QProgressBar& bar, int rows) {
  const int span = bar.maximum() - bar.minimum();
  return span > 0 ? std::max(0, qRound(static_cast<double>(bar.value() - bar.minimum()) * rows / span)) : 0;
}

// Tells each paint of the widget it watches (an event filter), before the widget paints.
class PaintWatch : public QObject {
 public:
  explicit PaintWatch(std::function<void()> painting) : painting_(std::move(painting)) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) painting_();
    return false;
  }

 private:
  std::function<void()> painting_;
};

// A conversion runs without letting events run, yet the window shows that it is busy: both
// buttons disabled, the hourglass, the list following the file being converted. It shows so a few
// times a second, not for every file: each showing repaints the window. What the window shows is
// read as the list is painted, which is what the person sees: when the files bar moves, the list
// has not yet taken the rest of the showing.
TEST_F(ConverterGui, DuringAConversionTheWindowShowsItIsBusy) {
  for (int i = 0; i < 60; ++i) Write("page" + std::to_string(100 + i) + ".html", "<p>\r\nx</p>\r\n");
  // Each file takes a few milliseconds, so that the conversion lasts long enough to be shown.
  hooks::SetWriteFault([](const std::string&, std::uint64_t) {
    QTest::qSleep(4);
    return 0;
  });
  struct Unhook {
    ~Unhook() { hooks::SetWriteFault({}); }
  } unhook;
  zcom::IUnknown* unk = nullptr;
  ASSERT_EQ(CreateConverter(&unk), zcom::S_OK);
  auto conv = zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<IConverter>(IID_Converter);
  ASSERT_EQ(conv->put_Language(fcFrench), zcom::S_OK);
  struct Painted {
    bool convertEnabled, closeEnabled, hourglass;
    int file;         // the row the files bar stands at, 0 before the first
    bool fileInView;  // that row shows whole in the list
    int scrolled;
  };
  std::vector<Painted> painted;
  std::vector<int> shown;  // the file the files bar moves to, once a showing
  qint64 took = 0;         // ms, from the click to the end message
  std::unique_ptr<PaintWatch> watch;
  RealUser user;
  user.On("frmConvert",
          [&](QWidget& w) {
            auto* bar = qobject_cast<QProgressBar*>(RealUser::Find(w, "pgFiles"));
            auto* list = qobject_cast<QAbstractItemView*>(RealUser::Find(w, "lvFiles"));
            QWidget* convert = RealUser::Find(w, "cmdConvert");
            QWidget* close = RealUser::Find(w, "cmdClose");
            ASSERT_TRUE(bar && list && convert && close);
            EXPECT_TRUE(convert->isEnabled());
            QObject::connect(bar, &QProgressBar::valueChanged, &w,
                             [&shown, bar, list] { shown.push_back(RowOfBar(*bar, list->model()->rowCount())); });
            watch = std::make_unique<PaintWatch>([&painted, bar, list, convert, close] {
              const QCursor* cursor = QGuiApplication::overrideCursor();
              const int rows = list->model()->rowCount();
              const int file = RowOfBar(*bar, rows);
              const QRect row =
                  file >= 1 && file <= rows ? list->visualRect(list->model()->index(file - 1, 0)) : QRect();
              const bool inView = row.isValid() && row.top() >= 0 && row.bottom() < list->viewport()->height();
              painted.push_back({convert->isEnabled(), close->isEnabled(), cursor && cursor->shape() == Qt::WaitCursor,
                                 file, inView, list->verticalScrollBar()->value()});
            });
            list->viewport()->installEventFilter(watch.get());
            QElapsedTimer clock;
            clock.start();
            RealUser::Click(convert);
            took = clock.elapsed();
            watch.reset();
          })
      .On("frmMessage2", [&](QWidget& w) { QTest::keyClick(RealUser::Find(w, "cmdOk"), Qt::Key_Return); });
  zcom::BStr folder(zcom::Utf8ToUtf16(root_.string()));
  ASSERT_EQ(conv->VerifyFormat(folder.Get(), fcUnix), zcom::S_OK);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(user.Pending(), 0);
  // The first file shows at once, then at most one every 40 ms, and the last at the end.
  shown.erase(std::remove(shown.begin(), shown.end(), 0), shown.end());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 1);
  EXPECT_EQ(shown.back(), 60);
  EXPECT_LE(static_cast<qint64>(shown.size()), took / 40 + 2) << "shown at most every 40 ms, then at the end";
  ASSERT_FALSE(painted.empty()) << "the list is painted while the files are converted";
  for (std::size_t i = 0; i < painted.size(); ++i) {
    const Painted& p = painted[i];
    SCOPED_TRACE("painting " + std::to_string(i) + ", file " + std::to_string(p.file));
    EXPECT_FALSE(p.convertEnabled);
    EXPECT_FALSE(p.closeEnabled);
    EXPECT_TRUE(p.hourglass);
    if (p.file > 0) {
      EXPECT_TRUE(p.fileInView) << "the list shows the file being converted";
    }
  }
  // The list is painted last at the end, or at most 40 ms before it: with each file taking 4 ms or
  // more, one of the last ten files shows, far below the first rows.
  EXPECT_GT(painted.back().file, 0);
  EXPECT_GT(painted.back().scrolled, 0) << "the list follows the file being converted";
  EXPECT_EQ(Read(Path("page159.html")), "<p>\nx</p>\n");
}

}  // namespace
