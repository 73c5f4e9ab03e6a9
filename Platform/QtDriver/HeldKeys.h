// Keys that come while the program's work lets events run (DoEvents in the middle of a gesture,
// as a folder listing does before it reads the disk) are held, and typed again into their window
// once that work is done, in the order they came. Without it a key would be handled inside the
// work of the key before - an Up that lists a folder would take the Down typed 20 ms later in the
// middle of its listing, and then finish its own listing over the Down's - so a fast typist's
// keys would be lost or reordered.
//
//   HeldKeys keys;                      // watches every key of the application
//   { HeldKeys::Yield yield(keys);      // keys that come now are held
//     QCoreApplication::processEvents(); }
//   // back in an event loop: the held keys are typed again, one per pass of the loop
//
// - Everything but keys (paints, timers, mouse presses, the close box) still runs during the
//   yield: a press on a window's Stop or Disconnect still reaches it in the middle of a transfer.
// - So do the keys that reach such commands as a press does: the access key of a menu of the
//   window's menu bar, the shortcut of a menu item, every key of a menu opened meanwhile (or of a
//   menu bar that has the keyboard), and Escape, the close box's key. They act at once, ahead of
//   keys held before them. Tab, Shift+Tab, and Space or Enter on a focused button (the one focused
//   in the key's window, also while that window is not the active one) act at once too, but only
//   when no key typed before them waits (a modifier pressed alone, such as the Shift of Shift+Tab,
//   goes its way and holds nothing back); every other key (typing, arrows, a button's access key)
//   is held.
// - A key is held with the event-loop level it came at. A loop that starts inside the work (a
//   message box, a modal form) takes its keys at once; the keys held below it wait until the
//   program is back at their level and no work there lets events run. The keys held for a modal
//   form's own window while it was being shown (its activation lets events run) are its loop's.
// - Once a key is held at a level, later keys at that level are held behind it, so none overtakes.
// - A key's release is held only behind its own press: the release of the key that started the
//   work (Enter or an access key on Connect) goes its way, and holds nothing typed after it.
// - A held key is typed again through the window system's own path (access keys and shortcuts
//   first, then the focused widget of its window); a key whose window has gone is dropped.
// - Shortcut-override requests during the hold are accepted, so that no shortcut acts before the
//   key that carries it comes back.
// - Keys that come into a window that is on its way back to the code that showed it (a dialog
//   that closed its modal show, whose caller may show it again at once) are held for that code,
//   at its level, and typed when it next lets events run (before the keys that come meanwhile) or
//   returns to its loop; had the window gone by then, they are dropped.
#pragma once
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>

class QWindow;

namespace zqt {

class HeldKeys : public QObject {
 public:
  HeldKeys();
  ~HeldKeys() override;
  HeldKeys(const HeldKeys&) = delete;
  HeldKeys& operator=(const HeldKeys&) = delete;

  // Keys that come while a Yield lives, at the event-loop level where it was made, are held.
  class Yield {
   public:
    explicit Yield(HeldKeys& keys);
    ~Yield();
    Yield(const Yield&) = delete;
    Yield& operator=(const Yield&) = delete;

   private:
    HeldKeys& keys_;
    int previous_;
  };

  // How many keys wait now.
  int Waiting() const { return static_cast<int>(held_.size()); }
  // Says which windows are on their way back to the code that showed them.
  void SetReturning(std::function<bool(const QWindow&)> returning) { returning_ = std::move(returning); }
  // Types now, in order, the keys held for a window on its way back that lead the keys held at
  // this level (work that lets events run calls it first).
  void TypeReturned();
  // The keys held at this level for `window` go to the loop that starts next, a level in (the
  // modal loop of that window), which types them in order.
  void HandToNextLoop(const QWindow* window);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Held {
    QPointer<QWindow> window;
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    bool autoRepeat;
    int count;
    int level;       // the event-loop level it came at
    bool forCaller;  // held because its window was on its way back to its caller
  };
  // The filter's work: true when the key is held (or a shortcut request during the hold taken).
  bool Hold(QObject* watched, QEvent* event);
  // Whether a key held at `level` or deeper waits.
  bool WaitsAtOrBelow(int level) const;
  // Whether the press of `key` is held.
  bool PressWaits(int key) const;
  // Types the first held key that the loop running now may take, then schedules the next.
  void TypeNext();
  void Schedule(int delayMs = 0);

  // Types `key` again at `level`.
  void Type(const Held& key, int level);

  std::function<bool(const QWindow&)> returning_;
  std::deque<Held> held_;
  int yieldLevel_ = -1;   // the level of the innermost Yield alive, -1 when none
  int typingLevel_ = -1;  // the level at which a held key is being typed again, -1 when none
  bool scheduled_ = false;
};

}  // namespace zqt
