// What a field of a window holds is what it shows and what the person typed: a chord with Alt that
// is no access key of the window types nothing in any field (text boxes of one line and of many, a
// combo box's field, the input box, the save dialog's name), while AltGr's characters are typed;
// and a field of one line holds the whole of a long text, as its control does, or the control's
// limit on both.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;
using zqt::testing::RealUser;

class Fields : public zforms::Form {
 public:
  Fields() : Form(u"frmFields") {
    Lines.Design().SetMultiLine(true);
    Go.Design().SetCaption(u"&Go");
    Go.Design().Click = [this] { ++goes; };
    auto& layout = Layout();
    layout.SetClientSize(4800, 2400);
    layout.Place(Line.Design(), 120, 120, 3000, 315);
    layout.Place(Lines.Design(), 120, 540, 3000, 900);
    layout.Place(Edit.Design(), 120, 1560, 3000, 315);
    layout.Place(Go.Design(), 3240, 120, 900, 360);
  }
  Ctl<zc::TextBox> Line{this, u"Line"};
  Ctl<zc::TextBox> Lines{this, u"Lines"};
  Ctl<zc::ComboBox> Edit{this, u"Edit"};
  Ctl<zc::CommandButton> Go{this, u"Go"};
  int goes = 0;
};

struct Key {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers;
  const char* text;  // what the window system gives the key
};

// Chords that no access key of the windows takes, with the letter the window system gives them.
const std::vector<Key> kChords = {
    {Qt::Key_X, Qt::AltModifier, "x"},
    {Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier, "X"},
    {Qt::Key_Z, Qt::AltModifier, "z"},
    {Qt::Key_1, Qt::AltModifier, "1"},
    {Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "q"},
    {Qt::Key_W, Qt::MetaModifier, "w"},
};
// AltGr, the level-3 shift, with the modifier some keyboards report for it: its characters.
const std::vector<Key> kAltGr = {
    {Qt::Key_E, Qt::GroupSwitchModifier, "\xE2\x82\xAC"},
    {Qt::Key_At, Qt::NoModifier, "@"},
};

// Types `keys` into `window` as from the keyboard: shortcuts and access keys first, then the
// focused widget.
void Press(QWindow* window, const std::vector<Key>& keys) {
  for (const Key& k : keys) QTest::sendKeyEvent(QTest::Click, window, k.key, QString::fromUtf8(k.text), k.modifiers);
}

class FieldTextTest : public zqt::testing::ShownFormTest<Fields> {
 protected:
  void SetUp() override {
    ShownFormTest::SetUp();
    if (HasFatalFailure()) return;
    Activate();
  }
  QWidget* W(zc::Control& c) { return driver.WidgetOf(&c); }
};

TEST_F(FieldTextTest, AnAltChordThatIsNoAccessKeyTypesNothingInAnyField) {
  struct Field {
    const char* name;
    std::function<std::u16string()> text;
    QWidget* widget;
  };
  const std::vector<Field> fields = {
      {"one-line text box", [&] { return form->Line->Text(); }, W(*form->Line)},
      {"multi-line text box", [&] { return form->Lines->Text(); }, W(*form->Lines)},
      {"combo box's field", [&] { return form->Edit->Text(); }, W(*form->Edit)},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    f.widget->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f.widget, "ab");
    Press(window->windowHandle(), kChords);
    driver.Flush();
    EXPECT_EQ(f.text(), u"ab");
    Press(window->windowHandle(), kAltGr);
    driver.Flush();
    EXPECT_EQ(f.text(), u"ab\u20AC@");
    // An access key still acts.
    const int goes = form->goes;
    Press(window->windowHandle(), {{Qt::Key_G, Qt::AltModifier, "g"}});
    EXPECT_EQ(form->goes, goes + 1);
    EXPECT_EQ(f.text(), u"ab\u20AC@");
  }

  // The platform's own dialogs: the input box's field, the save dialog's file name.
  RealUser user;
  const auto typeInto = [](QWidget& dialog, QWidget* field) {
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, "ab");
    Press(dialog.windowHandle(), kChords);
    Press(dialog.windowHandle(), kAltGr);
    QTest::keyClick(field, Qt::Key_Return);
  };
  user.On("InputBox", [&](QWidget& w) { typeInto(w, w.findChild<QLineEdit*>()); });
  EXPECT_EQ(driver.InputBox(u"Name?", u"Title", u""), std::optional<std::u16string>(u"ab\u20AC@"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  user.On("SaveDialog", [&](QWidget& w) { typeInto(w, RealUser::Find(w, "fileNameEdit")); });
  zforms::SaveRequest save;
  save.title = u"Save";
  save.filter = u"Channel Files (*.cdf)|*.cdf";
  save.filterIndex = 1;
  save.initDir = dir.path().toStdU16String();
  const auto saved = driver.ShowSave(save);
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(QString::fromStdU16String(*saved).toStdString(),
            dir.filePath(QString::fromUtf8("ab\xE2\x82\xAC@.cdf")).toStdString());
  for (const auto& failure : user.Failures()) ADD_FAILURE() << failure;
}

// A field of one line shows the whole of what its control holds, past the window system's own
// limit of 32,767 characters, however the text comes; a control's MaxLength holds on screen too.
TEST_F(FieldTextTest, AOneLineFieldShowsWhatItsControlHolds) {
  auto* line = static_cast<QLineEdit*>(W(*form->Line));
  const auto shows = [&](const std::u16string& text) {
    driver.Flush();
    EXPECT_EQ(form->Line->Text().size(), text.size());
    EXPECT_TRUE(form->Line->Text() == text);
    EXPECT_TRUE(line->text().toStdU16String() == text) << line->text().size() << " characters shown";
  };
  const std::u16string longText(40000, u'a');
  {
    SCOPED_TRACE("set by code");
    form->Line->SetText(longText);
    shows(longText);
  }
  {
    SCOPED_TRACE("pasted, twice");
    line->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line, Qt::Key_End);
    QApplication::clipboard()->setText(QString(40000, u'b'));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    shows(longText + std::u16string(80000, u'b'));
    QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(line, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().size(), 120000);
  }
  {
    SCOPED_TRACE("a limit of the control's");
    form->Line->SetMaxLength(5);
    shows(u"aaaaa");
    EXPECT_EQ(line->maxLength(), 5);
    QTest::keyClick(line, Qt::Key_End);
    QTest::keyClicks(line, "c");
    shows(u"aaaaa");
    form->Line->SetMaxLength(0);
    QTest::keyClicks(line, "c");
    shows(u"aaaaac");
  }
  {
    SCOPED_TRACE("a combo box's field");
    form->Edit->SetText(longText);
    driver.Flush();
    EXPECT_EQ(static_cast<QComboBox*>(W(*form->Edit))->currentText().size(), 40000);
  }
  {
    SCOPED_TRACE("the input box's given text");
    RealUser user;
    user.On("InputBox", [](QWidget& w) { QTest::keyClick(w.findChild<QLineEdit*>(), Qt::Key_Return); });
    const auto given = driver.InputBox(u"Name?", u"Title", longText);
    ASSERT_TRUE(given.has_value());
    EXPECT_EQ(given->size(), longText.size());
    for (const auto& failure : user.Failures()) ADD_FAILURE() << failure;
  }
}

// What the person pastes or types goes into the field as it is, next to what it already holds: a
// backspace character in a paste is a character like any other (it used to erase the text before
// the caret), and a character of two UTF-16 units typed with one key goes whole or not at all.
TEST_F(FieldTextTest, WhatIsPastedOrTypedGoesInWhole) {
  auto* line = static_cast<QLineEdit*>(W(*form->Line));
  const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
  struct Case {
    const char* what;
    std::int32_t limit;
    std::function<void()> gesture;  // into the field holding "abcd", the caret at its end
    std::u16string text;
  };
  const Case cases[] = {
      {"a paste that holds backspace characters", 0,
       [&] {
         QApplication::clipboard()->setText(QStringLiteral("P\b\bQ"));
         QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
       },
       u"abcdP\b\bQ"},
      {"a key of two units where one fits", 5,
       [&] { QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, emoji, Qt::NoModifier); }, u"abcd"},
      {"a key of two units where both fit", 6,
       [&] { QTest::sendKeyEvent(QTest::Click, line, Qt::Key_unknown, emoji, Qt::NoModifier); }, u"abcd\U0001F600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    form->Line->SetMaxLength(0);
    form->Line->SetText(u"abcd");
    form->Line->SetMaxLength(c.limit);
    driver.Flush();
    line->setFocus(Qt::TabFocusReason);
    QTest::keyClick(line, Qt::Key_End);
    c.gesture();
    driver.Flush();
    EXPECT_TRUE(form->Line->Text() == c.text) << QString::fromStdU16String(form->Line->Text()).toStdString();
    EXPECT_TRUE(line->text().toStdU16String() == c.text);
  }
}

}  // namespace
