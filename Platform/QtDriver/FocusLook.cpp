// How a list or tree view shows that it has the keyboard focus, plainly enough to be seen from
// across the window: a frame of the highlight colour around the view, a solid mark around its
// current row, and its selection in the highlight colour while the views without the focus show
// theirs in grey. A menu bar that has the keyboard shows its current title as chosen. Everything
// else is drawn by the application's style.
#include <QAbstractItemView>
#include <QApplication>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

#include "Binding.h"
#include "EntryGuard.h"

namespace zqt {

namespace {

// Width of the frame around a view: one line of its own, one of room, both of the highlight
// colour while the view has the focus.
constexpr int kFrameWidth = 2;

const QAbstractItemView* ViewOf(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (auto* v = qobject_cast<const QAbstractItemView*>(w)) return v;
  return nullptr;
}

class FocusLookStyle : public QProxyStyle {
 public:
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractItemView*>(widget)) return kFrameWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    const QAbstractItemView* view = ViewOf(widget);
    if (element == PE_Frame && view && widget == view) {
      const QRect r = option->rect;
      const bool focused = view->hasFocus();
      const QPalette& pal = option->palette;
      painter->save();
      painter->setPen(Qt::NoPen);
      painter->setBrush(focused ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Dark));
      painter->drawRect(r);
      painter->setBrush(focused ? pal.color(QPalette::Active, QPalette::Highlight) : pal.color(QPalette::Base));
      painter->drawRect(r.adjusted(1, 1, -1, -1));
      painter->restore();
      return;
    }
    if (element == PE_FrameFocusRect && view) {
      // The current row of the view with the focus: a solid line, not the style's faint one.
      if (!view->hasFocus()) return;
      const bool selected = option->state & State_Selected;
      painter->save();
      painter->setPen(QPen(selected ? option->palette.color(QPalette::Active, QPalette::HighlightedText)
                                    : option->palette.color(QPalette::Active, QPalette::Highlight),
                           1, selected ? Qt::DotLine : Qt::SolidLine));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->restore();
      return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // A menu bar that has the keyboard (Escape out of an open menu leaves it so) shows its current
    // title as chosen: the style draws it only while its menu is open, so nothing would show where
    // the arrows and Enter act, and Tab would seem dead.
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element == CE_MenuBarItem && item && widget && widget->hasFocus() && (item->state & State_Selected) &&
        !(item->state & State_Sunken)) {
      QStyleOptionMenuItem shown = *item;
      shown.state |= State_Sunken;
      QProxyStyle::drawControl(element, &shown, painter, widget);
      return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// One style for every view, made with the application's style as its base and kept by the
// application (so that it goes with it).
QStyle* FocusStyle() {
  static QPointer<QStyle> style;
  if (!style) {
    style = new FocusLookStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style;
}

// Repaints a view's frame and rows when it takes or loses the focus (the colours of both change).
class FocusRepaint : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    Guarded([&] {
      if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
        if (auto* v = qobject_cast<QAbstractItemView*>(o)) {
          v->update();
          v->viewport()->update();
        }
      }
    });
    return false;
  }
};

QObject* FocusWatcher() {
  static QPointer<QObject> watcher;
  if (!watcher) watcher = new FocusRepaint(QCoreApplication::instance());
  return watcher;
}

}  // namespace

void ShowMenuBarFocusPlainly(QMenuBar& bar) { bar.setStyle(FocusStyle()); }

void ShowFocusPlainly(QAbstractItemView& view) {
  view.setStyle(FocusStyle());
  view.installEventFilter(FocusWatcher());
  // A view without the focus shows its selection in grey with the ordinary text colour.
  QPalette pal = view.palette();
  pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Button).darker(112));
  pal.setColor(QPalette::Inactive, QPalette::HighlightedText, pal.color(QPalette::Active, QPalette::Text));
  view.setPalette(pal);
}

}  // namespace zqt
