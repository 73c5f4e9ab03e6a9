#include "HeldKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "EntryGuard.h"

// QtGui's entry for a key that the window system delivers (its test library types through it):
// the shortcut map first, then the window's focused widget, as for a key from the keyboard.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
                                    const QString& text, bool autorep, ushort count);

namespace zqt {

namespace {

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// The window a key was sent to: the window itself, or the one of the widget.
QWindow* WindowOf(QObject* receiver) {
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window;
  if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window()->windowHandle();
  return nullptr;
}

// Whether one of the actions of `menu`, or of its submenus, has `typed` for its shortcut.
bool HasShortcut(const QMenu& menu, const QKeySequence& typed) {
  const QList<QAction*> actions = menu.actions();
  return std::any_of(actions.begin(), actions.end(), [&typed](const QAction* a) {
    if (!a->isVisible() || !a->isEnabled()) return false;
    if (a->shortcuts().contains(typed)) return true;
    return a->menu() && HasShortcut(*a->menu(), typed);
  });
}

// Whether `typed` opens a menu of the window's menu bar (its access key) or chooses one of its items
// (the item's shortcut).
bool OpensOrChoosesMenu(const QWidget& window, const QKeySequence& typed) {
  const auto* bar = window.findChild<const QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar || !bar->isVisible()) return false;
  const QList<QAction*> menus = bar->actions();
  return std::any_of(menus.begin(), menus.end(), [&typed](const QAction* a) {
    if (!a->isVisible() || !a->isEnabled()) return false;
    return QKeySequence::mnemonic(a->text()) == typed || (a->menu() && HasShortcut(*a->menu(), typed));
  });
}

// The widget a key typed into `window` goes to: the focused widget of the window's own widget, also
// while the window is not the active one yet (a dialog shown again while its work runs).
QWidget* FocusedIn(const QWindow& window) {
  const QWidgetList windows = QApplication::topLevelWidgets();
  for (QWidget* w : windows)
    if (w->windowHandle() == &window) return w->focusWidget();
  return nullptr;
}

// Whether `key` moves the focus (Tab, Shift+Tab) or presses the focused button (Space, Enter), as a
// click on the button would.
bool MovesFocusOrPresses(const QWindow& window, const QKeyEvent& key, Qt::KeyboardModifiers modifiers) {
  if (key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (modifiers & ~Qt::ShiftModifier) == 0)) return true;
  const bool press = key.key() == Qt::Key_Space || key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
  return press && modifiers == Qt::NoModifier && qobject_cast<QAbstractButton*>(FocusedIn(window));
}

// The keys that act while work lets events run, as a click would: those that open a menu or choose
// an item of one (a menu bar's access key, an item's shortcut, every key of a menu opened meanwhile
// or of a menu bar that has the keyboard), Escape, the close box's key, and, when no key typed
// before them waits (`keysWait`), the keys that move the focus or press the focused button: those
// act only after the keys typed before them, as they came. The keyboard reaches a window's
// Disconnect, Close and Cancel this way, which must stop the work rather than wait for it.
bool ActsAtOnce(QWindow& window, const QKeyEvent& key, bool keysWait) {
  // A modifier alone does nothing: it holds back none of the keys that it comes with (Shift+Tab).
  switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return true;
    default: break;
  }
  const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
  if (MovesFocusOrPresses(window, key, modifiers)) return !keysWait;
  if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) || qobject_cast<QMenuBar*>(QApplication::focusWidget()))
    return true;
  if (key.key() == Qt::Key_Escape && modifiers == Qt::NoModifier) return true;
  if (key.key() == 0 || key.key() == Qt::Key_unknown) return false;
  const QKeySequence typed(QKeyCombination(modifiers, static_cast<Qt::Key>(key.key())));
  const QWidgetList windows = QApplication::topLevelWidgets();
  return std::any_of(windows.begin(), windows.end(),
                     [&](const QWidget* w) { return w->windowHandle() == &window && OpensOrChoosesMenu(*w, typed); });
}

}  // namespace

HeldKeys::HeldKeys() { QCoreApplication::instance()->installEventFilter(this); }

HeldKeys::~HeldKeys() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

HeldKeys::Yield::Yield(HeldKeys& keys) : keys_(keys), previous_(keys.yieldLevel_) { keys.yieldLevel_ = LoopLevel(); }

HeldKeys::Yield::~Yield() {
  keys_.yieldLevel_ = previous_;
  if (!keys_.held_.empty()) keys_.Schedule();
}

bool HeldKeys::WaitsAtOrBelow(int level) const {
  return std::any_of(held_.begin(), held_.end(), [level](const Held& h) { return h.level >= level; });
}

bool HeldKeys::PressWaits(int key) const {
  return std::any_of(held_.begin(), held_.end(),
                     [key](const Held& h) { return h.type == QEvent::KeyPress && h.key == key; });
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
  return Guarded(false, [&] { return Hold(watched, event); });
}

bool HeldKeys::Hold(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride) return false;
  const int level = LoopLevel();
  const bool yielding = yieldLevel_ == level;
  // A key into a window on its way back to its caller waits for that caller (a level out); the
  // release of the key that sent it back goes its way.
  if (returning_ && typingLevel_ != level) {
    QWindow* window = WindowOf(watched);
    const auto* key = static_cast<const QKeyEvent*>(event);
    const bool pressHeld = type != QEvent::KeyRelease || PressWaits(key->key());
    if (window && returning_(*window) && pressHeld) {
      event->accept();
      if (type == QEvent::ShortcutOverride) return true;
      held_.push_back(Held{window, type, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count(),
                           std::max(0, level - 1), true});
      Schedule();
      return true;
    }
  }
  // The key being typed again, and keys with nothing to wait for, go their way.
  if (!yielding && (typingLevel_ == level || !WaitsAtOrBelow(level))) return false;
  QWindow* window = WindowOf(watched);
  if (!window) return false;
  const auto* key = static_cast<const QKeyEvent*>(event);
  // A release whose press is not held goes its way: the release of the key that started the work
  // must not hold the keys typed after it.
  if (type == QEvent::KeyRelease && !PressWaits(key->key())) return false;
  if (yielding && ActsAtOnce(*window, *key, WaitsAtOrBelow(level))) return false;
  event->accept();
  // No shortcut acts now: the key press that follows is held, and its shortcut acts when it comes back.
  if (type == QEvent::ShortcutOverride) return true;
  held_.push_back(
      Held{window, type, key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count(), level, false});
  if (!yielding) Schedule();  // else the yield's end does
  return true;
}

void HeldKeys::Schedule(int delayMs) {
  if (scheduled_) return;
  scheduled_ = true;
  Later(
      this,
      [this] {
        scheduled_ = false;
        TypeNext();
      },
      delayMs);
}

void HeldKeys::TypeNext() {
  const int level = LoopLevel();
  // Work at this level lets events run, or a held key is being typed here: its end schedules again.
  if (yieldLevel_ == level || typingLevel_ == level) return;
  auto next = std::find_if(held_.begin(), held_.end(), [level](const Held& h) { return h.level >= level; });
  if (next == held_.end()) {
    // Only keys of a loop further out wait, for the one running now (a dialog) to end.
    if (!held_.empty()) Schedule(20);
    return;
  }
  const Held key = *next;
  held_.erase(next);
  Type(key, level);
  if (!held_.empty()) Schedule();
}

void HeldKeys::HandToNextLoop(const QWindow* window) {
  const int level = LoopLevel();
  bool handed = false;
  for (Held& h : held_)
    if (h.level == level && h.window == window) {
      h.level = level + 1;
      handed = true;
    }
  if (handed) Schedule();
}

void HeldKeys::TypeReturned() {
  const int level = LoopLevel();
  if (yieldLevel_ == level || typingLevel_ == level) return;
  for (;;) {
    auto next = std::find_if(held_.begin(), held_.end(), [level](const Held& h) { return h.level >= level; });
    if (next == held_.end() || !next->forCaller) return;
    const Held key = *next;
    held_.erase(next);
    Type(key, level);
  }
}

void HeldKeys::Type(const Held& key, int level) {
  const int previous = typingLevel_;
  typingLevel_ = level;
  if (key.window && key.window->isVisible())  // nobody types into a window that has gone
    qt_handleKeyEvent(key.window, key.type, key.key, key.modifiers, key.text, key.autoRepeat,
                      static_cast<ushort>(key.count));
  typingLevel_ = previous;
}

}  // namespace zqt
