// The real-window driver of the forms engine, on Qt 6 Widgets.
//
// While a QtDriver lives it is the forms engine's driver and the controls' observer: every
// loaded form is a top-level window, every control of a kind that has a visible part a widget
// in it, and what code sets on a control shows on its widget (changes are gathered and applied
// when the program next lets events run: a modal wait, DoEvents, the event loop). What the person
// does on a widget goes into the same gesture functions as the scripted user's (UserClick,
// UserKey, UserClickItem, UserClickNode, ...), so the events fire in the platform's order.
//
// - A modal show runs a nested event loop that returns when the form hides or unloads; shows nest.
// - A window that code hides leaves the screen when events next run (and before a modal wait, a
//   dialog or another window opens; at once when its form unloads); one hidden to end its modal show
//   stays until that show has returned to its caller, so a dialog that its caller shows again at
//   once never leaves the screen. Keys typed into it meanwhile are held for that caller (HeldKeys.h).
// - The close box is a close request (vbFormControlMenu) that the form may refuse.
// - Message box, input box, save dialog and popup menus are Qt's dialogs; the screen's hourglass is
//   an override cursor; DoEvents processes pending events, but keys that come meanwhile wait until
//   the work that called it is done, then come in the order typed, except those that work a menu
//   or close the window, which act at once as a click does (HeldKeys.h); Beep beeps.
// - A progress bar shows each change at once, inside a long step that lets no events run; the
//   windows then show what else changed meanwhile (a disabled button, rows done), a few times a
//   second, without taking any input.
// - Windows are laid out from the form's Layout(): twips scaled to the screen, or Qt layouts
//   built from its word arrangement.
// - No error of the windows' code goes back into Qt (EntryGuard.h): while the driver lives, an
//   error where Qt calls our code is reported on the forms' error path (the host's event error
//   sink, as an event handler's error is) and the window goes on working, whoever made the
//   application object.
//
// The driver owns each form's window (FormWindow, one unique owner from load to unload; an unloaded
// form's window goes once the event loop gets back to where it unloaded) and the registry of
// bindings by what they show (a control or a tree); windows and bindings reach the driver only
// through BindingHost.
//
// A QApplication must exist (zqt::Application makes one). One driver at a time, on the thread
// that runs the forms.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "BindingHost.h"
#include "Controls/Observer.h"
#include "EntryGuard.h"
#include "FormWindow.h"
#include "Forms/Driver.h"
#include "HeldKeys.h"
#include "Forms/Form.h"

class QApplication;
class QEventLoop;
class QWidget;

namespace zqt {

class Binding;
class FormWindow;

// Whether a window system can be reached: QT_QPA_PLATFORM names one, or DISPLAY or
// WAYLAND_DISPLAY is set.
bool DisplayAvailable();

// Gives the faces the forms name (Tahoma, MS Sans Serif, Arial, Verdana, ...) a metric-compatible
// face of this machine; the driver does it when it starts, so windows and their pictures agree.
void SubstituteWindowsFaces();

// The QApplication of a program that has none yet (hosts, tools); reuses an existing one.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

 private:
  std::unique_ptr<QApplication> owned_;
};

class QtDriver : public QObject, public zforms::Driver, public zcontrols::ControlObserver, public BindingHost {
 public:
  // Installs itself as the driver and the observer; the destructor puts the previous ones back
  // and closes the windows still open.
  QtDriver();
  ~QtDriver() override;
  QtDriver(const QtDriver&) = delete;
  QtDriver& operator=(const QtDriver&) = delete;

  // The window of a loaded form (nullptr when it has none).
  QWidget* WindowOf(const zforms::Form& form) const;
  // Shows the window of a loaded form without showing the form (its activation does not run):
  // for layout checks and pictures. nullptr when the form is not loaded.
  QWidget* ShowWindowOnly(zforms::Form& form);
  // The widget that shows a control or a tree (nullptr when none).
  QWidget* WidgetOf(const zcontrols::Control* control) const { return WidgetOf(Subject(control)); }
  QWidget* WidgetOf(const zcontrols::TreeView* tree) const { return WidgetOf(Subject(tree)); }
  QWidget* WidgetOf(Subject subject) const override;
  // Applies every pending change to the widgets now.
  void Flush();
  // Number of modal loops running now.
  int ModalLoops() const { return static_cast<int>(loops_.size()); }

  // ---- BindingHost
  BindingRegistry& Bindings() override { return bound_; }
  void Act(const std::function<void()>& gesture) override;
  void MarkDirty(Binding* b) override;
  void Restacked() override { restacked_ = true; }
  void Forget(Binding* b) override;

  // ---- zforms::Driver
  void RunModal(zforms::Form& form) override;
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override;
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& defaultText) override;
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest& request) override;
  void PopupMenu(zforms::Form& form, zcontrols::Menu& menu) override;
  void DoEvents() override;
  void Beep() override;
  void FormLoaded(zforms::Form& form) override;
  void FormVisibilityChanged(zforms::Form& form) override;
  void FormUnloaded(zforms::Form& form) override;
  void FormChanged(zforms::Form& form) override;

  // ---- zcontrols::ControlObserver
  void ControlChanged(const zcontrols::Control& control) override;
  void TreeChanged(const zcontrols::TreeView& tree, const zcontrols::Node* node, zcontrols::TreeChange what) override;

 private:
  FormWindow* EnsureWindow(zforms::Form& form);
  void Schedule();
  // A change that shows at once came (a progress bar): every pending change is applied and the
  // windows painted, at the first such change since events last ran and then every kLiveMs, when
  // anything else waits to be shown.
  void ShowNow();
  static constexpr qint64 kLiveMs = 40;
  void ApplyScreenPointer();
  // Takes the windows of the forms that code hid off the screen: `kDue` those whose hide may take
  // effect now (not one that ended a modal show still returning to its caller), `kAll` every one.
  enum class Hides { kNone, kDue, kAll };
  void ApplyHides(Hides which);
  // Whether hiding `form` ends the innermost modal show, from that show's own loop (not from work
  // that lets events run inside it).
  bool EndsInnermostModal(const zforms::Form& form) const;
  void QuitLoopsOf(const zforms::Form& form);
  void Retire(std::unique_ptr<FormWindow> window);

  // First made and last gone: no error of the windows' code goes back into Qt (EntryGuard.h).
  GuardedDelivery guard_;
  zforms::Driver* previousDriver_ = nullptr;
  zcontrols::ControlObserver* previousObserver_ = nullptr;
  void Changed(Subject subject, const zcontrols::Control* control);
  // The window of each loaded form; an unloaded form's window retires, and goes once the event
  // loop that was running when it unloaded gets back to it (its widgets may be on the stack).
  std::unordered_map<const zforms::Form*, std::unique_ptr<FormWindow>> windows_;
  std::vector<std::unique_ptr<FormWindow>> retiring_;
  BindingRegistry bound_;
  std::unordered_set<Binding*> dirty_;
  std::unordered_set<FormWindow*> structureDirty_;
  std::unordered_set<FormWindow*> pendingShow_;
  // Windows of forms that code hid, still on the screen: a hide takes effect when events next run,
  // so a form hidden and shown again by one piece of work keeps its window (and the keyboard).
  // `endingModal_`: those whose hide ended their modal show, until that show has returned to its
  // caller (the caller of a hide-on-close dialog reads it and may show it again at once).
  std::unordered_set<FormWindow*> pendingHide_;
  std::unordered_set<FormWindow*> endingModal_;
  int doEvents_ = 0;  // DoEvents running now
  std::optional<Subject> lastSubject_;
  bool scheduled_ = false;
  bool flushing_ = false;
  bool showingNow_ = false;
  QElapsedTimer shownNow_;  // invalid until a ShowNow since events last ran
  bool restacked_ = false;
  struct Loop {
    const zforms::Form* form;
    QEventLoop* loop;
    int level;     // the event-loop level inside it
    int doEvents;  // DoEvents running when it started
  };
  std::vector<Loop> loops_;
  std::uint64_t pointerChanges_ = ~std::uint64_t{0};
  bool overrideCursor_ = false;
  HeldKeys heldKeys_;
};

}  // namespace zqt
