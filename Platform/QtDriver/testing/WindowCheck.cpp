/*
 * Checks a form's window against its controls and walks its Tab order. CheckWindow loads the form,
 * shows only its window, lets it settle, then checks each visible control's widget: that it exists
 * and has a size, lies inside the window, shows the model's text and has room for it, and for list
 * views the rows and headers; then that siblings do not overlap. Each problem is a line prefixed
 * with the form's name; ExpectLaidOut turns them into test failures and saves a screenshot when a
 * directory is named. TabCycle and ExpectTabOrder press Tab and Shift+Tab and compare the control
 * names the focus visits.
 */
#include "WindowCheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeView>
#include <cstdlib>

#include <gtest/gtest.h>

#include "Binding.h"
#include "Com/BStr.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"

namespace zqt::testing {
namespace zc = zcontrols;

namespace {

std::string S(const QString& s) { return s.toStdString(); }
std::string Name(const zc::Control& c) { return zcom::Utf16ToUtf8(c.Name()); }

void Walk(zc::ControlContainer& box, std::vector<zc::Control*>& out) {
  for (zc::Control* c : box.Children()) {
    out.push_back(c);
    // Menus are not descended into, so their items are never checked.
    if (auto* inner = dynamic_cast<zc::ControlContainer*>(c); inner && !dynamic_cast<zc::Menu*>(c)) Walk(*inner, out);
  }
}

bool Shown(const zc::Control* c) {
  // Climbs containers while they are controls: a visible button inside a hidden frame counts as
  // not shown.
  for (const zc::Control* p = c; p; p = dynamic_cast<const zc::Control*>(p->Container()))
    if (!p->Visible()) return false;
  return true;
}

void Settle(QWidget* w) {
  // Five rounds of events let posted resizes and shows arrive; the last round applies what
  // activating the layout posted.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (w->layout()) w->layout()->activate();
  QApplication::processEvents();
}

// Whether the widget, or a widget holding it, lies wholly behind a sibling in front of it (a page
// of a tab strip that is not the one in front): it cannot be seen until it comes forward.
bool Behind(QWidget* w, const QWidget* window) {
  for (QWidget* p = w; p && p != window && p->parentWidget(); p = p->parentWidget()) {
    const QObjectList& siblings = p->parentWidget()->children();
    // Later children are stacked above earlier ones, so only siblings after `p` can cover it.
    for (qsizetype i = siblings.indexOf(p) + 1; i < siblings.size(); ++i) {
      auto* s = qobject_cast<QWidget*>(siblings[i]);
      if (s && !s->isWindow() && s->isVisible() && s->geometry().contains(p->geometry())) return true;
    }
  }
  return false;
}

// Room a caption needs beside its text in a widget of that kind (indicator, frame, padding).
int Padding(const QWidget* w) {
  if (qobject_cast<const QLabel*>(w)) return 0;
  if (w->inherits("QCheckBox") || w->inherits("QRadioButton")) return 20;
  return 6;
}

}  // namespace

std::vector<std::string> CheckWindow(QtDriver& driver, zforms::Form& form) {
  std::vector<std::string> problems;
  auto problem = [&](const std::string& p) { problems.push_back(zcom::Utf16ToUtf8(form.Name()) + ": " + p); };
  form.Load();
  // The window alone is shown: showing the form would run its activation.
  QWidget* window = driver.ShowWindowOnly(form);
  if (!window) {
    problem("no window");
    return problems;
  }
  Settle(window);
  if (window->windowTitle() != Q(form.Caption())) problem("window caption '" + S(window->windowTitle()) + "'");

  std::vector<zc::Control*> all;
  Walk(form, all);
  std::vector<std::pair<const zc::Control*, QWidget*>> shown;
  const QRect inside = window->rect();
  for (zc::Control* c : all) {
    // Hidden and windowless controls are skipped before any widget is looked for.
    if (!Shown(c) || IsWindowless(*c)) continue;
    QWidget* w = driver.WidgetOf(c);
    if (!w) {
      problem(Name(*c) + " has no widget");
      continue;
    }
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) {
      problem(Name(*c) + " is not shown with a size");
      continue;
    }
    // A covered widget is left out of the position, text and overlap checks alike.
    if (Behind(w, window)) continue;
    // The widget's rectangle in the window's coordinates, which must lie wholly within the window.
    QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!inside.contains(r)) problem(Name(*c) + " lies outside the window");
    shown.emplace_back(c, w);

    // The text is the model's, and it fits.
    QString text, model;
    QFontMetrics fm(w->font());
    if (auto* l = dynamic_cast<zc::Label*>(c)) {
      auto* q = qobject_cast<QLabel*>(w);
      // With a buddy the label shows '&' as an access key, so the caption is compared with its
      // marks; without one they are taken out.
      model = q->buddy() ? Lines(l->Caption()) : WithoutAccessKeys(Lines(l->Caption()).toStdU16String());
      text = q->text();
      // The height 10000 leaves the wrapped text free to grow downwards, so a caption too long for
      // the label shows up as a height greater than the widget's.
      QRect need = fm.boundingRect(QRect(0, 0, w->width(), 10000), Qt::TextWordWrap | Qt::TextShowMnemonic, text);
      if (need.height() > w->height() || need.width() > w->width())
        problem(Name(*c) + " caption does not fit: '" + S(text) + "'");
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      if (auto* x = dynamic_cast<zc::CommandButton*>(c)) model = Lines(x->Caption());
      if (auto* x = dynamic_cast<zc::CheckBox*>(c)) model = Lines(x->Caption());
      if (auto* x = dynamic_cast<zc::OptionButton*>(c)) model = Lines(x->Caption());
      // A button's caption fits when its width without access keys, plus the room its kind needs
      // beside the text, is at most the widget's width.
      if (fm.horizontalAdvance(WithoutAccessKeys(text.toStdU16String())) + Padding(w) > w->width())
        problem(Name(*c) + " caption does not fit: '" + S(text) + "'");
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
      text = g->title();
      // A group box widget is taken to be a Frame's.
      model = Lines(static_cast<zc::Frame*>(c)->Caption());
      if (fm.horizontalAdvance(WithoutAccessKeys(text.toStdU16String())) > w->width())
        problem(Name(*c) + " caption does not fit");
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
      text = e->text();
      model = Q(static_cast<zc::TextBox*>(c)->Text());
    } else if (auto* lv = dynamic_cast<zc::ListView*>(c)) {
      auto* v = qobject_cast<QTreeView*>(w);
      if (v->model()->rowCount() != lv->ListItems().Count()) problem(Name(*c) + " shows another number of rows");
      // The loop stops at once unless the list shows the report view; header i of the control is
      // the model's section i - 1.
      for (int i = 1; i <= lv->ColumnHeaders().Count() && lv->View() == zc::lvwReport; ++i) {
        QString h = v->model()->headerData(i - 1, Qt::Horizontal).toString();
        if (h != Q(lv->ColumnHeaders()(i).Text()))
          problem(Name(*c) + " header " + std::to_string(i) + " '" + S(h) + "'");
        QFontMetrics hm(v->header()->font());
        if (hm.horizontalAdvance(h) > v->header()->sectionSize(i - 1))
          problem(Name(*c) + " header " + std::to_string(i) + " does not fit");
      }
      // At most the first 50 rows are compared.
      for (int i = 1; i <= std::min(lv->ListItems().Count(), 50); ++i)
        if (v->model()->index(i - 1, 0).data().toString() != Q(lv->ListItems()(i).Text()))
          problem(Name(*c) + " row " + std::to_string(i) + " differs");
    }
    // For a button whose control is none of the three kinds, the model stays empty, so any shown
    // text is reported here.
    if (text != model) problem(Name(*c) + " shows '" + S(text) + "' for '" + S(model) + "'");
  }

  // Siblings do not overlap (what a tab strip holds lies on its page).
  for (std::size_t i = 0; i < shown.size(); ++i) {
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      QWidget* a = shown[i].second;
      QWidget* b = shown[j].second;
      if (a->parentWidget() != b->parentWidget()) continue;
      // Places in twips rounded to pixels may touch by one pixel.
      QRect ra = a->geometry().adjusted(0, 0, -1, -1), rb = b->geometry().adjusted(0, 0, -1, -1);
      if (!ra.intersects(rb)) continue;
      // A tab strip that wholly holds the other widget is its page, not an overlap.
      bool onPage = (dynamic_cast<const zc::TabStrip*>(shown[i].first) && ra.contains(rb)) ||
                    (dynamic_cast<const zc::TabStrip*>(shown[j].first) && rb.contains(ra));
      if (!onPage) problem(Name(*shown[i].first) + " overlaps " + Name(*shown[j].first));
    }
  }
  return problems;
}

void SaveScreenshot(QtDriver& driver, zforms::Form& form, const std::string& name) {
  const char* dir = std::getenv("ZELMAR_SCREENSHOT_DIR");
  // Nothing is saved unless the environment names a directory; it is made when missing and the
  // picture goes in as name.png.
  if (!dir || !*dir) return;
  driver.Flush();
  QWidget* window = driver.WindowOf(form);
  if (!window) return;
  Settle(window);
  QDir().mkpath(QString::fromLocal8Bit(dir));
  window->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/") + QString::fromStdString(name) +
                      QStringLiteral(".png"));
}

void ExpectLaidOut(QtDriver& driver, zforms::Form& form, const std::string& name) {
  // Each problem is its own non-fatal failure, and the screenshot is taken even when there are
  // problems.
  for (const auto& problem : CheckWindow(driver, form)) ADD_FAILURE() << problem;
  SaveScreenshot(driver, form, name);
}

namespace {
// The name of the control a widget belongs to: its own, or the nearest named one around it (a tab
// strip's tab bar, a list's viewport), leaving out Qt's own parts.
std::string ControlName(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QStringLiteral("qt_"))) return S(w->objectName());
  return "?";
}
}  // namespace

std::vector<std::string> TabCycle(QWidget& window, const std::string& from, bool backwards) {
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  QWidget* start = nullptr;
  // The first widget in the focus chain that takes Tab, is enabled and shown, and belongs to
  // control `from` is the start.
  for (QWidget* w = window.nextInFocusChain(); w && w != &window && !start; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible() && ControlName(w) == from) start = w;
  EXPECT_NE(start, nullptr) << "no control " << from << " takes the focus";
  if (start) start->setFocus(Qt::TabFocusReason);
  std::vector<std::string> out;
  if (!start) return out;
  out.push_back(ControlName(start));
  // Stops when the focus comes back to the start or is lost, and after 64 presses at most, so a
  // cycle that never closes is cut there.
  for (int step = 0; step < 64; ++step) {
    QWidget* at = QApplication::focusWidget();
    if (!at) break;
    if (backwards)
      QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
    else
      QTest::keyClick(at, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    if (!next || next == start) break;
    out.push_back(ControlName(next));
  }
  return out;
}

// Names why the current row's name is out of sight, or returns an empty result: its start must be
// in the viewport, and its end too when the name fits the viewport's width.
std::string CurrentNameOutOfSight(const QTreeView& view) {
  const QModelIndex at = view.selectionModel()->currentIndex();
  if (!at.isValid()) return "there is no current row";
  const QRect r = view.visualRect(at);
  const int width = view.sizeHintForIndex(at).width();
  const QRect room = view.viewport()->rect();
  if (!room.contains(QPoint(r.left(), r.center().y()))) return "its start is out of sight";
  if (width <= room.width() && r.left() + width > room.right() + 1) return "its end is cut off";
  return "";
}

std::vector<std::string> Reversed(const std::vector<std::string>& cycle) {
  if (cycle.empty()) return cycle;
  // The backward walk starts at the same control and visits the rest in reverse: {A, B, C} becomes
  // {A, C, B}.
  std::vector<std::string> out{cycle.front()};
  out.insert(out.end(), cycle.rbegin(), cycle.rend() - 1);
  return out;
}

void ExpectTabOrder(QWidget& window, const std::vector<std::string>& walk) {
  ASSERT_FALSE(walk.empty());
  // The forward cycle must equal the walk, and the Shift+Tab cycle its reverse.
  EXPECT_EQ(TabCycle(window, walk.front()), walk) << "Tab";
  EXPECT_EQ(TabCycle(window, walk.front(), true), Reversed(walk)) << "Shift+Tab";
}

}  // namespace zqt::testing
