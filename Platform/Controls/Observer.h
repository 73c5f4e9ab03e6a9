// The one seam through which the controls tell a window driver that something it shows has
// changed. Every setter of a control, of its items (rows, columns, nodes, buttons, panels, tabs)
// and every gesture that changes the state reports the control it belongs to; the driver
// refreshes that control's widget. A tree also says which node changed and how, so that a
// driver showing 20,000 nodes refreshes only what changed. With no observer installed (the
// headless path) a report is one load of a pointer and a branch.
#pragma once

namespace zcontrols {

class Control;
class Node;
class TreeView;

// What changed in a tree. The node is given for kAdded, kNodeChanged, kRemoving and kOrder.
enum class TreeChange {
  kState,        // the selection, the drop highlight or the scroll position; no node's row changed
  kAdded,        // the node was just added (it is linked in its place)
  kNodeChanged,  // the node's text, pictures or expanded state changed (a new text in a sorted level
                 // is also reported as kOrder of the parent)
  kOrder,        // the displayed order of the node's children (nullptr: the top level) may have changed
  kRemoving,     // the node and its subtree are about to be removed (still linked and whole)
  kCleared,      // every node was removed
  kAll,          // anything may have changed (the image list the pictures refer to)
};

class ControlObserver {
 public:
  // `control` (or something it holds) changed, or it was placed into a container.
  virtual void ControlChanged(const Control& control) = 0;
  // A node of `tree`, or the tree's own state, changed (see TreeChange for `node`).
  virtual void TreeChanged(const TreeView& tree, const Node* node, TreeChange what) = 0;

 protected:
  ~ControlObserver() = default;
};

// Installs the process-wide observer (nullptr = none); returns the previous one.
ControlObserver* SetControlObserver(ControlObserver* observer);

namespace detail {
// One for the process: it lives in the platform library, which the host and every library link.
extern ControlObserver* g_controlObserver;
}  // namespace detail

inline void NotifyChanged(const Control& control) {
  if (ControlObserver* o = detail::g_controlObserver) o->ControlChanged(control);
}
inline void NotifyChanged(const TreeView& tree, const Node* node = nullptr, TreeChange what = TreeChange::kState) {
  if (ControlObserver* o = detail::g_controlObserver) o->TreeChanged(tree, node, what);
}

}  // namespace zcontrols
