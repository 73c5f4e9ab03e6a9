// The driver against a form that holds every kind of control: what code sets shows on the
// widgets, and real mouse and key input runs the controls' gestures in the platform's order.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabBar>
#include <QFontInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Controls/ListView.h"
#include "Controls/ProgressBar.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Controls/UpDown.h"
#include "Forms/Form.h"
#include "RealUser.h"
#include "ShownForm.h"
#include "WindowCheck.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;
using zqt::testing::RealUser;

class AllKinds : public zforms::Form {
 public:
  AllKinds() : Form(u"frmAll") {
    tree = zc::TreeView::Create();
    images = zc::ImageList::Create();
    images->Add(u"Closed");
    images->Add(u"Open");
    tree->SetImageList(images.Get());
    Frame1.Design().Hold(Check1.Design());
    Frame1.Design().Hold(Option1.Design());
    Frame1.Design().Hold(Option2.Design());
    mnuFile.Design().SetCaption(u"&File");
    mnuFile.Design().Hold(mnuOpen.Design());
    mnuOpen.Design().SetCaption(u"&Open");
    Spin.Design().SetBuddy(&Count.Design());
    Spin.Design().SetRange(0, 5);
    using zforms::Show;
    Layout().SetClientSize(7200, 7200);
    Layout().Arrange(zforms::TopToBottom({
        Show(Bar.Design()),
        zforms::LeftToRight(
            {Show(Label1.Design()), Show(Text1.Design(), 1), Show(Count.Design()), Show(Spin.Design())}),
        zforms::On(Frame1.Design(),
                   zforms::LeftToRight({Show(Check1.Design()), Show(Option1.Design()), Show(Option2.Design())})),
        Show(Combo1.Design()),
        zforms::On(Tabs.Design(), zforms::LeftToRight({Show(*tree, 1), Show(List1.Design(), 1)}), 1),
        Show(Progress.Design()),
        zforms::LeftToRight({zforms::Space(), Show(Ok.Design())}),
        Show(Status.Design()),
    }));
    Ok.Design().Click = [this] { ++clicks; };
    Text1.Design().KeyPress = [this](std::int16_t& k) {
      keys.push_back(static_cast<char16_t>(k));
      if (k == u'#') k = 0;
    };
    Text1.Design().Change = [this] { ++changes; };
    List1.Design().ItemClick = [this](zc::ListItem& i) { events.push_back(u"ItemClick " + i.Text()); };
    List1.Design().Click = [this] { events.push_back(u"Click"); };
    List1.Design().ColumnClick = [this](zc::ColumnHeader& c) { events.push_back(u"ColumnClick " + c.Text()); };
    tree->OnMouseDown([this](std::int16_t b, std::int16_t, float, float) {
      events.push_back(u"MouseDown " + std::u16string(1, u'0' + b));
    });
    tree->OnNodeClick([this](zc::Node& n) { events.push_back(u"NodeClick " + n.Text()); });
    tree->OnClick([this] { events.push_back(u"TreeClick"); });
    Bar.Design().ButtonClick = [this](zc::ToolbarButton& b) { events.push_back(u"Button " + b.Key()); };
    Tabs.Design().Click = [this] { events.push_back(u"Tab " + Tabs.Design().SelectedItem()->Caption()); };
    mnuOpen.Design().Click = [this] { events.push_back(u"Menu Open"); };
  }

  Ctl<zc::Toolbar> Bar{this, u"Bar"};
  Ctl<zc::Label> Label1{this, u"Label1"};
  Ctl<zc::TextBox> Text1{this, u"Text1"};
  Ctl<zc::TextBox> Count{this, u"Count"};
  Ctl<zc::UpDown> Spin{this, u"Spin"};
  Ctl<zc::Frame> Frame1{this, u"Frame1"};
  Ctl<zc::CheckBox> Check1{this, u"Check1"};
  Ctl<zc::OptionButton> Option1{this, u"Option1"};
  Ctl<zc::OptionButton> Option2{this, u"Option2"};
  Ctl<zc::ComboBox> Combo1{this, u"Combo1"};
  Ctl<zc::TabStrip> Tabs{this, u"Tabs"};
  Ctl<zc::ListView> List1{this, u"List1"};
  Ctl<zc::ProgressBar> Progress{this, u"Progress"};
  Ctl<zc::CommandButton> Ok{this, u"Ok"};
  Ctl<zc::StatusBar> Status{this, u"Status"};
  Ctl<zc::Menu> mnuFile{this, u"mnuFile"};
  Ctl<zc::Menu> mnuOpen{this, u"mnuOpen"};
  zcom::ComPtr<zc::TreeView> tree;
  zcom::ComPtr<zc::ImageList> images;

  int clicks = 0, changes = 0, closeRequests = 0;
  bool refuseClose = false;
  std::u16string keys;
  std::vector<std::u16string> events;

 protected:
  void Form_Load() override {
    SetCaption(u"Every kind");
    Label1->SetCaption(u"&Name:");
    Ok->SetCaption(u"&OK");
    Frame1->SetCaption(u"Choices");
    Check1->SetCaption(u"Check");
    Option1->SetCaption(u"One");
    Option2->SetCaption(u"Two");
    Combo1->SetStyle(zc::vbComboDropdownList);
    for (auto t : {u"red", u"green", u"blue"}) Combo1->AddItem(t);
    Tabs->AddTab(u"a", u"First");
    Tabs->AddTab(u"b", u"Second");
    List1->SetView(zc::lvwReport);
    List1->ColumnHeaders().Add(-1, u"", u"Name", 1440);
    List1->ColumnHeaders().Add(-1, u"", u"Size", 720, zc::lvwColumnRight);
    Bar->Buttons().Add(-1, u"Connect", u"", zc::tbrDefault);
    Bar->Buttons().Add(-1, u"", u"", zc::tbrSeparator);
    Bar->Buttons().Add(-1, u"Exit", u"", zc::tbrDefault);
    Status->AddPanel(u"", u"Ready");
    auto& n = tree->Nodes();
    zc::Node& root = n.Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"Root"),
                           zcom::Variant(u"root"), zcom::Variant(u"Closed"));
    n.Add(zcom::Variant(u"Root"), zcom::Variant(std::int32_t{zc::tvwChild}), zcom::Variant(u"A"),
          zcom::Variant(u"alpha"));
    n.Add(zcom::Variant(u"Root"), zcom::Variant(std::int32_t{zc::tvwChild}), zcom::Variant(u"B"),
          zcom::Variant(u"beta"));
    root.SetExpandedImage(zcom::Variant(u"Open"));
  }
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t mode) override {
    if (mode == zforms::vbFormControlMenu) ++closeRequests;
    if (refuseClose) Cancel = 1;
  }
};

class QtDriverTest : public zqt::testing::ShownFormTest<AllKinds> {
 protected:
  void TearDown() override {
    form->refuseClose = false;
    ShownFormTest::TearDown();
  }
  template <class W, class C>
  W* Widget(const C* c) {
    return qobject_cast<W*>(driver.WidgetOf(c));
  }
};

TEST_F(QtDriverTest, EveryControlHasItsWidgetLaidOutInsideTheWindow) {
  auto problems = zqt::testing::CheckWindow(driver, *form);
  for (auto& p : problems) ADD_FAILURE() << p;
  EXPECT_EQ(window->windowTitle(), "Every kind");
}

TEST_F(QtDriverTest, WhatCodeSetsShowsOnTheWidgets) {
  form->Ok->SetCaption(u"&Go");
  form->Ok->SetEnabled(false);
  form->Text1->SetText(u"hello");
  form->Check1->SetValue(zc::vbGrayed);
  form->Option2->SetValue(true);
  form->Combo1->SetListIndex(2);
  form->Progress->SetValue(50);
  form->Status->Panels(1).SetText(u"Busy");
  form->List1->ListItems().Add(-1, u"", u"one.txt").SetSubItems(1, u"12");
  form->List1->ListItems()(1).SetSelected(true);
  form->Frame1->SetToolTipText(u"tip");
  form->tree->Nodes().Item(u"Root").SetExpanded(true);
  form->Bar->Buttons()(1).SetEnabled(false);
  // The progress bar shows at once; the rest when events next run.
  EXPECT_EQ(Widget<QProgressBar>(&*form->Progress)->value(), 5000);
  driver.Flush();
  EXPECT_EQ(Widget<QPushButton>(&*form->Ok)->text(), "&Go");
  EXPECT_FALSE(Widget<QPushButton>(&*form->Ok)->isEnabled());
  EXPECT_EQ(Widget<QLineEdit>(&*form->Text1)->text(), "hello");
  EXPECT_EQ(Widget<QCheckBox>(&*form->Check1)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(Widget<QRadioButton>(&*form->Option2)->isChecked());
  EXPECT_FALSE(Widget<QRadioButton>(&*form->Option1)->isChecked());
  EXPECT_EQ(Widget<QComboBox>(&*form->Combo1)->currentText(), "blue");
  EXPECT_EQ(Widget<QGroupBox>(&*form->Frame1)->toolTip(), "tip");
  auto* list = Widget<QTreeView>(&*form->List1);
  ASSERT_EQ(list->model()->rowCount(), 1);
  EXPECT_EQ(list->model()->index(0, 1).data().toString(), "12");
  EXPECT_TRUE(list->selectionModel()->isRowSelected(0, {}));
  auto* tree = Widget<QTreeView>(form->tree.Get());
  EXPECT_TRUE(tree->isExpanded(tree->model()->index(0, 0)));
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 2);
  auto* bar = Widget<QToolBar>(&*form->Bar);
  EXPECT_FALSE(bar->actions().front()->isEnabled());
  EXPECT_EQ(Widget<QStatusBar>(&*form->Status)->findChild<QLabel*>()->text(), "Busy");
  // A password field shows each character as the control's password character, not the style's.
  form->Text1->SetPasswordChar(u"*");
  driver.Flush();
  EXPECT_EQ(Widget<QLineEdit>(&*form->Text1)->displayText(), "*****");
  EXPECT_EQ(Widget<QLineEdit>(&*form->Text1)->text(), "hello");
  form->List1->ListItems().Clear();
  form->tree->Nodes().Clear();
  driver.Flush();
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_EQ(tree->model()->rowCount(), 0);
}

TEST_F(QtDriverTest, AFormWithoutAFontNameShowsTheDefaultFace) {
  // Whatever faces the machine has, an empty name is the same face as the platform's default one.
  form->SetFontName(u"MS Sans Serif");
  driver.Flush();
  const QString standard = QFontInfo(window->font()).family();
  form->SetFontName(u"");
  driver.Flush();
  EXPECT_EQ(QFontInfo(window->font()).family(), standard);
}

TEST_F(QtDriverTest, TypingGoesThroughKeyPressAndChange) {
  auto* edit = Widget<QLineEdit>(&*form->Text1);
  RealUser::Type(edit, "ab#c");
  EXPECT_EQ(form->Text1->Text(), u"abc");  // '#' refused by KeyPress
  EXPECT_EQ(form->keys, u"ab#c");
  EXPECT_EQ(form->changes, 3);
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(form->Text1->Text(), u"ab");
  EXPECT_EQ(edit->text(), "ab");
  form->Text1->SetLocked(true);
  driver.Flush();
  RealUser::Type(edit, "x");
  EXPECT_EQ(form->Text1->Text(), u"ab");
}

// A multi-line box: the widget holds one character per line end, the control CR LF; the caret
// stays where the person put it, so each key lands there.
class Notes : public zforms::Form {
 public:
  Notes() : Form(u"frmNotes") {
    Text1.Design().SetMultiLine(true);
    Layout().SetClientSize(3600, 2400);
    Layout().Place(Text1.Design(), 120, 120, 3360, 2160);
  }
  Ctl<zc::TextBox> Text1{this, u"Text1"};
};
class MultiLineTest : public zqt::testing::ShownFormTest<Notes> {};

TEST_F(MultiLineTest, TypedLinesStayInOrderAndTheCaretKeepsItsPlace) {
  auto* edit = qobject_cast<QPlainTextEdit*>(driver.WidgetOf(&form->Text1.Design()));
  ASSERT_NE(edit, nullptr);
  RealUser::Type(edit, "line1");
  QTest::keyClick(edit, Qt::Key_Return);
  RealUser::Type(edit, "line2");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Return);
  RealUser::Type(edit, "end");
  EXPECT_EQ(form->Text1->Text(), u"line1\r\nline2\r\n\r\nend");
  EXPECT_EQ(edit->toPlainText().toStdString(), "line1\nline2\n\nend");
  // Set by code, with the caret after a line end: the widget's caret is there, and a key moving it
  // moves the control's.
  form->Text1->SetText(u"ab\r\ncd\rx");
  form->Text1->SetSelStart(4);  // before "c"
  driver.Flush();
  EXPECT_EQ(edit->textCursor().position(), 3);
  RealUser::Type(edit, "X");
  EXPECT_EQ(form->Text1->Text(), u"ab\r\nXcd\rx");
  QTest::keyClick(edit, Qt::Key_End);
  EXPECT_EQ(form->Text1->SelStart(), 7);  // end of the second line, before the lone CR
  RealUser::Type(edit, "Y");
  EXPECT_EQ(form->Text1->Text(), u"ab\r\nXcdY\rx");
  QTest::keyClick(edit, Qt::Key_Down);
  QTest::keyClick(edit, Qt::Key_End);
  RealUser::Type(edit, "Z");
  EXPECT_EQ(form->Text1->Text(), u"ab\r\nXcdY\rxZ");
}

TEST_F(QtDriverTest, ClicksRunTheGestures) {
  RealUser::Click(Widget<QPushButton>(&*form->Ok));
  EXPECT_EQ(form->clicks, 1);
  RealUser::Click(Widget<QCheckBox>(&*form->Check1));
  EXPECT_EQ(form->Check1->Value(), zc::vbChecked);
  EXPECT_TRUE(Widget<QCheckBox>(&*form->Check1)->isChecked());
  RealUser::Click(Widget<QRadioButton>(&*form->Option1));
  RealUser::Click(Widget<QRadioButton>(&*form->Option2));
  EXPECT_FALSE(form->Option1->Value());
  EXPECT_TRUE(form->Option2->Value());
  EXPECT_FALSE(Widget<QRadioButton>(&*form->Option1)->isChecked());
  form->Ok->SetEnabled(false);
  driver.Flush();
  RealUser::Click(Widget<QPushButton>(&*form->Ok));
  EXPECT_EQ(form->clicks, 1);
  // The up-down arrows step the buddy.
  RealUser::Click(driver.WidgetOf(&*form->Spin)->findChild<QToolButton*>("up"));
  RealUser::Click(driver.WidgetOf(&*form->Spin)->findChild<QToolButton*>("up"));
  EXPECT_EQ(form->Count->Text(), u"2");
  EXPECT_EQ(Widget<QLineEdit>(&*form->Count)->text(), "2");
  // Combo: the arrow key picks the next item.
  auto* combo = Widget<QComboBox>(&*form->Combo1);
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(form->Combo1->ListIndex(), 0);
}

TEST_F(QtDriverTest, ListTreeToolbarTabAndMenuInput) {
  form->List1->ListItems().Add(-1, u"", u"one.txt");
  form->List1->ListItems().Add(-1, u"", u"two.txt");
  form->tree->Nodes().Item(u"Root").SetExpanded(true);
  driver.Flush();
  auto* list = Widget<QTreeView>(&*form->List1);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
  EXPECT_EQ(form->List1->SelectedItem()->Text(), u"two.txt");
  QTest::mouseClick(list->header()->viewport(), Qt::LeftButton, {},
                    QPoint(list->header()->sectionViewportPosition(1) + 5, list->header()->height() / 2));
  auto* tree = Widget<QTreeView>(form->tree.Get());
  QModelIndex beta = tree->model()->index(1, 0, tree->model()->index(0, 0));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(beta).center());
  EXPECT_EQ(form->tree->SelectedItem()->Text(), u"beta");
  EXPECT_TRUE(tree->selectionModel()->isSelected(beta));
  auto* bar = Widget<QToolBar>(&*form->Bar);
  RealUser::Click(bar->widgetForAction(bar->actions().back()));
  auto* strip = driver.WidgetOf(&*form->Tabs)->findChild<QTabBar*>();
  QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
  window->findChild<QMenuBar*>()->actions().front()->menu()->actions().front()->trigger();
  std::vector<std::u16string> expected{u"ItemClick two.txt", u"Click",          u"ColumnClick Size",
                                       u"MouseDown 1",       u"NodeClick beta", u"TreeClick",
                                       u"Button Exit",       u"Tab Second",     u"Menu Open"};
  EXPECT_EQ(form->events, expected);
  // A double click on a node opens it.
  QModelIndex root = tree->model()->index(0, 0);
  form->tree->Nodes().Item(u"Root").SetExpanded(false);
  driver.Flush();
  QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(root).center());
  EXPECT_TRUE(form->tree->Nodes().Item(u"Root").Expanded());
}

TEST_F(QtDriverTest, ALongListFollowsSortingScrollingAndPagingKeys) {
  constexpr int kRows = 20000;
  zc::ListView& l = *form->List1;
  for (int i = kRows; i >= 1; --i) {
    std::string n = std::to_string(100000 + i);
    l.ListItems().Add(-1, u"", u"file" + std::u16string(n.begin(), n.end()));
  }
  l.ListItems()(1).SetSelected(true);  // "file120000"
  driver.Flush();
  auto* list = Widget<QTreeView>(&l);
  ASSERT_EQ(list->model()->rowCount(), kRows);
  auto selectedRow = [&] {
    auto rows = list->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().row() : -1;
  };
  auto shown = [&](int row) {
    return list->viewport()->rect().contains(list->visualRect(list->model()->index(row, 0)));
  };
  // Code sorts the list: the new order and the selection's new row show at once.
  l.SetSortKey(0);
  l.SetSorted(true);
  driver.Flush();
  EXPECT_EQ(list->model()->index(0, 0).data().toString(), "file100001");
  EXPECT_EQ(selectedRow(), kRows - 1);
  // The person scrolls half way down; the list then brings its third row into view.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  EXPECT_FALSE(shown(2));
  l.ListItems()(3).EnsureVisible();
  driver.Flush();
  EXPECT_TRUE(shown(2));
  // A click on the top row after scrolling reports a position inside the rows shown.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
  float y = -1;
  l.MouseDown = [&](std::int16_t, std::int16_t, float, float at) { y = at; };
  const int top = list->indexAt(QPoint(0, 0)).row();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(top, 0)).center());
  EXPECT_EQ(l.SelectedItem()->Index(), top + 1);
  EXPECT_GE(y, 0.0f);
  EXPECT_LT(y, 240.0f);
  // Paging keys move the list's selection; a key runs no click.
  form->events.clear();
  QTest::keyClick(list, Qt::Key_PageDown);
  const int paged = top + 1 + std::max(1, l.VisibleRows() - 1);
  EXPECT_EQ(l.SelectedItem()->Index(), paged);
  EXPECT_EQ(selectedRow(), paged - 1);
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(l.SelectedItem()->Index(), kRows);
  EXPECT_EQ(selectedRow(), kRows - 1);
  EXPECT_TRUE(shown(kRows - 1));
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(l.SelectedItem()->Index(), 1);
  EXPECT_TRUE(shown(0));
  EXPECT_TRUE(form->events.empty());
}

TEST_F(QtDriverTest, TheCloseBoxAsksTheFormWhichMayRefuse) {
  form->refuseClose = true;
  window->close();
  QTest::qWait(50);
  EXPECT_EQ(form->closeRequests, 1);
  EXPECT_TRUE(form->IsLoaded());
  form->refuseClose = false;
  window->close();
  QTest::qWait(50);
  EXPECT_EQ(form->closeRequests, 2);
  EXPECT_FALSE(form->IsLoaded());
}

// A small dialog shown modally from a button of another modal window.
class Inner : public zforms::Form {
 public:
  Inner() : Form(u"frmInner") {
    Done.Design().SetCaption(u"Done");
    Done.Design().Click = [this] { Hide(); };
    Layout().Arrange(zforms::Show(Done.Design()));
  }
  Ctl<zc::CommandButton> Done{this, u"Done"};
};

TEST_F(QtDriverTest, ModalShowsNestAndMessageBoxesAnswer) {
  form->Hide();
  auto inner = std::make_shared<Inner>();
  inner->RaiseInitialize();
  std::vector<std::string> order;
  std::int32_t answer = 0;
  form->Ok.Design().Click = [&] {
    order.push_back("outer click");
    inner->Show(zforms::vbModal);
    order.push_back("inner returned");
    answer = zforms::MsgBox(u"Sure?", zforms::vbYesNo, u"Question");
    form->Hide();
  };
  RealUser user;
  user.On("frmAll", [&](QWidget& w) { RealUser::Click(RealUser::Find(w, "Ok")); })
      .On("frmInner",
          [&](QWidget& w) {
            order.push_back("inner shown, loops " + std::to_string(driver.ModalLoops()));
            RealUser::Click(RealUser::Find(w, "Done"));
          })
      .On("MsgBox", [&](QWidget& w) { RealUser::Answer(w, "No"); });
  form->Show(zforms::vbModal);
  EXPECT_TRUE(user.Failures().empty()) << user.Failures().front();
  EXPECT_EQ(user.Pending(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"outer click", "inner shown, loops 2", "inner returned"}));
  EXPECT_EQ(answer, zforms::vbNo);
  EXPECT_EQ(driver.ModalLoops(), 0);
  inner->Unload();
}

// A dialog whose activation lets events run (to paint itself before a long first step).
class Busy : public Inner {
 protected:
  void Form_Activate() override { zforms::DoEvents(); }
};

// Counts the times a window was hidden.
class HideCounter : public QObject {
 public:
  int hides = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// A modal show is modal from the first: events that the window's activation lets run do not show
// it modeless first, to be hidden and shown again for its loop (a window system without a window
// manager then left no window active, and the focus of the window went unseen).
TEST(QtDriverModal, AWindowWhoseActivationRunsEventsIsShownOnceModal) {
  zqt::QtDriver driver;
  auto busy = std::make_shared<Busy>();
  busy->RaiseInitialize();
  busy->Load();
  QWidget* window = driver.WindowOf(*busy);
  ASSERT_NE(window, nullptr);
  HideCounter counter;
  window->installEventFilter(&counter);
  int hidesInLoop = -1;
  Qt::WindowModality modality = Qt::NonModal;
  RealUser user;
  user.On("frmInner", [&](QWidget& w) {
    hidesInLoop = counter.hides;
    modality = w.windowModality();
    RealUser::Click(RealUser::Find(w, "Done"));
  });
  busy->Show(zforms::vbModal);
  EXPECT_TRUE(user.Failures().empty()) << user.Failures().front();
  EXPECT_EQ(hidesInLoop, 0);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  busy->Unload();
}

// A dialog that hides itself to end its modal show, and that the show's caller shows again before
// any event runs (a hide-on-close dialog shown again to run the work it was asked for), never
// leaves the screen, so it keeps the keyboard; its form is hidden meanwhile all the same. Hidden
// for good, it goes once events run, and before a message box opens.
TEST(QtDriverModal, ADialogHiddenAndShownAgainByOnePieceOfWorkNeverLeavesTheScreen) {
  zqt::QtDriver driver;
  auto inner = std::make_shared<Inner>();
  inner->RaiseInitialize();
  inner->Load();
  QWidget* window = driver.WindowOf(*inner);
  ASSERT_NE(window, nullptr);
  HideCounter counter;
  window->installEventFilter(&counter);
  bool shownUnderTheBox = true;
  int hidesShownAgain = -1;
  RealUser user;
  user.On("frmInner", [&](QWidget& w) { RealUser::Click(RealUser::Find(w, "Done")); })
      .On("frmInner",
          [&](QWidget& w) {
            hidesShownAgain = counter.hides;
            RealUser::Click(RealUser::Find(w, "Done"));
          })
      .On("MsgBox", [&](QWidget& w) {
        shownUnderTheBox = window->isVisible();
        RealUser::Answer(w);
      });
  inner->Show(zforms::vbModal);
  EXPECT_FALSE(inner->Visible());
  EXPECT_EQ(driver.ModalLoops(), 0);
  inner->Show(zforms::vbModal);
  EXPECT_EQ(hidesShownAgain, 0);
  // Hidden for good: gone once events run.
  EXPECT_TRUE(window->isVisible());
  zforms::DoEvents();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(counter.hides, 1);
  // Hidden just before a message box: gone before it opens.
  inner->Show(zforms::vbModeless);
  zforms::DoEvents();
  inner->Hide();
  zforms::MsgBox(u"Done?", zforms::vbOKOnly, u"Question");
  EXPECT_FALSE(shownUnderTheBox);
  EXPECT_TRUE(user.Failures().empty()) << user.Failures().front();
  inner->Unload();
}

// The window that a message box, an input box or the save dialog stood over is the active one
// again once the dialog closes, its focus seen where it was (a window system without a window
// manager gave the focus to none, and the window looked as if no control had it).
TEST_F(QtDriverTest, AWindowIsActiveAgainAfterEachOfThePlatformsDialogs) {
  Activate();
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs{
      {"MsgBox", [] { zforms::MsgBox(u"Done.", zforms::vbOKOnly, u"Title"); }},
      {"InputBox", [] { zforms::InputBox(u"Name:", u"Title"); }},
      {"SaveDialog", [] {
         zforms::detail::TheDriver().ShowSave(zforms::SaveRequest{u"Save", u"/tmp", u"", 0, u""});
       }}};
  for (const auto& [name, show] : dialogs) {
    SCOPED_TRACE(name);
    RealUser user;
    user.On(name, [](QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    show();
    EXPECT_TRUE(user.Failures().empty()) << user.Failures().front();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
  }
}

}  // namespace

namespace {

// zhost --gui without any display: one line, exit status 2.
TEST(ZhostGui, WithoutADisplaySaysSoInOneLineAndExits2) {
  std::string cmd = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ") + ZHOST_BIN +
                    " convert /nonexistent --to unix --gui 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("--gui needs a display"), std::string::npos) << out;
}

}  // namespace
