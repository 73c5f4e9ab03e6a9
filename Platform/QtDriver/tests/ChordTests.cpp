// Every key and common chord on every kind of control, empty, with one row and with many: no key
// lets an error out of the windows' code (none reaches the forms' error path, the process goes on),
// no key reads a row, node or item that is not there, and the window goes on working. Keys come as
// from the keyboard, through the window system's path (shortcuts first, then the focused widget).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <memory>
#include <string>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Controls/ProgressBar.h"
#include "Controls/ListView.h"
#include "Controls/RichTextBox.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Controls/UpDown.h"
#include "Forms/Form.h"
#include "QtDriver.h"

namespace {
namespace zc = zcontrols;
using zcom::Variant;
using zforms::Ctl;

// One control of every kind that has a widget, filled with `rows` rows (items, nodes, texts).
class EveryControl : public zforms::Form {
 public:
  explicit EveryControl(int rows) : Form(u"frmEveryControl") {
    Files.Design().SetView(zc::lvwReport);
    Files.Design().ColumnHeaders().Add(-1, u"", u"Name");
    Files.Design().ColumnHeaders().Add(-1, u"", u"Size");
    Names.Design().SetView(zc::lvwList);
    zc::TreeView& tree = Folders.Design().Tree();
    for (int i = 1; i <= rows; ++i) {
      const std::u16string text = u"row " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
      Files.Design().ListItems().Add(-1, u"", text).SetSubItems(1, u"1 KB");
      Names.Design().ListItems().Add(-1, u"", text);
      zc::Node& node = tree.Nodes().Add(Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant(text));
      tree.Nodes().Add(Variant(std::int32_t{node.Index()}), Variant(std::int32_t{zc::tvwChild}), Variant::Missing(),
                       Variant(text + u" inside"));
      Pick.Design().AddItem(text);
      Edit.Design().AddItem(text);
      Line.Design().SetText(Line.Design().Text() + text);
      Lines.Design().SetText(Lines.Design().Text() + text + u"\r\n");
      Log.Design().SetText(Log.Design().Text() + text + u"\r\n");
      Tabs.Design().AddTab(u"", text);
      Bar.Design().Buttons().Add(-1, u"", text);
    }
    Pick.Design().SetStyle(zc::vbComboDropdownList);
    Lines.Design().SetMultiLine(true);
    Spin.Design().SetRange(0, rows);
    Spin.Design().SetBuddy(&SpinValue.Design());
    Go.Design().SetCaption(u"&Go");
    Keep.Design().SetCaption(u"&Keep");
    One.Design().SetCaption(u"&One");
    Caption.Design().SetCaption(u"&Name:");
    Box.Design().SetCaption(u"Box");
    auto& layout = Layout();
    layout.SetClientSize(9000, 6000);
    layout.Place(Files.Design(), 120, 120, 2800, 2400);
    layout.Place(Names.Design(), 3000, 120, 2800, 2400);
    layout.Place(Folders.Design(), 5880, 120, 2800, 2400);
    layout.Place(Caption.Design(), 120, 2640, 1000, 315);
    layout.Place(Line.Design(), 1200, 2640, 1700, 315);
    layout.Place(Lines.Design(), 3000, 2640, 2800, 900);
    layout.Place(Log.Design(), 5880, 2640, 2800, 900);
    layout.Place(Pick.Design(), 120, 3100, 2800, 315);
    layout.Place(Edit.Design(), 120, 3600, 2800, 315);
    layout.Place(SpinValue.Design(), 3000, 3640, 800, 315);
    layout.Place(Spin.Design(), 3800, 3640, 240, 315);
    layout.Place(Go.Design(), 4200, 3640, 900, 360);
    layout.Place(Keep.Design(), 5880, 3640, 1400, 315);
    layout.Place(One.Design(), 7300, 3640, 1400, 315);
    layout.Place(Tabs.Design(), 120, 4100, 4400, 800);
    layout.Place(Bar.Design(), 4600, 4100, 4000, 420);
    layout.Place(Box.Design(), 4600, 4600, 2000, 600);
    layout.Place(Progress.Design(), 120, 5300, 8500, 240);
  }

  Ctl<zc::ListView> Files{this, u"Files"};
  Ctl<zc::ListView> Names{this, u"Names"};
  Ctl<zc::TreeViewControl> Folders{this, u"Folders"};
  Ctl<zc::Label> Caption{this, u"Caption"};
  Ctl<zc::TextBox> Line{this, u"Line"};
  Ctl<zc::TextBox> Lines{this, u"Lines"};
  Ctl<zc::RichTextBox> Log{this, u"Log"};
  Ctl<zc::ComboBox> Pick{this, u"Pick"};
  Ctl<zc::ComboBox> Edit{this, u"Edit"};
  Ctl<zc::TextBox> SpinValue{this, u"SpinValue"};
  Ctl<zc::UpDown> Spin{this, u"Spin"};
  Ctl<zc::CommandButton> Go{this, u"Go"};
  Ctl<zc::CheckBox> Keep{this, u"Keep"};
  Ctl<zc::OptionButton> One{this, u"One"};
  Ctl<zc::TabStrip> Tabs{this, u"Tabs"};
  Ctl<zc::Toolbar> Bar{this, u"Bar"};
  Ctl<zc::Frame> Box{this, u"Box"};
  Ctl<zc::ProgressBar> Progress{this, u"Progress"};

 protected:
  // Escape is the close box: the window stays for the next key.
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t mode) override {
    if (mode == zforms::vbFormControlMenu) Cancel = 1;
  }
};

struct Chord {
  Qt::Key key;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  const char* text = nullptr;  // what the key types, when not what Qt gives it
};

// The keys and chords a person uses on a control, with and without Shift and Ctrl.
std::vector<Chord> EveryChord() {
  std::vector<Chord> chords = {
      {Qt::Key_C, Qt::ControlModifier},
      {Qt::Key_X, Qt::ControlModifier},
      {Qt::Key_V, Qt::ControlModifier},
      {Qt::Key_A, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier},
      {Qt::Key_Y, Qt::ControlModifier},
      {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
      {Qt::Key_Insert, Qt::ControlModifier},
      {Qt::Key_Insert, Qt::ShiftModifier},
      {Qt::Key_Delete, Qt::ShiftModifier},
      {Qt::Key_Delete},
      {Qt::Key_Backspace},
      {Qt::Key_F2},
      {Qt::Key_F4},
      {Qt::Key_Menu},
      {Qt::Key_F10, Qt::ShiftModifier},
      {Qt::Key_Space},
      {Qt::Key_Space, Qt::ControlModifier},
      {Qt::Key_Space, Qt::ShiftModifier},
      {Qt::Key_Return},
      {Qt::Key_Escape},
      {Qt::Key_Down, Qt::AltModifier},
      // AltGr: the character it types, with the modifier some keyboards report for it.
      {Qt::Key_At, Qt::NoModifier, "@"},
      {Qt::Key_E, Qt::GroupSwitchModifier, "\xE2\x82\xAC"},
      {Qt::Key_Q, Qt::GroupSwitchModifier, "@"},
  };
  for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down,
                      Qt::Key_Left, Qt::Key_Right})
    for (Qt::KeyboardModifiers m :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)})
      chords.push_back({key, m});
  for (char letter : {'a', 'c', 'r', 'z'}) {
    const auto key = static_cast<Qt::Key>(Qt::Key_A + (letter - 'a'));
    chords.push_back({key});
    for (Qt::KeyboardModifiers m : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier),
                                    Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier),
                                    Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)})
      chords.push_back({key, m});
  }
  return chords;
}

std::string NameOf(const Chord& c) {
  return QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString() + (c.text ? " (typed)" : "");
}

class ChordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousSink_ = zc::SetEventErrorSink([this](std::int32_t number, const std::string& text) {
      errors_.push_back(std::to_string(number) + " " + text);
    });
  }
  void TearDown() override { zc::SetEventErrorSink(previousSink_); }

  // Types the chord into the window as from the keyboard; a menu or list it opens is closed.
  static void Type(QWidget& window, const Chord& c) {
    if (c.text)
      QTest::sendKeyEvent(QTest::Click, window.windowHandle(), c.key, QString::fromUtf8(c.text), c.modifiers);
    else
      QTest::keyClick(window.windowHandle(), c.key, c.modifiers);
    QApplication::processEvents();
    while (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
      QApplication::processEvents();
    }
  }

  zqt::QtDriver driver;
  std::vector<std::string> errors_;

 private:
  zc::EventErrorSink previousSink_;
};

TEST_F(ChordTest, NoKeyOnAnyControlLetsAnErrorOutOrReadsARowThatIsNotThere) {
  const std::vector<Chord> chords = EveryChord();
  for (int rows : {0, 1, 12}) {
    auto form = std::make_shared<EveryControl>(rows);
    form->RaiseInitialize();
    form->Show();
    driver.Flush();
    QWidget* window = driver.WindowOf(*form);
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Each focusable widget of the window in turn, and the window with no control focused.
    std::vector<QWidget*> targets{window};
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->focusPolicy() != Qt::NoFocus && w->isVisibleTo(window) && w->isEnabled() && !w->focusProxy())
        targets.push_back(w);
    ASSERT_GT(targets.size(), 12u);
    for (QWidget* target : targets) {
      const std::string what = std::to_string(rows) + " rows, focus on " + target->metaObject()->className() + " " +
                               target->objectName().toStdString() + " in " +
                               (target->parentWidget() ? target->parentWidget()->objectName().toStdString() : "");
      for (const Chord& chord : chords) {
        SCOPED_TRACE(what + ", " + NameOf(chord));
        if (!form->IsLoaded()) break;
        target->setFocus(Qt::OtherFocusReason);
        Type(*window, chord);
        driver.Flush();
        ASSERT_EQ(errors_, std::vector<std::string>{});
      }
      ASSERT_TRUE(form->IsLoaded()) << what;
      ASSERT_TRUE(window->isVisible()) << what;
    }
    // Nothing was made up: an empty control is still empty.
    EXPECT_EQ(form->Files->ListItems().Count(), rows);
    EXPECT_EQ(form->Names->ListItems().Count(), rows);
    EXPECT_EQ(form->Folders->Tree().Nodes().Count(), 2 * rows);
    EXPECT_EQ(form->Pick->ListCount(), rows);
    EXPECT_EQ(form->Edit->ListCount(), rows);
    if (rows == 0) {
      EXPECT_EQ(form->Files->SelectedItem(), nullptr);
      EXPECT_EQ(form->Folders->Tree().SelectedItem(), nullptr);
      EXPECT_EQ(form->Pick->ListIndex(), -1);
    }
    // Still working: a click on the button is the button's click.
    bool clicked = false;
    form->Go->Click = [&] { clicked = true; };
    QTest::mouseClick(driver.WidgetOf(&*form->Go), Qt::LeftButton);
    EXPECT_TRUE(clicked) << rows << " rows";
    form->Unload();
    driver.Flush();
  }
}

}  // namespace
