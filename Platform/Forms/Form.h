// Forms with the platform's default-instance behaviour.
//
// A form class derives from Form, holds its controls as Ctl<...> members and its public
// variables as plain members, and overrides the Form_* events it handles. Code reaches the form
// through a DefaultInstance<...>: the first reference creates the instance (Initialize); Load,
// Show, a form property or the first touch of a control through Ctl loads it (Load); setting a
// public variable does not. Unload (QueryUnload, Unload) releases the instance, so the next
// reference creates a fresh one. Show(vbModal) returns when the form hides or unloads.
//
// Threads: the forms engine belongs to one thread, the one that runs the forms (the program's
// user-interface thread; with the real-window driver, the thread of the QApplication). Its
// process-wide state (the loaded forms, the active form, the modal depth, the retired instances,
// the current driver and the control observer) has no lock: forms, their controls and the
// functions of this header, Driver.h and ScriptedUser.h are used from that thread only. Other
// threads hand their results to it (the screen pointer of Controls/Screen.h alone may be set
// from any thread).
//
// Module state: the component libraries live by the same rule. A host calls every library from
// its user-interface thread, so a library keeps what its objects share (the settings its classes
// hold for the whole library, its forms' default instances, its text catalogue, its
// CommonServices holder) in plain statics, one copy per load of the library, with no lock. Never
// thread_local: the C library keeps a library whose thread-local objects have destructors mapped
// until the thread that made them ends, so a library the registry frees would stay loaded and the
// next object would start with the previous one's state. Freed, a library is unmapped; loaded
// again, it starts afresh.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Com/Unknown.h"
#include "Controls/Control.h"
#include "Controls/Intrinsic.h"
#include "Layout.h"

namespace zforms {

inline constexpr std::int16_t vbModeless = 0;
inline constexpr std::int16_t vbModal = 1;

// QueryUnload's UnloadMode: why the form is asked to unload.
inline constexpr std::int16_t vbFormControlMenu = 0;  // the close box or window menu
inline constexpr std::int16_t vbFormCode = 1;         // the Unload statement
inline constexpr std::int16_t vbAppWindows = 2;
inline constexpr std::int16_t vbAppTaskManager = 3;

// Mouse pointers.
inline constexpr std::int16_t vbDefault = 0;
inline constexpr std::int16_t vbHourglass = 11;
inline constexpr std::int16_t vbNoDrop = 12;

// The language of a form's texts. The platform speaks it in the form's window too: the buttons
// and texts of its own dialogs shown over it, its dates.
enum class Language : std::uint8_t { kEnglish, kFrench };

class Form : public zcontrols::ControlContainer, public std::enable_shared_from_this<Form> {
 public:
  explicit Form(std::u16string name);
  ~Form() override;

  const std::u16string& Name() const { return name_; }

  // The Load statement: loads the form when it is not loaded.
  void Load();
  // Loads, shows, activates. Modal: returns when the form is hidden or unloaded (error 400 when
  // it is already visible). A modal wait that fails (the driver throws: a script that gave up,
  // no driver installed) unloads the form before the error goes on, whatever its QueryUnload and
  // Unload say, so that no form outlives the call that showed it and the next call starts afresh.
  void Show(std::int16_t modal = vbModeless);
  // Loads the form if needed and hides it; a modal show of it returns.
  void Hide();
  // The Unload statement: QueryUnload(vbFormCode), then Unload; either can cancel. True when the
  // form is no longer loaded.
  bool Unload();
  // A close request from outside the code (the close box: vbFormControlMenu); true when the
  // form unloaded, false when QueryUnload or Unload cancelled it.
  bool RequestClose(std::int16_t unloadMode = vbFormControlMenu);

  bool IsLoaded() const { return state_ == State::Loaded || state_ == State::Loading; }
  // True once the form has been unloaded: its default instance has let go of it.
  bool IsReleased() const { return released_; }
  // Reading Visible does not load the form.
  bool Visible() const { return visible_; }
  // True from the start of a modal Show to its return: what runs before its loop (Form_Activate
  // letting events run) already meets a modal window.
  bool ShowingModally() const { return showingModally_; }
  void SetVisible(bool on);

  std::u16string Caption();
  void SetCaption(std::u16string c);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on);
  std::int16_t MousePointer();
  void SetMousePointer(std::int16_t p);
  std::u16string FontName();
  void SetFontName(std::u16string name);
  // Set by the form's code when it loads (English until then); does not load the form.
  Language TextLanguage() const { return language_; }
  void SetTextLanguage(Language language) { language_ = language; }
  // The form as an object that answers IFontTarget (for CommonServices.ApplyFont). Owned by the
  // form: valid while the form lives.
  zcom::IUnknown* FontTarget();
  // Shows a popup menu at the pointer; returns when it closes (after the chosen item's Click).
  void PopupMenu(zcontrols::Menu& menu);

  bool InputEnabled() const override { return enabled_; }

  // Finding a form's parts by name, for code that does not know the form's class (a host's
  // built-in user, a test). FindControl searches every control of the form depth first, those
  // inside frames included; the typed form gives the first control of that name and type.
  zcontrols::Control* FindControl(std::u16string_view name);
  template <class T>
  T* FindControl(std::u16string_view name) {
    for (zcontrols::Control* c : AllControls())
      if (c->Name() == name)
        if (auto* t = dynamic_cast<T*>(c)) return t;
    return nullptr;
  }
  // Every control of the form, depth first, those inside frames included.
  std::vector<zcontrols::Control*> AllControls() {
    std::vector<zcontrols::Control*> all;
    CollectControls(*this, all);
    return all;
  }
  // The element `index` of the control array `name` (an option button, a menu item), or nullptr.
  zcontrols::Control* FindControl(std::u16string_view name, std::int16_t index);
  // Objects the form owns that are not controls (a tree view with its own lifetime), named by the
  // form's constructor. NamedObject gives nullptr for an unknown name; the pointer stays valid
  // while the form lives. Reading it does not load the form.
  void AddNamedObject(std::u16string name, zcom::IUnknown* object);
  zcom::IUnknown* NamedObject(std::u16string_view name) const;
  // Where the controls stand in a real window (filled by the form's constructor).
  FormLayout& Layout() { return layout_; }
  const FormLayout& Layout() const { return layout_; }

  // Loads the form unless it is loaded or loading (what a control touch does).
  void EnsureLoaded();

  // Used by the driver; not for form code.
  void RaiseInitialize();
  void RaiseActivate();

 protected:
  virtual void Form_Initialize() {}
  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  virtual void Form_QueryUnload(std::int16_t& /*Cancel*/, std::int16_t /*UnloadMode*/) {}
  virtual void Form_Unload(std::int16_t& /*Cancel*/) {}

 private:
  enum class State { NotLoaded, Loading, Loaded };
  static void CollectControls(zcontrols::ControlContainer& box, std::vector<zcontrols::Control*>& out);
  bool UnloadWith(std::int16_t mode);
  // Unloads the form whatever its events do (they run, and what they throw is dropped).
  void UnloadAnyway() noexcept;
  // The unloading itself, once the events agreed.
  void TakeDown();
  class FontTargetObject;

  std::u16string name_;
  State state_ = State::NotLoaded;
  bool released_ = false;
  bool visible_ = false;
  bool showingModally_ = false;
  bool enabled_ = true;
  std::u16string caption_;
  std::int16_t mousePointer_ = vbDefault;
  std::u16string fontName_ = u"MS Sans Serif";
  Language language_ = Language::kEnglish;
  std::unique_ptr<FontTargetObject> fontTarget_;
  std::vector<std::pair<std::u16string, zcom::IUnknown*>> namedObjects_;
  FormLayout layout_;
};

// A control of a form. The first touch (->, *, or the conversion to the control) loads the form;
// Design() reaches the control without loading it: the form's constructor uses it to wire
// events and set design-time properties.
template <class C>
class Ctl {
 public:
  template <class... A>
  explicit Ctl(Form* owner, A&&... args) : owner_(owner), c_(std::forward<A>(args)...) {
    if constexpr (std::is_base_of_v<zcontrols::Control, C>) {
      owner->Hold(c_);
    } else if constexpr (requires(C & c) { c.PlaceIn(*owner); }) {
      c_.PlaceIn(*owner);
    }
  }
  Ctl(const Ctl&) = delete;
  Ctl& operator=(const Ctl&) = delete;

  C* operator->() {
    owner_->EnsureLoaded();
    return &c_;
  }
  C& operator*() {
    owner_->EnsureLoaded();
    return c_;
  }
  operator C&() { return **this; }
  C& Design() { return c_; }

 private:
  Form* owner_;
  C c_;
};

// Every form loaded right now, in load order.
std::vector<Form*> LoadedForms();
// The active form (the one last activated and still shown), or nullptr.
Form* ActiveForm();
// Number of modal shows running right now.
int ModalDepth();

namespace detail {
// Keeps an unloaded instance alive until no event handler or modal show can still be running
// inside it. CollectRetired lets them go when none is running, and answers whether none is left:
// a library whose forms are still kept so must not be unloaded (their code goes with it).
void Retire(std::shared_ptr<Form> form);
bool CollectRetired();
}  // namespace detail

// The default instance of form class F: created by the first reference, replaced by a fresh one
// after the form unloads.
template <class F>
class DefaultInstance {
 public:
  F* operator->() { return &Get(); }
  F& operator*() { return Get(); }
  F& Get() {
    if (!inst_ || inst_->IsReleased()) {
      if (inst_) detail::Retire(std::move(inst_));
      detail::CollectRetired();
      inst_ = std::make_shared<F>();
      inst_->RaiseInitialize();
    }
    return *inst_;
  }
  // Whether an instance exists and is loaded; creates nothing.
  bool IsLoaded() const { return inst_ && !inst_->IsReleased() && inst_->IsLoaded(); }
  // Whether an instance exists (loaded or not).
  bool Exists() const { return inst_ && !inst_->IsReleased(); }
  // Lets go of an instance that is not loaded ("Set form = Nothing"); a loaded form stays.
  void Release() {
    if (inst_ && !inst_->IsLoaded()) {
      detail::Retire(std::move(inst_));
      detail::CollectRetired();
    }
  }

 private:
  std::shared_ptr<F> inst_;
};

}  // namespace zforms
