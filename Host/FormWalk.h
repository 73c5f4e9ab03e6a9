// How zhost's built-in users find a window's controls by name.
#pragma once
#include <string_view>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Forms/Form.h"

namespace zhost {

// Every control of the container, depth first, those inside frames included.
inline void WalkControls(zcontrols::ControlContainer& box, std::vector<zcontrols::Control*>& out) {
  for (zcontrols::Control* c : box.Children()) {
    out.push_back(c);
    if (auto* inner = dynamic_cast<zcontrols::ControlContainer*>(c)) WalkControls(*inner, out);
  }
}

// The form's control of that name and type, or nullptr.
template <class T>
T* FindControl(zforms::Form& f, std::u16string_view name) {
  std::vector<zcontrols::Control*> all;
  WalkControls(f, all);
  for (zcontrols::Control* c : all)
    if (c->Name() == name)
      if (auto* t = dynamic_cast<T*>(c)) return t;
  return nullptr;
}

}  // namespace zhost
