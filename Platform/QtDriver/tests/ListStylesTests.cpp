// The stored styles of a list and a toolbar show in the real widgets: one-click activation draws
// the row under the pointer as a hot link, hover selection selects the row the pointer rests on
// (no event), a flat toolbar's buttons rise only under the pointer; a drag over a list raises its
// DragOver and is refused; every screen and form pointer has a real cursor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <string>
#include <vector>

#include "Controls/ListView.h"
#include "Controls/Screen.h"
#include "Controls/Toolbar.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;

// Every list event handler appends its name to events in the order it fires, so a test can compare
// the exact sequence.
class StyledList : public zforms::Form {
 public:
  StyledList() : Form(u"frmStyledList") {
    using zforms::Show;
    Layout().SetClientSize(4800, 3600);
    Layout().Arrange(zforms::TopToBottom({Show(Bar.Design()), Show(Files.Design(), 1)}));
    auto& files = Files.Design();
    files.SetView(zc::lvwReport);
    files.ColumnHeaders().Add(-1, u"", u"Name", 2880);
    for (auto t : {u"alpha.htm", u"beta.gif", u"gamma.txt"}) files.ListItems().Add(-1, u"", t);
    files.MouseDown = [this](std::int16_t, std::int16_t, float, float) { events.push_back(u"MouseDown"); };
    files.ItemClick = [this](zc::ListItem& i) { events.push_back(u"ItemClick " + i.Text()); };
    files.Click = [this] { events.push_back(u"Click"); };
    files.DragOver = [this](zc::Control* source, float, float, std::int16_t state) {
      // The state becomes one digit ('0' + state), which holds only for states 0 to 9. " from a
      // control" is added only when a source control is given.
      events.push_back(u"DragOver " + std::u16string(1, static_cast<char16_t>(u'0' + state)) +
                       (source ? u" from a control" : u""));
      // Every DragOver asks for the no-drop pointer, which the drag test reads as
      // Qt::ForbiddenCursor.
      zc::Screen::SetMousePointer(zc::kNoDrop);
    };
    Bar.Design().Buttons().Add(-1, u"Connect", u"", zc::tbrDefault);
    Bar.Design().Buttons().Add(-1, u"Exit", u"", zc::tbrDefault);
  }
  Ctl<zc::Toolbar> Bar{this, u"Bar"};
  Ctl<zc::ListView> Files{this, u"Files"};
  std::vector<std::u16string> events;
};

class ListStylesTest : public zqt::testing::ShownFormTest<StyledList> {
 protected:
  void SetUp() override {
    ShownFormTest::SetUp();
    // If the base setup failed fatally there is no shown form, so the list's widget is not looked
    // up.
    if (HasFatalFailure()) return;
    view = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->Files));
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // Resets the screen pointer, so that an override cursor set by one test does not carry into
    // the next.
    zc::Screen::SetMousePointer(zc::kDefault);
    driver.Flush();
    ShownFormTest::TearDown();
  }
  // The centre of the row's first cell, in viewport coordinates, which is where mouse events are
  // sent.
  QPoint RowCentre(int row) const { return view->visualRect(view->model()->index(row, 0)).center(); }
  QTreeView* view = nullptr;
};

TEST_F(ListStylesTest, HotTrackingAndHoverSelectionFollowTheStoredStyle) {
  struct Case {
    const char* what;
    std::int32_t style;
    bool hot, selects;
  };
  int row = 0;
  for (const Case& c :
       {Case{"plain list", 0, false, false}, Case{"one-click activation", zc::LVS_EX_ONECLICKACTIVATE, true, false},
        Case{"one-click activation and hover selection", zc::LVS_EX_ONECLICKACTIVATE | zc::LVS_EX_TRACKSELECT, true,
             true}}) {
    SCOPED_TRACE(c.what);
    // ListItems is 1-based. Selection is cleared so each case starts with nothing selected.
    for (int i = 1; i <= form->Files->ListItems().Count(); ++i) form->Files->ListItems()(i).SetSelected(false);
    form->Files->SetExtendedStyle(c.style);
    driver.Flush();
    // Events are cleared after the flush, so anything raised by the style change itself does not
    // count as hover input.
    form->events.clear();
    // The row cycles 1, 2, 0 across the three cases, so each case moves the pointer to a new row.
    // The last case leaves the pointer over row 0, the hot row clicked afterwards.
    row = (row + 1) % 3;
    QTest::mouseMove(view->viewport(), RowCentre(row));
    // 100 ms is allowed for the cursor to change; the further 600 ms lets hover selection happen.
    QTest::qWait(100);
    EXPECT_EQ(view->viewport()->cursor().shape(), c.hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTest::qWait(600);  // the pointer rests
    // The view's row is 0-based and ListItems is 1-based, hence row + 1.
    EXPECT_EQ(form->Files->ListItems()(row + 1).Selected(), c.selects);
    EXPECT_TRUE(form->events.empty()) << "resting the pointer raises no event";
    if (c.selects) {
      driver.Flush();
      ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
      EXPECT_EQ(view->selectionModel()->selectedRows().front().row(), row);
    }
  }
  // A click on the hot row is the row's click.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, RowCentre(0));
  // A single click gives three events in the order MouseDown, ItemClick, Click.
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"MouseDown", u"ItemClick alpha.htm", u"Click"}));
}

// Rows keep the height of a row with a picture, whatever the list shows first after a sort made
// while it was scrolled down (the view takes one row's height for all).
TEST_F(ListStylesTest, RowsKeepTheirHeightAfterASortWhileScrolled) {
  auto& files = *form->Files;
  files.ListItems().Clear();
  files.ColumnHeaders().Add(-1, u"", u"Type", 1440);
  // 300 rows are added. The first five (i < 5) have no picture. Odd rows get a type text and even
  // rows an empty one.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(1000 + i);
    auto& row = files.ListItems().Add(-1, u"", u"file" + std::u16string(n.begin(), n.end()));
    // The first rows have no picture and a short text; the others a picture.
    if (i >= 5) row.SetSmallIcon(zcom::Variant(u"HtmlFile"));
    row.SetSubItems(1, i % 2 ? u"text/html" : u"");
  }
  files.SetSortKey(0);
  files.SetSorted(true);
  driver.Flush();
  // Scrolls to mid-list so that, after each sort, the first visible rows are whichever rows the
  // new order puts there.
  view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
  for (std::int16_t order : {zc::lvwDescending, zc::lvwAscending}) {
    files.SetSortOrder(order);
    driver.Flush();
    QApplication::processEvents();
    // The row at (1,1) is the first visible row; the assertion below requires that one exists.
    const int top = view->indexAt(QPoint(1, 1)).row();
    ASSERT_GE(top, 0);
    // If the view reports no valid icon size, 16 is assumed.
    const int iconSide = view->iconSize().isValid() ? view->iconSize().height() : 16;
    for (int r = top; r < top + 10 && r < 300; ++r) {
      const QRect at = view->visualRect(view->model()->index(r, 0));
      // Example: with a 16-pixel icon, each row must be at least 18 pixels tall.
      EXPECT_GE(at.height(), std::max(iconSide, 16) + 2) << "row " << r << " order " << order;
      // QRect::bottom is inclusive, so the next row's top being bottom + 1 means no gap and no
      // overlap.
      EXPECT_EQ(view->visualRect(view->model()->index(r + 1, 0)).top(), at.bottom() + 1) << r;
    }
  }
}

TEST_F(ListStylesTest, ADragOverTheListRaisesDragOverIsRefusedAndShowsTheNoDropCursor) {
  QMimeData data;
  data.setText(QStringLiteral("file:///tmp/x"));
  QDragEnterEvent enter(RowCentre(0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &enter);
  // Enter must be accepted, otherwise the view would receive no move events.
  EXPECT_TRUE(enter.isAccepted()) << "entering is taken, so that the moves come";
  QDragMoveEvent move(RowCentre(1), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  EXPECT_FALSE(move.isAccepted()) << "nothing can be dropped";
  QDragLeaveEvent leave;
  QApplication::sendEvent(view->viewport(), &leave);
  // One DragOver is expected per event, in order: enter, move, leave.
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"DragOver 0", u"DragOver 2", u"DragOver 1"}));
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
  zc::Screen::SetMousePointer(zc::kDefault);
  driver.Flush();
  // Setting the default pointer removes the override cursor entirely, rather than leaving an arrow
  // override.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // A drop, refused, ends the drag over the list: it leaves the list (no DragLeave comes then).
  form->events.clear();
  // The same enter event object is sent again to start a second drag.
  QApplication::sendEvent(view->viewport(), &enter);
  QDropEvent drop(QPointF(RowCentre(1)), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &drop);
  EXPECT_FALSE(drop.isAccepted());
  // The refused drop raises a DragOver with state 1, in place of the leave.
  EXPECT_EQ(form->events, (std::vector<std::u16string>{u"DragOver 0", u"DragOver 1"}));
}

TEST_F(ListStylesTest, EveryScreenAndFormPointerHasACursor) {
  // Values 1 to 15 each map to one cursor shape; some shapes repeat, such as 1 and 4 and also 5
  // and 15. The same value is tried on both the screen and the form.
  const std::vector<std::pair<std::int16_t, Qt::CursorShape>> pointers = {
      {1, Qt::ArrowCursor},   {2, Qt::CrossCursor},      {3, Qt::IBeamCursor},   {4, Qt::ArrowCursor},
      {5, Qt::SizeAllCursor}, {6, Qt::SizeBDiagCursor},  {7, Qt::SizeVerCursor}, {8, Qt::SizeFDiagCursor},
      {9, Qt::SizeHorCursor}, {10, Qt::UpArrowCursor},   {11, Qt::WaitCursor},   {12, Qt::ForbiddenCursor},
      {13, Qt::BusyCursor},   {14, Qt::WhatsThisCursor}, {15, Qt::SizeAllCursor}};
  for (const auto& [pointer, shape] : pointers) {
    SCOPED_TRACE(pointer);
    zc::Screen::SetMousePointer(pointer);
    driver.Flush();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), shape);
    form->SetMousePointer(pointer);
    driver.Flush();
    EXPECT_EQ(window->cursor().shape(), shape);
  }
  // 0 and a value outside the table both give no override cursor and an arrow on the window.
  for (std::int16_t none : {0, 99}) {
    zc::Screen::SetMousePointer(none);
    form->SetMousePointer(none);
    driver.Flush();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << none;
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor) << none;
  }
}

TEST_F(ListStylesTest, AFlatToolbarsButtonsRiseOnlyUnderThePointer) {
  auto* bar = qobject_cast<QToolBar*>(driver.WidgetOf(&*form->Bar));
  ASSERT_NE(bar, nullptr);
  // Reads autoRaise from each action's tool button, in the bar's action order.
  auto raisedOnlyUnderPointer = [&] {
    std::vector<bool> out;
    for (QAction* a : bar->actions())
      if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a))) out.push_back(b->autoRaise());
    return out;
  };
  EXPECT_EQ(raisedOnlyUnderPointer(), (std::vector<bool>{false, false}));
  for (bool flat : {true, false}) {
    // XOR flips the flat bit. The first pass turns it on and expects raised buttons; the second
    // pass turns it off and expects plain ones.
    form->Bar->SetWindowStyle(form->Bar->WindowStyle() ^ zc::TBSTYLE_FLAT);
    form->Bar->Refresh();
    driver.Flush();
    EXPECT_EQ(raisedOnlyUnderPointer(), (std::vector<bool>{flat, flat}));
  }
}

}  // namespace
