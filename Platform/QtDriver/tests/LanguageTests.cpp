// The platform's own texts speak the language of the window they belong to: the buttons and
// texts of the message box, the input box and the save dialog shown over a French window are
// French (Qt's translations), over an English one English, and so are the save dialog's file list
// (sizes, type names, dates); a status bar's date follows its window's language.
#include <gtest/gtest.h>

#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>

#include "Controls/Toolbar.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RealUser.h"

namespace {
namespace zc = zcontrols;
using zqt::testing::RealUser;

class Window : public zforms::Form {
 public:
  // The form does not apply the language when it is constructed. It stores it, and Form_Load
  // applies it. The status bar gets a text panel and a date panel, and the date panel's text is
  // checked against the case's dateFormat.
  explicit Window(zforms::Language language) : Form(u"frmWindow") {
    Status.Design().AddPanel(u"", u"", zc::sbrText);
    Status.Design().AddPanel(u"", u"", zc::sbrDate);
    // Form_Load reads this, so it must be set before the form is loaded.
    language_ = language;
  }
  zforms::Ctl<zc::StatusBar> Status{this, u"Status"};

 protected:
  void Form_Load() override { SetTextLanguage(language_); }

 private:
  zforms::Language language_;
};

// Collects only visible buttons, so hidden buttons in a dialog do not count. Sorting makes the
// result independent of button order. For example, a French Yes/No box gives "&Non|&Oui" whatever
// order the buttons are laid out in.
QStringList ButtonTexts(QWidget& w) {
  QStringList out;
  for (auto* b : w.findChildren<QAbstractButton*>())
    if (b->isVisible()) out << b->text();
  out.sort();
  return out;
}

// One row of expectations per language, all compared against what the real widgets show.
struct LanguageCase {
  zforms::Language language;
  QStringList yesNo;     // a Yes/No message box
  QStringList inputBox;  // the input box
  QString saveButton;    // the save dialog's accept button
  // This is a QDate format string. "M/d/yy" drops leading zeros and keeps two year digits, while
  // "dd/MM/yyyy" pads the day and month.
  QString dateFormat;    // the status bar's date
  // The save dialog's file list: a folder's type, a page's type and size.
  QString folderType, pageType, pageSize;
  // Used only for the file list's modified column, formatted in QLocale::ShortFormat and compared
  // with the file's real lastModified.
  QLocale locale;  // its dates
};

class PlatformTexts : public testing::TestWithParam<LanguageCase> {};

TEST_P(PlatformTexts, SpeakTheLanguageOfTheWindowTheyOpenOver) {
  const LanguageCase& c = GetParam();
  zqt::QtDriver driver;
  auto form = std::make_shared<Window>(c.language);
  form->RaiseInitialize();
  form->Show();
  driver.Flush();
  QWidget* window = driver.WindowOf(*form);
  ASSERT_NE(window, nullptr);
  // The window must be active before any dialog opens, so that each dialog opens over this window
  // and takes its language.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  auto* status = qobject_cast<QStatusBar*>(driver.WidgetOf(&*form->Status));
  ASSERT_NE(status, nullptr);
  QStringList panels;
  for (auto* l : status->findChildren<QLabel*>()) panels << l->text();
  // The date is built from today's date with the case's format. The failure message lists every
  // panel, joined with '|'.
  EXPECT_TRUE(panels.contains(QDate::currentDate().toString(c.dateFormat))) << panels.join(u'|').toStdString();

  // The folder holds exactly two entries, a subfolder and a file, so the dialog's list can be
  // waited on for two rows.
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("sub")));
  QFile page(folder.filePath(QStringLiteral("page.htm")));
  ASSERT_TRUE(page.open(QIODevice::WriteOnly));
  // 12 is the byte length of "<p>hello</p>" (3 + 5 + 4), which is why the expected size reads "12
  // bytes" or "12 octets".
  page.write("<p>hello</p>", 12);
  page.close();
  // The modified time is read after close, so it is the time the list shows.
  const QDateTime modified = QFileInfo(page).lastModified();
  // The columns of the rows named "sub" and "page.htm": size, type, date.
  std::map<QString, QStringList> rows;

  QStringList yesNo, input;
  QString save;
  RealUser user;
  // Each handler runs when the named dialog opens. It records the texts, then closes the dialog so
  // that the blocking driver call returns.
  user.On("MsgBox",
          [&](QWidget& w) {
            yesNo = ButtonTexts(w);
            RealUser::Answer(w);
          })
      .On("InputBox",
          [&](QWidget& w) {
            input = ButtonTexts(w);
            // Escape cancels the input box, so InputBox returns.
            QTest::keyClick(&w, Qt::Key_Escape);
          })
      .On("SaveDialog", [&](QWidget& w) {
        auto* box = w.findChild<QDialogButtonBox*>();
        // Whichever accept button the dialog has is read; if both exist, the Open button's text
        // wins.
        if (box && box->button(QDialogButtonBox::Save)) save = box->button(QDialogButtonBox::Save)->text();
        if (box && box->button(QDialogButtonBox::Open)) save = box->button(QDialogButtonBox::Open)->text();
        auto* list = w.findChild<QTreeView*>(QStringLiteral("treeView"));
        if (list) {
          // The folder is read in the background: the person waits to see its two entries.
          (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; }, 10000);
          for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
            QStringList columns;
            // Columns 1 to 3 are size, type and date. Column 0, the name, becomes the map key.
            for (int c = 1; c <= 3; ++c) columns << list->model()->index(r, c, list->rootIndex()).data().toString();
            rows[list->model()->index(r, 0, list->rootIndex()).data().toString()] = columns;
          }
        }
        // Reject closes the dialog without choosing a file, so ShowSave returns.
        static_cast<QDialog&>(w).reject();
      });
  driver.MessageBox(u"Replace?", 4, u"Title");
  driver.InputBox(u"Name?", u"Title", u"");
  zforms::SaveRequest r;
  r.title = u"Save";
  r.initDir = folder.path().toStdU16String();
  r.filter = u"All Files (*.*)|*.*";
  driver.ShowSave(r);
  // RealUser keeps its own failures, such as a dialog it could not handle, and they are reported
  // here as test failures.
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(yesNo.join(u'|').toStdString(), c.yesNo.join(u'|').toStdString());
  EXPECT_EQ(input.join(u'|').toStdString(), c.inputBox.join(u'|').toStdString());
  EXPECT_EQ(save.toStdString(), c.saveButton.toStdString());
  ASSERT_EQ(rows.size(), 2u);
  // A folder shows no size, so its first column is empty.
  EXPECT_EQ(rows[QStringLiteral("sub")].value(0), QString());
  EXPECT_EQ(rows[QStringLiteral("sub")].value(1), c.folderType);
  const QStringList pageRow = rows[QStringLiteral("page.htm")];
  EXPECT_EQ(pageRow.value(0), c.pageSize);
  EXPECT_EQ(pageRow.value(1), c.pageType);
  EXPECT_EQ(pageRow.value(2), c.locale.toString(modified, QLocale::ShortFormat));
  form->Unload();
}

INSTANTIATE_TEST_SUITE_P(Languages, PlatformTexts,
                         testing::Values(LanguageCase{zforms::Language::kFrench,
                                                      {"&Non", "&Oui"},
                                                      {"Annuler", "OK"},
                                                      "&Enregistrer",
                                                      "dd/MM/yyyy",
                                                      "dossier",
                                                      "document HTML",
                                                      "12 octets",
                                                      QLocale(QLocale::French, QLocale::France)},
                                         LanguageCase{zforms::Language::kEnglish,
                                                      {"&No", "&Yes"},
                                                      {"Cancel", "OK"},
                                                      "&Save",
                                                      "M/d/yy",
                                                      "folder",
                                                      "HTML document",
                                                      "12 bytes",
                                                      QLocale(QLocale::English, QLocale::UnitedStates)}),
                         [](const testing::TestParamInfo<LanguageCase>& i) {
                           // Names each instance French or English in the test output.
                           return std::string(i.param.language == zforms::Language::kFrench ? "French" : "English");
                         });

}  // namespace
