// How zhost's built-in users find a window's controls by name: through the forms engine's own
// lookup, so that the host needs no window's header.
#pragma once
#include <string_view>
#include <vector>

#include "Controls/Control.h"
#include "Forms/Form.h"

namespace zhost {

// Every control of the container, depth first, those inside frames included.
inline void WalkControls(zcontrols::ControlContainer& box, std::vector<zcontrols::Control*>& out) {
  for (zcontrols::Control* c : box.Children()) {
    out.push_back(c);
    if (auto* inner = dynamic_cast<zcontrols::ControlContainer*>(c)) WalkControls(*inner, out);
  }
}

// The form's control of that name and type (inside frames too), or nullptr.
template <class T>
T* FindControl(zforms::Form& f, std::u16string_view name) {
  return f.FindControl<T>(name);
}

}  // namespace zhost
