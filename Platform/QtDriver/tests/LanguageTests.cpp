// The platform's own texts speak the language of the window they belong to: the buttons and
// texts of the message box, the input box and the save dialog shown over a French window are
// French (Qt's translations), over an English one English; a status bar's date follows its
// window's language.
#include <gtest/gtest.h>

#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "Controls/Toolbar.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RealUser.h"

namespace {
namespace zc = zcontrols;
using zqt::testing::RealUser;

class Window : public zforms::Form {
 public:
  explicit Window(zforms::Language language) : Form(u"frmWindow") {
    Status.Design().AddPanel(u"", u"", zc::sbrText);
    Status.Design().AddPanel(u"", u"", zc::sbrDate);
    language_ = language;
  }
  zforms::Ctl<zc::StatusBar> Status{this, u"Status"};

 protected:
  void Form_Load() override { SetTextLanguage(language_); }

 private:
  zforms::Language language_;
};

QStringList ButtonTexts(QWidget& w) {
  QStringList out;
  for (auto* b : w.findChildren<QAbstractButton*>())
    if (b->isVisible()) out << b->text();
  out.sort();
  return out;
}

struct LanguageCase {
  zforms::Language language;
  QStringList yesNo;     // a Yes/No message box
  QStringList inputBox;  // the input box
  QString saveButton;    // the save dialog's accept button
  QString dateFormat;    // the status bar's date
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
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));

  auto* status = qobject_cast<QStatusBar*>(driver.WidgetOf(&*form->Status));
  ASSERT_NE(status, nullptr);
  QStringList panels;
  for (auto* l : status->findChildren<QLabel*>()) panels << l->text();
  EXPECT_TRUE(panels.contains(QDate::currentDate().toString(c.dateFormat))) << panels.join(u'|').toStdString();

  QStringList yesNo, input;
  QString save;
  RealUser user;
  user.On("MsgBox",
          [&](QWidget& w) {
            yesNo = ButtonTexts(w);
            RealUser::Answer(w);
          })
      .On("InputBox",
          [&](QWidget& w) {
            input = ButtonTexts(w);
            QTest::keyClick(&w, Qt::Key_Escape);
          })
      .On("SaveDialog", [&](QWidget& w) {
        auto* box = w.findChild<QDialogButtonBox*>();
        if (box && box->button(QDialogButtonBox::Save)) save = box->button(QDialogButtonBox::Save)->text();
        if (box && box->button(QDialogButtonBox::Open)) save = box->button(QDialogButtonBox::Open)->text();
        static_cast<QDialog&>(w).reject();
      });
  driver.MessageBox(u"Replace?", 4, u"Title");
  driver.InputBox(u"Name?", u"Title", u"");
  zforms::SaveRequest r;
  r.title = u"Save";
  r.filter = u"All Files (*.*)|*.*";
  driver.ShowSave(r);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  EXPECT_EQ(yesNo.join(u'|').toStdString(), c.yesNo.join(u'|').toStdString());
  EXPECT_EQ(input.join(u'|').toStdString(), c.inputBox.join(u'|').toStdString());
  EXPECT_EQ(save.toStdString(), c.saveButton.toStdString());
  form->Unload();
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PlatformTexts,
    testing::Values(
        LanguageCase{zforms::Language::kFrench, {"&Non", "&Oui"}, {"Annuler", "OK"}, "&Enregistrer", "dd/MM/yyyy"},
        LanguageCase{zforms::Language::kEnglish, {"&No", "&Yes"}, {"Cancel", "OK"}, "&Save", "M/d/yy"}),
    [](const testing::TestParamInfo<LanguageCase>& i) {
      return std::string(i.param.language == zforms::Language::kFrench ? "French" : "English");
    });

}  // namespace
