// How zhost's built-in users find a window's controls by name: through the forms engine's own
// lookup, so that the host needs no window's header.
#pragma once
#include <string_view>

#include "Forms/Form.h"

namespace zhost {

// The form's control of that name and type (inside frames too), or nullptr.
template <class T>
T* FindControl(zforms::Form& f, std::u16string_view name) {
  return f.FindControl<T>(name);
}

}  // namespace zhost
