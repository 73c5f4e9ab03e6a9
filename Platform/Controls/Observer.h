// The one seam through which the controls tell a window driver that something it shows has
// changed. Every setter of a control, of its items (rows, columns, nodes, buttons, panels, tabs)
// and every gesture that changes the state reports the control it belongs to; the driver
// refreshes that control's widget. With no observer installed (the headless path) a report is
// one load of a pointer and a branch.
#pragma once

namespace zcontrols {

class Control;
class TreeView;

class ControlObserver {
 public:
  // `control` (or something it holds) changed, or it was placed into a container.
  virtual void ControlChanged(const Control& control) = 0;
  // A node of `tree`, or the tree's own state, changed.
  virtual void TreeChanged(const TreeView& tree) = 0;

 protected:
  ~ControlObserver() = default;
};

// Installs the process-wide observer (nullptr = none); returns the previous one.
ControlObserver* SetControlObserver(ControlObserver* observer);

namespace detail {
// Shared by every library loaded into a host (hosts export their symbols).
extern ControlObserver* g_controlObserver;
}  // namespace detail

inline void NotifyChanged(const Control& control) {
  if (ControlObserver* o = detail::g_controlObserver) o->ControlChanged(control);
}
inline void NotifyChanged(const TreeView& tree) {
  if (ControlObserver* o = detail::g_controlObserver) o->TreeChanged(tree);
}

}  // namespace zcontrols
