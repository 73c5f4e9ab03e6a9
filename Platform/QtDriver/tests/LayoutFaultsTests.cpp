// What a long text does to a window: a one-line label keeps one line (its whole caption as the
// tooltip when cut) and does not push what is below it; a label placed two lines tall wraps; a
// list column the form gave no width takes its content's, and a cell cut by its column shows its
// whole text as the tooltip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <string>

#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;
using zforms::Ctl;

// The path label sits above the list, and the list takes the remaining height (weight 1). Only the
// Type column gets a width; File and Format get none and so size to their content.
class PathAndFiles : public zforms::Form {
 public:
  PathAndFiles() : Form(u"frmPathAndFiles") {
    using zforms::Show;
    // 4800 is the width the long-caption test checks the window never exceeds.
    Layout().SetClientSize(4800, 3600);
    Layout().Arrange(zforms::TopToBottom({Show(Path.Design()), Show(Files.Design(), 1)}));
    auto& files = Files.Design();
    files.SetView(zc::lvwReport);
    files.ColumnHeaders().Add(-1, u"", u"File");
    // The test expects these 600 units to show as 40 pixels, which is 15 units per pixel.
    files.ColumnHeaders().Add(-1, u"", u"Type", 600);
    files.ColumnHeaders().Add(-1, u"", u"Format");
  }
  Ctl<zc::Label> Path{this, u"Path"};
  Ctl<zc::ListView> Files{this, u"Files"};
};

class LayoutFaultsTest : public zqt::testing::ShownFormTest<PathAndFiles> {};

// Any tooltip still showing is hidden first, and the wait lets it go, so a stale one is not read.
// A ToolTip help event is then sent at the point. The result is the shown text, or empty if none
// appeared.
QString ToolTipAt(QWidget* w, QPoint at) {
  QToolTip::hideText();
  (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000);
  QHelpEvent help(QEvent::ToolTip, at, w->mapToGlobal(at));
  QApplication::sendEvent(w, &help);
  return QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST_F(LayoutFaultsTest, AOneLineLabelKeepsOneLineAndShowsACutCaptionAsItsTooltip) {
  auto* label = qobject_cast<QLabel*>(driver.WidgetOf(&*form->Path));
  QWidget* list = driver.WidgetOf(&*form->Files);
  ASSERT_TRUE(label && list);
  form->Path->SetCaption(u"C:\\short");
  driver.Flush();
  QApplication::processEvents();
  // The list's top and the label's height are recorded with a short caption, as the baseline the
  // long caption must not change.
  const int listTop = list->y(), labelHeight = label->height();
  EXPECT_TRUE(label->toolTip().isEmpty());
  std::u16string path = u"C:\\site";
  // This builds 30 segments, "\foldera" and onward, with the letter wrapping after z. That gives 7
  // + 30 × 8 = 247 characters, far wider than the 4800-wide window.
  for (int i = 0; i < 30; ++i) path += u"\\folder" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
  form->Path->SetCaption(path);
  driver.Flush();
  QApplication::processEvents();
  EXPECT_FALSE(label->wordWrap());
  EXPECT_EQ(label->height(), labelHeight);
  EXPECT_EQ(list->y(), listTop) << "the long caption pushed the list down";
  EXPECT_LE(window->width(), 4800) << "nor widened the window";
  // The whole path, not the cut text, becomes the label's tooltip.
  EXPECT_EQ(label->toolTip(), QString::fromStdU16String(path));
}

TEST_F(LayoutFaultsTest, AColumnWithoutAWidthTakesItsContentsAndACutCellShowsItsText) {
  auto* view = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->Files));
  ASSERT_NE(view, nullptr);
  const QString longPath = QStringLiteral("/home/someone/site/documents/archive/2026/report-final.htm");
  auto& row = form->Files->ListItems().Add(-1, u"", longPath.toStdU16String());
  row.SetSubItems(1, u"HTML document");
  row.SetSubItems(2, u"Unix");
  driver.Flush();
  QApplication::processEvents();
  const QFontMetrics fm(view->font());
  // The column without a width must be at least as wide as the path's text advance in the view's
  // font.
  EXPECT_GE(view->header()->sectionSize(0), fm.horizontalAdvance(longPath)) << "the File column cuts the path";
  EXPECT_EQ(view->header()->sectionSize(1), 40) << "a column with a width keeps it";
  const QModelIndex type = view->model()->index(0, 1);
  EXPECT_EQ(ToolTipAt(view->viewport(), view->visualRect(type).center()), "HTML document");
  // The File column grew to fit its text, so hovering its cell must show no tooltip.
  EXPECT_EQ(ToolTipAt(view->viewport(), view->visualRect(view->model()->index(0, 0)).center()), QString())
      << "a cell that fits needs no tooltip";
}

}  // namespace
