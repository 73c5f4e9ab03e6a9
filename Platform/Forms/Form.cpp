#include "Form.h"

#include <algorithm>
#include <exception>
#include <new>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "CommonServices/CommonServices.h"
#include "CommonServices/MessageBox.h"
#include "Driver.h"

namespace zforms {

namespace {
std::vector<Form*> g_loaded;
Form* g_active = nullptr;
int g_modalDepth = 0;
std::vector<std::shared_ptr<Form>> g_retired;

void Raise(const std::function<void()>& f) { zcontrols::GuardedCall(f); }
}  // namespace

using detail::TheDriver;

// The form's answer to IFontTarget: it lives as long as the form; references are not counted.
class Form::FontTargetObject : public zcom::services::IFontTarget {
 public:
  explicit FontTargetObject(Form& f) : form_(f) {}
  zcom::HRESULT QueryInterface(const zcom::IID& iid, void** out) override {
    if (!out) return zcom::E_POINTER;
    if (iid == zcom::IID_IUnknown || iid == zcom::services::IID_IFontTarget) {
      *out = static_cast<zcom::services::IFontTarget*>(this);
      return zcom::S_OK;
    }
    *out = nullptr;
    return zcom::E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
  zcom::HRESULT SetFontName(zcom::BSTR name) override {
    form_.SetFontName(std::u16string(zcom::BstrView(name)));
    return zcom::S_OK;
  }

 private:
  Form& form_;
};

Form::Form(std::u16string name) : name_(std::move(name)) {}

Form::~Form() {
  // A form destroyed while loaded (its default instance went away) leaves the driver too.
  if (IsLoaded()) TheDriver().FormUnloaded(*this);
  g_loaded.erase(std::remove(g_loaded.begin(), g_loaded.end(), this), g_loaded.end());
  if (g_active == this) g_active = nullptr;
}

void Form::CollectControls(zcontrols::ControlContainer& box, std::vector<zcontrols::Control*>& out) {
  for (zcontrols::Control* c : box.Children()) {
    out.push_back(c);
    if (auto* inner = dynamic_cast<zcontrols::ControlContainer*>(c)) CollectControls(*inner, out);
  }
}

zcontrols::Control* Form::FindControl(std::u16string_view name) { return FindControl<zcontrols::Control>(name); }

zcontrols::Control* Form::FindControl(std::u16string_view name, std::int16_t index) {
  for (zcontrols::Control* c : AllControls())
    if (c->Name() == name && c->Index() == index) return c;
  return nullptr;
}

void Form::AddNamedObject(std::u16string name, zcom::IUnknown* object) {
  namedObjects_.emplace_back(std::move(name), object);
}

zcom::IUnknown* Form::NamedObject(std::u16string_view name) const {
  for (const auto& [n, object] : namedObjects_)
    if (n == name) return object;
  return nullptr;
}

void Form::RaiseInitialize() {
  Raise([this] { Form_Initialize(); });
}

void Form::EnsureLoaded() {
  if (state_ != State::NotLoaded) return;
  if (released_) return;  // an unloaded instance stays unloaded; the default instance gives a new one
  state_ = State::Loading;
  g_loaded.push_back(this);
  TheDriver().FormLoaded(*this);
  Raise([this] { Form_Load(); });
  if (state_ == State::Loading) state_ = State::Loaded;
}

void Form::Load() { EnsureLoaded(); }

void Form::RaiseActivate() {
  if (!IsLoaded() || !visible_ || g_active == this) return;
  g_active = this;
  Raise([this] { Form_Activate(); });
}

void Form::SetVisible(bool on) {
  if (on) EnsureLoaded();
  if (!IsLoaded() || visible_ == on) return;
  visible_ = on;
  if (!on && g_active == this) g_active = nullptr;
  TheDriver().FormVisibilityChanged(*this);
}

void Form::Show(std::int16_t modal) {
  auto self = weak_from_this().lock();  // the modal loop may unload the form; keep the object
  EnsureLoaded();
  if (!IsLoaded()) return;  // unloaded itself while loading
  if (modal != vbModeless && visible_) throw zcom::ComError(400, "Form already displayed; can't show modally");
  Form* previous = g_active;
  // A modal show says so from its start to its return.
  struct Modal {
    Modal(bool* flag, bool on) : flag_(flag), was_(*flag) { *flag_ = was_ || on; }
    ~Modal() { *flag_ = was_; }
    bool* flag_;
    bool was_;
  } showing(&showingModally_, modal != vbModeless);
  SetVisible(true);
  RaiseActivate();
  if (modal == vbModeless) return;
  struct Depth {
    Depth() { ++g_modalDepth; }
    ~Depth() { --g_modalDepth; }
  } depth;
  // A wait that ends by an error unloads the form as the error leaves (see Form.h).
  struct UnloadIfFailed {
    ~UnloadIfFailed() {
      if (std::uncaught_exceptions() > errors) form.UnloadAnyway();
    }
    Form& form;
    int errors = std::uncaught_exceptions();
  } unloadIfFailed{*this};
  if (IsLoaded() && visible_) TheDriver().RunModal(*this);
  // The form that was active before gets the focus back.
  if (previous && previous != this && std::find(g_loaded.begin(), g_loaded.end(), previous) != g_loaded.end()) {
    previous->RaiseActivate();
  }
}

void Form::Hide() {
  EnsureLoaded();
  SetVisible(false);
}

bool Form::UnloadWith(std::int16_t mode) {
  if (!IsLoaded()) return true;
  auto self = weak_from_this().lock();
  std::int16_t cancel = 0;
  Raise([&] { Form_QueryUnload(cancel, mode); });
  if (cancel != 0 || !IsLoaded()) return !IsLoaded();
  Raise([&] { Form_Unload(cancel); });
  if (cancel != 0 || !IsLoaded()) return !IsLoaded();
  TakeDown();
  return true;
}

void Form::UnloadAnyway() noexcept {
  auto self = weak_from_this().lock();
  // First as the code's Unload does, then, when an event cancelled or threw, without asking.
  for (int attempt = 0; attempt < 2 && IsLoaded(); ++attempt) {
    try {
      if (attempt == 0)
        UnloadWith(vbFormCode);
      else
        TakeDown();
    } catch (...) {  // NOLINT(bugprone-empty-catch): the error that ended the wait is the one reported
    }
  }
}

void Form::TakeDown() {
  if (visible_) {
    visible_ = false;
    TheDriver().FormVisibilityChanged(*this);
  }
  if (g_active == this) g_active = nullptr;
  state_ = State::NotLoaded;
  released_ = true;
  g_loaded.erase(std::remove(g_loaded.begin(), g_loaded.end(), this), g_loaded.end());
  TheDriver().FormUnloaded(*this);
}

bool Form::Unload() { return UnloadWith(vbFormCode); }
bool Form::RequestClose(std::int16_t unloadMode) { return UnloadWith(unloadMode); }

std::u16string Form::Caption() {
  EnsureLoaded();
  return caption_;
}
void Form::SetCaption(std::u16string c) {
  EnsureLoaded();
  caption_ = std::move(c);
  TheDriver().FormChanged(*this);
}
void Form::SetEnabled(bool on) {
  EnsureLoaded();
  enabled_ = on;
  TheDriver().FormChanged(*this);
}
std::int16_t Form::MousePointer() {
  EnsureLoaded();
  return mousePointer_;
}
void Form::SetMousePointer(std::int16_t p) {
  EnsureLoaded();
  mousePointer_ = p;
  TheDriver().FormChanged(*this);
}
std::u16string Form::FontName() {
  EnsureLoaded();
  return fontName_;
}
void Form::SetFontName(std::u16string name) {
  EnsureLoaded();
  fontName_ = std::move(name);
  TheDriver().FormChanged(*this);
}

zcom::IUnknown* Form::FontTarget() {
  if (!fontTarget_) fontTarget_ = std::make_unique<FontTargetObject>(*this);
  return fontTarget_.get();
}

void Form::PopupMenu(zcontrols::Menu& menu) {
  EnsureLoaded();
  auto self = weak_from_this().lock();
  TheDriver().PopupMenu(*this, menu);
}

std::vector<Form*> LoadedForms() { return g_loaded; }
Form* ActiveForm() { return g_active; }
int ModalDepth() { return g_modalDepth; }

namespace detail {
void Retire(std::shared_ptr<Form> form) { g_retired.push_back(std::move(form)); }
bool CollectRetired() {
  if (g_modalDepth == 0 && zcontrols::EventDepth() == 0) g_retired.clear();
  return g_retired.empty();
}
}  // namespace detail

namespace {
// Without a driver every modal wait fails at once, naming what was shown.
class NoDriver : public Driver {
 public:
  [[noreturn]] static void Fail(const std::string& what) {
    throw zcontrols::ScriptAbort("no driver installed: " + what);
  }
  void RunModal(Form& f) override {
    f.SetVisible(false);
    Fail("modal show of form " + zcom::Utf16ToUtf8(f.Name()));
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    Fail("message box \"" + zcom::Utf16ToUtf8(title) + "\": " + zcom::Utf16ToUtf8(prompt));
  }
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string&,
                                         const std::u16string&) override {
    Fail("input box: " + zcom::Utf16ToUtf8(prompt));
  }
  std::optional<std::u16string> ShowSave(const SaveRequest& r) override {
    Fail("save dialog \"" + zcom::Utf16ToUtf8(r.title) + "\"");
  }
  void PopupMenu(Form&, zcontrols::Menu& m) override { Fail("popup menu " + zcom::Utf16ToUtf8(m.Name())); }
  void DoEvents() override {}
  void Beep() override {}
};

Driver* g_driver = nullptr;
}  // namespace

Driver& detail::TheDriver() {
  // Never destroyed, as forms held by a library's statics may unload after this library's own
  // function-local statics have gone, at process exit; yet not allocated either: it lives in this
  // library's own storage, which goes when the library is unloaded (it holds nothing to free).
  alignas(NoDriver) static unsigned char storage[sizeof(NoDriver)];
  static NoDriver* const none = new (storage) NoDriver;
  return g_driver ? *g_driver : *none;
}

Driver* CurrentDriver() { return g_driver; }

Driver* SetDriver(Driver* driver) {
  Driver* previous = g_driver;
  g_driver = driver;
  if (driver) {
    zcom::services::SetMessageBoxHandler([](const std::u16string& title, const std::u16string& prompt,
                                            std::int32_t style) { MsgBox(prompt, style, title); });
  } else {
    zcom::services::SetMessageBoxHandler({});
  }
  return previous;
}

void DoEvents() { TheDriver().DoEvents(); }
void Beep() { TheDriver().Beep(); }
std::int32_t MsgBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) {
  return TheDriver().MessageBox(prompt, style, title);
}
std::u16string InputBox(const std::u16string& prompt, const std::u16string& title, const std::u16string& defaultText) {
  return TheDriver().InputBox(prompt, title, defaultText).value_or(u"");
}

}  // namespace zforms
