// A keyboard user in a window placed in twips with pages on a tab strip: a tab's access key brings
// its page in front, and only the page in front takes focus, access keys and typing; Tab leaves a multi-line text box;
// Escape is the close box, which the form may refuse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RealUser.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;

class TwoPages : public zforms::Form {
 public:
  TwoPages() : Form(u"frmTwoPages") {
    Tabs.Design().AddTab(u"", u"&Main");
    Tabs.Design().AddTab(u"", u"&Schedule");
    Tabs.Design().Click = [this] { (Tabs.Design().SelectedItem()->Index() == 1 ? Page1 : Page2)->ZOrder(0); };
    for (zc::Control* c : std::vector<zc::Control*>{&Title.Design(), &Abstract.Design(), &Go1.Design()})
      Page1.Design().Hold(*c);
    for (zc::Control* c : std::vector<zc::Control*>{&Days.Design(), &Go2.Design()}) Page2.Design().Hold(*c);
    Abstract.Design().SetMultiLine(true);
    Go1.Design().SetCaption(u"&Go");
    Go2.Design().SetCaption(u"&Go");
    Cancel.Design().SetCaption(u"&Cancel");
    Go1.Design().Click = [this] { events.push_back(u"Go1"); };
    Go2.Design().Click = [this] { events.push_back(u"Go2"); };
    Cancel.Design().Click = [this] { events.push_back(u"Cancel"); };
    Page1.Design().ZOrder(0);
    auto& layout = Layout();
    layout.SetClientSize(4800, 4200);
    layout.Place(Tabs.Design(), 120, 120, 4560, 3360);
    for (zc::Frame* page : {&Page1.Design(), &Page2.Design()}) layout.Place(*page, 240, 480, 4320, 2880);
    layout.Place(Title.Design(), 120, 240, 3000, 315);
    layout.Place(Abstract.Design(), 120, 720, 3000, 1200);
    layout.Place(Go1.Design(), 3240, 240, 900, 360);
    layout.Place(Days.Design(), 120, 240, 3000, 315);
    layout.Place(Go2.Design(), 3240, 240, 900, 360);
    layout.Place(Cancel.Design(), 3600, 3600, 1080, 420);
  }
  Ctl<zc::TabStrip> Tabs{this, u"Tabs"};
  Ctl<zc::Frame> Page1{this, u"Page1"};
  Ctl<zc::TextBox> Title{this, u"Title"};
  Ctl<zc::TextBox> Abstract{this, u"Abstract"};
  Ctl<zc::CommandButton> Go1{this, u"Go1"};
  Ctl<zc::Frame> Page2{this, u"Page2"};
  Ctl<zc::TextBox> Days{this, u"Days"};
  Ctl<zc::CommandButton> Go2{this, u"Go2"};
  Ctl<zc::CommandButton> Cancel{this, u"Cancel"};
  std::vector<std::u16string> events;
  int closeRequests = 0;
  bool refuseClose = false;

 protected:
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t mode) override {
    if (mode == zforms::vbFormControlMenu) ++closeRequests;
    if (refuseClose) Cancel = 1;
  }
};

class KeyboardTest : public zqt::testing::ShownFormTest<TwoPages> {
 protected:
  void SetUp() override {
    ShownFormTest::SetUp();
    if (HasFatalFailure()) return;
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }
  QWidget* W(zc::Control& c) { return driver.WidgetOf(&c); }
  // The names of the widgets that Tab reaches, going round the window once from `from`.
  std::set<QString> TabChain(QWidget* from) {
    std::set<QString> seen;
    from->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 30; ++i) {
      QWidget* f = QApplication::focusWidget();
      if (!f) break;
      seen.insert(f->objectName());
      QTest::keyClick(f, Qt::Key_Tab);
    }
    return seen;
  }
};

TEST_F(KeyboardTest, OnlyThePageInFrontTakesFocusAccessKeysAndTyping) {
  struct Case {
    Qt::Key tab;           // the tab's access key
    QString go;            // the button Alt+G presses
    std::set<QString> in;  // reached by Tab
    std::set<QString> out;
  };
  for (const Case& c : {Case{Qt::Key_S, "Go2", {"Days", "Go2", "Cancel"}, {"Title", "Abstract", "Go1"}},
                        Case{Qt::Key_M, "Go1", {"Title", "Abstract", "Go1", "Cancel"}, {"Days", "Go2"}}}) {
    SCOPED_TRACE(c.go.toStdString());
    QTest::keyClick(window, c.tab, Qt::AltModifier);
    EXPECT_EQ(form->Tabs->SelectedItem()->Index(), c.tab == Qt::Key_S ? 2 : 1);
    driver.Flush();
    const std::set<QString> chain = TabChain(W(*form->Cancel));
    for (const QString& name : c.in) EXPECT_TRUE(chain.count(name)) << name.toStdString();
    for (const QString& name : c.out) EXPECT_FALSE(chain.count(name)) << name.toStdString();
    form->events.clear();
    QTest::keyClick(window, Qt::Key_G, Qt::AltModifier);
    QTest::qWait(300);  // an access key presses the button as a click would, for a moment
    EXPECT_EQ(form->events, (std::vector<std::u16string>{c.go.toStdU16String()}));
  }
  // A field behind the page in front takes no typing, even when code gave it the focus before.
  W(*form->Days)->setFocus();
  form->Tabs->UserClickTab(1);
  driver.Flush();
  if (QWidget* f = QApplication::focusWidget()) QTest::keyClicks(f, "xyz");
  EXPECT_EQ(form->Days->Text(), u"");
}

// The window opens with the focus in the first field of the page in front, not on the tab strip:
// what the person types at once lands there.
TEST_F(KeyboardTest, AWindowOpensReadyForTypingInItsFirstField) {
  ASSERT_EQ(QApplication::focusWidget(), W(*form->Title));
  QTest::keyClicks(QApplication::focusWidget(), "abc");
  EXPECT_EQ(form->Title->Text(), u"abc");
}

TEST_F(KeyboardTest, CtrlTabGoesToTheNextTabAndCtrlShiftTabBack) {
  W(*form->Abstract)->setFocus();
  struct Step {
    QKeyCombination keys;
    int tab;
  };
  for (const Step& s : {Step{Qt::CTRL | Qt::Key_Tab, 2}, Step{Qt::CTRL | Qt::Key_Tab, 1},
                        Step{Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, 2}, Step{Qt::CTRL | Qt::Key_PageUp, 1},
                        Step{Qt::CTRL | Qt::Key_PageDown, 2}}) {
    QTest::keyClick(QApplication::focusWidget(), s.keys.key(), s.keys.keyboardModifiers());
    driver.Flush();
    EXPECT_EQ(form->Tabs->SelectedItem()->Index(), s.tab);
  }
  EXPECT_FALSE(W(*form->Title)->isEnabled()) << "the page behind takes no input";
}

TEST_F(KeyboardTest, TabLeavesAMultiLineTextBox) {
  auto* abstract = qobject_cast<QPlainTextEdit*>(W(*form->Abstract));
  ASSERT_NE(abstract, nullptr);
  abstract->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(abstract, "one");
  QTest::keyClick(abstract, Qt::Key_Tab);
  EXPECT_NE(QApplication::focusWidget(), abstract);
  EXPECT_EQ(form->Abstract->Text(), u"one");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(QApplication::focusWidget(), abstract);
  QTest::keyClick(abstract, Qt::Key_Return);
  EXPECT_EQ(form->Abstract->Text(), u"one\r\n") << "Enter still breaks the line";
}

// A key typed into a long text changes the text there and leaves the view where the person
// scrolled it (the caret's line at the top), whatever the edit: a character, a line break, a
// character of two UTF-16 units next to another.
TEST_F(KeyboardTest, TypingIntoALongTextLeavesTheViewWhereItWas) {
  auto* abstract = qobject_cast<QPlainTextEdit*>(W(*form->Abstract));
  ASSERT_NE(abstract, nullptr);
  std::u16string text;
  for (int i = 0; i < 3000; ++i) text += u"line " + zcom::Utf8ToUtf16(std::to_string(i)) + u" \U0001F600\r\n";
  form->Abstract->SetText(text);
  const std::u16string before = u"line 1500 ";
  const auto at = static_cast<std::int32_t>(text.find(before) + before.size());
  form->Abstract->SetSelStart(at);
  driver.Flush();
  abstract->setFocus(Qt::TabFocusReason);
  struct Case {
    Qt::Key key;
    const char* typed;
    std::u16string expected;  // the text from the caret's line on
  };
  for (const Case& c : {Case{Qt::Key_X, "x", u"line 1500 x\U0001F600\r\n"},
                        Case{Qt::Key_Return, "\r", u"line 1500 x\r\n\U0001F600\r\n"},
                        Case{Qt::Key_unknown, "\U0001F601", u"line 1500 x\r\n\U0001F601\U0001F600\r\n"}}) {
    SCOPED_TRACE(c.typed);
    abstract->verticalScrollBar()->setValue(1500);  // the caret's line at the top
    QTest::sendKeyEvent(QTest::Click, abstract, c.key, QString::fromUtf8(c.typed), Qt::NoModifier);
    driver.Flush();
    EXPECT_EQ(abstract->verticalScrollBar()->value(), 1500);
    const std::u16string now = form->Abstract->Text();
    EXPECT_EQ(now.substr(now.find(before), c.expected.size()), c.expected);
    EXPECT_EQ(abstract->toPlainText(),
              QString::fromStdU16String(now).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
}

// Backspace and Delete take the whole character next to the caret: a line end (CR LF in the
// control's text) or a character of two UTF-16 units, never half of it; Ctrl+X and Shift+Delete
// with nothing selected delete nothing.
TEST_F(KeyboardTest, DeletingKeysTakeWholeCharactersAndCutTakesOnlyASelection) {
  struct Case {
    zc::TextBox* box;
    std::u16string text;
    std::int32_t caret;
    QKeyCombination keys;
    std::u16string left;
  };
  const std::u16string emoji = u"a\U0001F600b";
  for (const Case& c : {Case{&*form->Abstract, u"a\r\nb", 3, QKeyCombination(Qt::Key_Backspace), u"ab"},
                        Case{&*form->Abstract, u"a\r\nb", 1, QKeyCombination(Qt::Key_Delete), u"ab"},
                        Case{&*form->Abstract, emoji, 3, QKeyCombination(Qt::Key_Backspace), u"ab"},
                        Case{&*form->Abstract, emoji, 1, QKeyCombination(Qt::Key_Delete), u"ab"},
                        Case{&*form->Title, emoji, 3, QKeyCombination(Qt::Key_Backspace), u"ab"},
                        Case{&*form->Title, emoji, 1, QKeyCombination(Qt::Key_Delete), u"ab"},
                        Case{&*form->Title, u"ab", 1, Qt::CTRL | Qt::Key_X, u"ab"},
                        Case{&*form->Abstract, u"ab", 1, Qt::SHIFT | Qt::Key_Delete, u"ab"}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.box->Name()) + " " + QKeySequence(c.keys).toString().toStdString() + " at " +
                 std::to_string(c.caret));
    c.box->SetText(c.text);
    c.box->SetSelStart(c.caret);
    c.box->SetSelLength(0);
    driver.Flush();
    W(*c.box)->setFocus(Qt::OtherFocusReason);  // Tab would select the whole line
    QTest::keyClick(W(*c.box), c.keys.key(), c.keys.keyboardModifiers());
    driver.Flush();
    EXPECT_EQ(c.box->Text(), c.left);
  }
}

// Enter presses the focused button; elsewhere it presses the form's default button, but in a
// multi-line text box, where it breaks the line. A form without a default button takes Enter
// in a field as nothing.
TEST_F(KeyboardTest, EnterPressesTheFocusedButtonElseTheDefaultOne) {
  struct Case {
    const char* focus;
    bool withDefault;  // Go1 is the default button
    std::vector<std::u16string> pressed;
  };
  const std::vector<Case> cases = {
      {"Cancel", false, {u"Cancel"}}, {"Go1", false, {u"Go1"}}, {"Cancel", true, {u"Cancel"}},
      {"Title", true, {u"Go1"}},      {"Title", false, {}},     {"Abstract", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focus) + (c.withDefault ? " with a default button" : ""));
    form->Go1->SetDefault(c.withDefault);
    driver.Flush();
    EXPECT_EQ(qobject_cast<QPushButton*>(W(*form->Go1))->isDefault(), c.withDefault) << "drawn as the default";
    QWidget* focus = window->findChild<QWidget*>(c.focus);
    ASSERT_NE(focus, nullptr);
    focus->setFocus(Qt::TabFocusReason);
    form->events.clear();
    form->Abstract->SetText(u"");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) QTest::keyClick(focus, key);
    std::vector<std::u16string> twice;
    for (const auto& p : c.pressed) twice.insert(twice.end(), {p, p});
    EXPECT_EQ(form->events, twice);
    if (std::string(c.focus) == "Abstract") {
      EXPECT_EQ(form->Abstract->Text(), u"\r\n\r\n");
    }
  }
  // A default button that takes no input is not pressed.
  form->Go1->SetDefault(true);
  form->Go1->SetEnabled(false);
  driver.Flush();
  W(*form->Title)->setFocus(Qt::TabFocusReason);
  form->events.clear();
  QTest::keyClick(W(*form->Title), Qt::Key_Return);
  EXPECT_TRUE(form->events.empty());
}

// Pasted line ends, CR LF, CR or LF alike, are line ends in a multi-line box and nothing in a
// single-line one.
TEST_F(KeyboardTest, PastedLineEndsOfEveryKindAreAlike) {
  QApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc\rd"));
  struct Case {
    zc::TextBox* box;
    std::u16string text;
  };
  for (const Case& c : {Case{&*form->Title, u"abcd"}, Case{&*form->Abstract, u"a\r\nb\r\nc\r\nd"}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.box->Name()));
    W(*c.box)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(W(*c.box), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c.box->Text(), c.text);
  }
  // The input box's field is one line too (a name copied with its line end is the name).
  QApplication::clipboard()->setText(QStringLiteral("a\nb\r\n"));
  zqt::testing::RealUser user;
  user.On("InputBox", [](QWidget& w) {
    QWidget* field = w.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(field, "y");
    QTest::keyClick(field, Qt::Key_Return);
  });
  EXPECT_EQ(driver.InputBox(u"Name?", u"Title", u""), std::optional<std::u16string>(u"xaby"));
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;

  // So is the save dialog's file name: a pasted line end of any kind would go into the file's name.
  QApplication::clipboard()->setText(QStringLiteral("a\nb\r\nc\rd"));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  user.On("SaveDialog", [](QWidget& w) {
    QWidget* name = zqt::testing::RealUser::Find(w, "fileNameEdit");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "x");
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClicks(name, "y");
    QTest::keyClick(name, Qt::Key_Return);
  });
  zforms::SaveRequest save;
  save.title = u"Save";
  save.filter = u"Channel Files (*.cdf)|*.cdf";
  save.filterIndex = 1;
  save.initDir = dir.path().toStdU16String();
  const auto saved = driver.ShowSave(save);
  for (const auto& f : user.Failures()) ADD_FAILURE() << f;
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(QString::fromStdU16String(*saved).toStdString(), dir.filePath(QStringLiteral("xabcdy.cdf")).toStdString());
}

// The box's own context menu edits the control as keys would: Paste types the clipboard (line ends
// by the box's rule), Delete removes the selection. It used to edit only the widget.
TEST_F(KeyboardTest, TheContextMenuEditsTheBoxAsKeysWould) {
  // The context menu of `w` (as the menu key or a right click opens it), its entry `entry` taken.
  auto fromMenu = [](QWidget* w, const QString& entry) {
    QContextMenuEvent open(QContextMenuEvent::Keyboard, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &open);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
      if (a->text().remove(u'&').startsWith(entry)) chosen = a;
    ASSERT_NE(chosen, nullptr) << entry.toStdString();
    ASSERT_TRUE(chosen->isEnabled()) << entry.toStdString();
    chosen->trigger();
    menu->close();
  };
  QApplication::clipboard()->setText(QStringLiteral("a\r\nb"));
  struct Case {
    zc::TextBox* box;
    std::u16string pasted;
  };
  for (const Case& c : {Case{&*form->Title, u"xaby"}, Case{&*form->Abstract, u"xa\r\nby"}}) {
    SCOPED_TRACE(zcom::Utf16ToUtf8(c.box->Name()));
    c.box->SetText(u"xy");
    c.box->SetSelStart(1);
    driver.Flush();
    W(*c.box)->setFocus();
    fromMenu(W(*c.box), QStringLiteral("Paste"));
    EXPECT_EQ(c.box->Text(), c.pasted);
    c.box->SetSelStart(1);
    c.box->SetSelLength(static_cast<std::int32_t>(c.pasted.size()) - 2);
    driver.Flush();
    fromMenu(W(*c.box), QStringLiteral("Delete"));
    EXPECT_EQ(c.box->Text(), u"xy");
  }
}

TEST_F(KeyboardTest, EscapeIsTheCloseBoxWhichTheFormMayRefuse) {
  form->refuseClose = true;
  for (zc::Control* c : std::vector<zc::Control*>{&*form->Title, &*form->Abstract, &*form->Go1}) {
    W(*c)->setFocus();
    QTest::keyClick(W(*c), Qt::Key_Escape);
    QTest::qWait(20);
  }
  EXPECT_EQ(form->closeRequests, 3);
  EXPECT_TRUE(form->IsLoaded());
  form->refuseClose = false;
  QTest::keyClick(W(*form->Title), Qt::Key_Escape);
  QTest::qWait(20);
  EXPECT_EQ(form->closeRequests, 4);
  EXPECT_FALSE(form->IsLoaded());
}

}  // namespace
