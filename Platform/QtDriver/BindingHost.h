// What a form's window and its controls' bindings need from the driver that owns them, and
// nothing more: the registry of bindings by what they show, running a gesture, marking a binding
// for its next refresh, noting that widgets were restacked, letting a binding go, and finding the
// widget that shows a control or a tree. The driver implements it; windows and bindings hold a
// reference to it and never see the driver itself. Calls come on the thread that runs the forms.
#pragma once
#include <functional>
#include <unordered_map>
#include <variant>

class QWidget;

namespace zcontrols {
class Control;
class TreeView;
}  // namespace zcontrols

namespace zqt {

class Binding;

// What a binding shows: a control of a form, or a tree view that is an object of a form.
using Subject = std::variant<const zcontrols::Control*, const zcontrols::TreeView*>;

// Which binding shows what, across the windows of one driver. A subject known with no binding
// is a control that has no widget of its own (a menu item's menu binding stands for it).
class BindingRegistry {
 public:
  bool Knows(Subject s) const { return bound_.count(s) != 0; }
  // The binding, or nullptr (unknown, or known without a widget).
  Binding* Of(Subject s) const {
    auto it = bound_.find(s);
    return it == bound_.end() ? nullptr : it->second;
  }
  void Remember(Subject s, Binding* b) { bound_[s] = b; }
  // Every subject the binding shows, and the binding's control, are forgotten.
  void Forget(const Binding* b);

 private:
  std::unordered_map<Subject, Binding*> bound_;
};

class BindingHost {
 public:
  // The bindings of the windows, by what they show (the windows fill it).
  virtual BindingRegistry& Bindings() = 0;
  // Runs a gesture from a widget: errors stay inside (reported on the forms' error path, as an
  // event handler's are), and the widgets show the result at once.
  virtual void Act(const std::function<void()>& gesture) = 0;
  // Marks a binding for its next refresh (nothing for nullptr or a detached binding).
  virtual void MarkDirty(Binding* b) = 0;
  // A widget came in front of its siblings, went behind them, or was shown or hidden: which
  // widgets lie behind others is worked out again once the pending changes are applied.
  virtual void Restacked() = 0;
  // The binding goes: it is neither refreshed nor found again.
  virtual void Forget(Binding* b) = 0;
  // The widget that shows a control or a tree (nullptr when none).
  virtual QWidget* WidgetOf(Subject subject) const = 0;

 protected:
  ~BindingHost() = default;
};

}  // namespace zqt
