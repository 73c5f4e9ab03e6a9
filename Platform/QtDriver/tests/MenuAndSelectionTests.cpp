// What code sets on a menu item shows in the menu bar at once, and a list that allows several
// rows takes Shift+click ranges and Ctrl+A from real input, through the list's own gestures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <string>
#include <vector>

#include "Controls/ListView.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;

class MenusAndList : public zforms::Form {
 public:
  MenusAndList() : Form(u"frmMenusAndList") {
    mnuFile.Design().SetCaption(u"&File");
    mnuFile.Design().Hold(mnuConnect.Design());
    mnuFile.Design().Hold(mnuView.Design());
    mnuView.Design().Hold(mnuDetails.Design());
    mnuConnect.Design().SetCaption(u"&Connect");
    mnuView.Design().SetCaption(u"&View");
    mnuDetails.Design().SetCaption(u"&Details");
    mnuRemote.Design().SetCaption(u"&Remote System");
    mnuRemote.Design().Hold(mnuNewDir.Design());
    mnuRemote.Design().Hold(mnuDelete.Design());
    mnuNewDir.Design().SetCaption(u"New &Directory...");
    mnuNewDir.Design().SetEnabled(false);
    mnuDelete.Design().SetCaption(u"&Delete");
    using zforms::Show;
    Layout().SetClientSize(4800, 3600);
    Layout().Arrange(zforms::TopToBottom({Show(Files.Design(), 1), Show(Single.Design(), 1)}));
    auto& files = Files.Design();
    files.SetView(zc::lvwReport);
    files.SetMultiSelect(true);
    files.ColumnHeaders().Add(-1, u"", u"Name", 2880);
    files.SetSorted(true);
    files.MouseDown = [this](std::int16_t, std::int16_t, float, float) { events.push_back(u"MouseDown"); };
    files.ItemClick = [this](zc::ListItem& i) { events.push_back(u"ItemClick " + i.Text()); };
    files.Click = [this] { events.push_back(u"Click"); };
    Single.Design().SetView(zc::lvwReport);
    Single.Design().ColumnHeaders().Add(-1, u"", u"Name", 2880);
  }

  Ctl<zc::ListView> Files{this, u"Files"};
  Ctl<zc::ListView> Single{this, u"Single"};
  Ctl<zc::Menu> mnuFile{this, u"mnuFile"};
  Ctl<zc::Menu> mnuConnect{this, u"mnuConnect"};
  Ctl<zc::Menu> mnuView{this, u"mnuView"};
  Ctl<zc::Menu> mnuDetails{this, u"mnuDetails"};
  Ctl<zc::Menu> mnuRemote{this, u"mnuRemote"};
  Ctl<zc::Menu> mnuNewDir{this, u"mnuNewDir"};
  Ctl<zc::Menu> mnuDelete{this, u"mnuDelete"};
  std::vector<std::u16string> events;

 protected:
  void Form_Load() override {
    SetCaption(u"Menus and a list");
    // Added out of order: the list shows them sorted.
    for (auto t : {u"d.txt", u"b.txt", u"e.txt", u"a.txt", u"c.txt"}) Files->ListItems().Add(-1, u"", t);
    for (auto t : {u"x", u"y", u"z"}) Single->ListItems().Add(-1, u"", t);
  }
};

class MenuAndSelectionTest : public zqt::testing::ShownFormTest<MenusAndList> {
 protected:
  // The menu-bar entry showing `text`, searched through every menu and submenu.
  QAction* MenuAction(const QString& text) {
    std::function<QAction*(const QList<QAction*>&)> find = [&](const QList<QAction*>& actions) -> QAction* {
      for (QAction* a : actions) {
        if (a->text() == text) return a;
        if (a->menu())
          if (QAction* inner = find(a->menu()->actions())) return inner;
      }
      return nullptr;
    };
    auto* bar = window->findChild<QMenuBar*>();
    return bar ? find(bar->actions()) : nullptr;
  }

  // Clicks displayed row `row` (0-based) of the list's widget with the modifiers held.
  void ClickRow(int row, Qt::KeyboardModifiers mods = {}) {
    auto* view = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->Files));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, mods, view->visualRect(view->model()->index(row, 0)).center());
  }

  std::u16string Selected(zc::ListView& list) {
    std::u16string s;
    for (int i = 1; i <= list.ListItems().Count(); ++i)
      if (list.ListItems()(i).Selected()) s += list.ListItems()(i).Text().substr(0, 1);
    return s;
  }
};

TEST_F(MenuAndSelectionTest, MenuItemsShowWhatTheCodeSetsAtOnce) {
  struct Case {
    const char* what;
    std::function<void(MenusAndList&)> set;
    const char* text;  // the entry looked up afterwards
    std::function<bool(QAction*)> shows;
  };
  const std::vector<Case> cases = {
      {"an item disabled", [](MenusAndList& f) { f.mnuConnect->SetEnabled(false); }, "&Connect",
       [](QAction* a) { return a && !a->isEnabled(); }},
      {"a disabled item enabled", [](MenusAndList& f) { f.mnuNewDir->SetEnabled(true); }, "New &Directory...",
       [](QAction* a) { return a && a->isEnabled(); }},
      {"an item checked", [](MenusAndList& f) { f.mnuDelete->SetChecked(true); }, "&Delete",
       [](QAction* a) { return a && a->isCheckable() && a->isChecked(); }},
      {"an item in a submenu disabled", [](MenusAndList& f) { f.mnuDetails->SetEnabled(false); }, "&Details",
       [](QAction* a) { return a && !a->isEnabled(); }},
      {"an item renamed", [](MenusAndList& f) { f.mnuConnect->SetCaption(u"&Disconnect"); }, "&Disconnect",
       [](QAction* a) { return a != nullptr; }},
      {"an item hidden", [](MenusAndList& f) { f.mnuDelete->SetVisible(false); }, "&Delete",
       [](QAction* a) { return a == nullptr; }},
  };
  for (const Case& c : cases) {
    c.set(*form);
    driver.Flush();
    EXPECT_TRUE(c.shows(MenuAction(QString::fromUtf8(c.text)))) << c.what;
  }
  // The item the code enabled runs its Click from the menu bar.
  int clicks = 0;
  form->mnuNewDir->Click = [&] { ++clicks; };
  MenuAction(QStringLiteral("New &Directory..."))->trigger();
  EXPECT_EQ(clicks, 1);
}

// Escape out of a menu opened with its access key leaves the menu bar with the keyboard: its title
// stays marked as chosen until a second Escape gives the keyboard back to the window. (The style
// marks a title only while its menu is open: the bar took Tab and the arrows with nothing shown.)
TEST_F(MenuAndSelectionTest, AMenuBarWithTheKeyboardShowsItsTitle) {
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* file = bar->actions().front();
  // How many pixels of the highlight colour the File title shows.
  auto marked = [&] {
    const QImage shown = bar->grab(bar->actionGeometry(file)).toImage();
    const QColor highlight = bar->palette().color(QPalette::Active, QPalette::Highlight);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) count += shown.pixelColor(x, y) == highlight;
    return count;
  };
  auto* list = driver.WidgetOf(&*form->Files);
  list->setFocus();
  ASSERT_EQ(marked(), 0);
  QTest::keyClick(list, Qt::Key_F, Qt::AltModifier);
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(menu, nullptr) << "Alt+F opens the File menu";
  const int open = marked();
  EXPECT_GT(open, 0);
  QTest::keyClick(menu, Qt::Key_Escape);
  ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_TRUE(bar->hasFocus()) << "the bar keeps the keyboard";
  EXPECT_GT(marked(), open / 2) << "and shows where it is";
  QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_TRUE(list->hasFocus());
  EXPECT_EQ(marked(), 0);
}

TEST_F(MenuAndSelectionTest, ShiftClickSelectsARangeAndCtrlASelectsAll) {
  // Rows as shown: a b c d e.
  struct Step {
    const char* what;
    int row;  // -1: Ctrl+A
    Qt::KeyboardModifiers mods;
    std::u16string selected;
    std::vector<std::u16string> events;
  };
  const std::vector<Step> steps = {
      {"a click sets the anchor", 1, {}, u"b", {u"MouseDown", u"ItemClick b.txt", u"Click"}},
      {"Shift+click down to d", 3, Qt::ShiftModifier, u"bcd", {u"MouseDown", u"ItemClick d.txt", u"Click"}},
      {"Shift+click up from the same anchor",
       0,
       Qt::ShiftModifier,
       u"ab",
       {u"MouseDown", u"ItemClick a.txt", u"Click"}},
      {"Ctrl+click adds e and moves the anchor",
       4,
       Qt::ControlModifier,
       u"abe",
       {u"MouseDown", u"ItemClick e.txt", u"Click"}},
      {"Ctrl+Shift+click keeps the others",
       2,
       Qt::ControlModifier | Qt::ShiftModifier,
       u"abcde",
       {u"MouseDown", u"ItemClick c.txt", u"Click"}},
      {"a plain click starts again", 3, {}, u"d", {u"MouseDown", u"ItemClick d.txt", u"Click"}},
      {"Ctrl+A selects every row", -1, {}, u"abcde", {u"ItemClick d.txt", u"Click"}},
  };
  auto* view = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->Files));
  ASSERT_NE(view, nullptr);
  for (const Step& s : steps) {
    form->events.clear();
    if (s.row < 0)
      QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    else
      ClickRow(s.row, s.mods);
    EXPECT_EQ(Selected(*form->Files), s.selected) << s.what;
    EXPECT_EQ(form->events, s.events) << s.what;
    EXPECT_EQ(view->selectionModel()->selectedRows().size(), static_cast<int>(s.selected.size())) << s.what;
  }
  EXPECT_EQ(form->Files->SelectedItem()->Text(), u"d.txt") << "the focused row stays";

  // A list that allows one row: Shift+click selects only the row, Ctrl+A does nothing.
  auto* single = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->Single));
  QTest::mouseClick(single->viewport(), Qt::LeftButton, {}, single->visualRect(single->model()->index(0, 0)).center());
  QTest::mouseClick(single->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    single->visualRect(single->model()->index(2, 0)).center());
  EXPECT_EQ(Selected(*form->Single), u"z");
  QTest::keyClick(single, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(*form->Single), u"z");
}

}  // namespace

namespace {

// The faces the forms name have a face of the same widths here, and the menus and the platform's
// message box speak in the form's face and size.
TEST_F(MenuAndSelectionTest, WindowsFacesAreSubstitutedAndMenusAndMessageBoxesTakeTheFormsFace) {
  for (const auto& [face, instead] : std::vector<std::pair<QString, QString>>{{"Tahoma", "Liberation Sans"},
                                                                              {"MS Sans Serif", "Liberation Sans"},
                                                                              {"Arial", "Liberation Sans"},
                                                                              {"Verdana", "DejaVu Sans"},
                                                                              {"Times New Roman", "Liberation Serif"},
                                                                              {"Courier New", "Liberation Mono"}})
    EXPECT_EQ(QFontInfo(QFont(face)).family(), instead) << face.toStdString();

  form->SetFontName(u"Tahoma");
  driver.Flush();
  EXPECT_EQ(QFontInfo(window->font()).family(), "Liberation Sans");
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  int menus = 0;
  for (QAction* a : bar->actions()) {
    if (!a->menu()) continue;
    ++menus;
    EXPECT_EQ(a->menu()->font().family(), "Tahoma") << a->text().toStdString();
    EXPECT_EQ(a->menu()->font().pointSize(), window->font().pointSize());
  }
  EXPECT_EQ(menus, 2);

  QFont shown;
  QTimer::singleShot(50, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->font();
      box->button(QMessageBox::Ok)->click();
    }
  });
  zforms::MsgBox(u"Hello", zforms::vbOKOnly, u"Title");
  EXPECT_EQ(shown.family(), "Tahoma");
  EXPECT_EQ(shown.pointSize(), window->font().pointSize());
}

}  // namespace

namespace {

// A message box or an input box with a short text is still as wide as its title, in the system's
// title face in bold, with the frame's icon and three buttons beside it (a line's height each, and
// as much again of margins): the window frame cut it ("Zelmar Ve...ine Wizard", "Zelma... nager").
TEST_F(MenuAndSelectionTest, AMessageBoxOrInputBoxIsAsWideAsItsTitle) {
  const QString title = QStringLiteral("Zelmar Vesk.Robot Engine Wizard");
  const std::pair<const char*, std::function<void()>> dialogs[] = {
      {"message box", [&] { zforms::MsgBox(u"Done.", zforms::vbOKOnly, title.toStdU16String()); }},
      {"input box", [&] { zforms::InputBox(u"Name:", title.toStdU16String()); }},
  };
  for (const auto& [what, show] : dialogs) {
    SCOPED_TRACE(what);
    int width = 0, needed = 0;
    QTimer::singleShot(50, [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        QFont bold = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        needed = metrics.horizontalAdvance(title) + 4 * metrics.height();
        width = box->width();
        QTest::keyClick(box, Qt::Key_Escape);
      }
    });
    show();
    EXPECT_GT(needed, 0);
    EXPECT_GE(width, needed);
  }
}

}  // namespace
