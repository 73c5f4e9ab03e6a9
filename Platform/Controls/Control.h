// What every control shares: a name, a place inside a container (form, frame, menu), the
// Enabled/Visible/Tag state, and events whose handlers run under the platform's error guard.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Observer.h"

namespace zcontrols {

// Thrown by a test driver when the scripted user cannot go on (an unscripted modal, a wrong
// form). The event guard lets it pass so the test sees it; every other error stays inside.
class ScriptAbort : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the guard reports an error that escaped an event handler: number and text.
// The default sink writes "Run-time error <number>: <text>" on standard error.
using EventErrorSink = std::function<void(std::int32_t number, const std::string& text)>;
EventErrorSink SetEventErrorSink(EventErrorSink sink);  // returns the previous one; empty = default

// Runs one handler: a zcom::ComError or any other exception it raises is reported to the sink
// and the program goes on (a ScriptAbort passes through).
void GuardedCall(const std::function<void()>& handler);
// Reports the error being handled (call it inside a catch block) to the sink, as the guard does:
// a zcom::ComError with its number and description, any other with 440 and its text.
void ReportCaughtError() noexcept;
// Number of guarded handlers running right now (0 outside every event).
int EventDepth();

// A caption as it shows where access keys are not drawn: "&&" becomes "&", a lone "&" goes
// ("&Supprimer le dossier..." gives "Supprimer le dossier...").
std::u16string WithoutAccessKeys(std::u16string_view caption);

// An event of a control. The form assigns one handler; raising it with no handler does nothing.
template <class... A>
class Event {
 public:
  Event& operator=(std::function<void(A...)> handler) {
    handler_ = std::move(handler);
    return *this;
  }
  explicit operator bool() const { return static_cast<bool>(handler_); }
  void operator()(A... args) const {
    if (!handler_) return;
    auto h = handler_;  // the handler may replace itself while it runs
    GuardedCall([&] { h(args...); });
  }

 private:
  std::function<void(A...)> handler_;
};

class Control;

// Something that holds controls: a form, a frame, a menu. Disabling it disables what it holds
// without changing their own Enabled.
class ControlContainer {
 public:
  ControlContainer() = default;
  ControlContainer(const ControlContainer&) = delete;
  ControlContainer& operator=(const ControlContainer&) = delete;
  virtual ~ControlContainer();
  // Whether the controls inside can take input.
  virtual bool InputEnabled() const = 0;
  // Places a control inside this container (it leaves its former one).
  void Hold(Control& c);
  const std::vector<Control*>& Children() const { return children_; }

 private:
  friend class Control;
  std::vector<Control*> children_;
};

class Control {
 public:
  explicit Control(std::u16string name = u"") : name_(std::move(name)) {}
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::u16string& Name() const { return name_; }
  // Position in a control array, -1 for a single control.
  std::int16_t Index() const { return index_; }
  void SetIndex(std::int16_t i) { index_ = i; }

  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool on) {
    enabled_ = on;
    NotifyChanged(*this);
  }
  bool Visible() const { return visible_; }
  virtual void SetVisible(bool on) {
    visible_ = on;
    NotifyChanged(*this);
  }
  const std::u16string& Tag() const { return tag_; }
  void SetTag(std::u16string t) { tag_ = std::move(t); }
  const std::u16string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(std::u16string t) {
    toolTip_ = std::move(t);
    NotifyChanged(*this);
  }

  // Enabled, and every container around it enabled too: what user input needs.
  bool InputEnabled() const { return enabled_ && (!container_ || container_->InputEnabled()); }
  ControlContainer* Container() const { return container_; }

  // ZOrder(0) brings the control in front of its siblings, ZOrder(1) sends it behind them.
  void ZOrder(int position = 0);
  long ZStamp() const { return zstamp_; }

 private:
  friend class ControlContainer;
  std::u16string name_;
  std::int16_t index_ = -1;
  bool enabled_ = true;
  bool visible_ = true;
  std::u16string tag_;
  std::u16string toolTip_;
  ControlContainer* container_ = nullptr;
  long zstamp_ = 0;
};

// A control array: elements by Index (menu items, option buttons). Elements added later (the
// Load statement at run time) join the same container; a Click of any element raises the
// array's Click(Index) when the element type has a Click.
template <class T>
class ControlArray {
 public:
  explicit ControlArray(std::u16string name = u"") : name_(std::move(name)) {}
  const std::u16string& Name() const { return name_; }

  T& Add(std::int16_t index) {
    auto& slot = items_[index];
    if (slot) throw std::invalid_argument("control array element already exists");
    slot = std::make_unique<T>(name_);
    slot->SetIndex(index);
    if (container_) container_->Hold(*slot);
    if constexpr (requires(T & t) { t.Click = std::function<void()>(); }) {
      slot->Click = [this, index] { Click(index); };
    }
    return *slot;
  }
  bool Exists(std::int16_t index) const { return items_.count(index) != 0; }
  // The element; a missing index raises error 340.
  T& operator[](std::int16_t index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void PlaceIn(ControlContainer& c) {
    container_ = &c;
    for (auto& [i, e] : items_) c.Hold(*e);
  }
  template <class F>
  void ForEach(F f) const {
    for (auto& [i, e] : items_) f(*e);
  }

  Event<std::int16_t> Click;

 private:
  std::u16string name_;
  std::map<std::int16_t, std::unique_ptr<T>> items_;
  ControlContainer* container_ = nullptr;
};

[[noreturn]] void RaiseNoSuchElement(const std::u16string& name, int index);

template <class T>
T& ControlArray<T>::operator[](std::int16_t index) const {
  auto it = items_.find(index);
  if (it == items_.end()) RaiseNoSuchElement(name_, index);
  return *it->second;
}

}  // namespace zcontrols
