// The rule of the windows' multi-step procedures (closing a session, unloading, a press in a tree):
// each step is attempted on its own, a step that fails is passed over and the next one runs. A
// scripted user's abort still ends the whole procedure.
#pragma once
#include <exception>
#include <functional>

#include "Controls/Control.h"

namespace zelmar::ftp {

inline void Attempt(const std::function<void()>& step) {
  try {
    step();
  } catch (const zcontrols::ScriptAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

}  // namespace zelmar::ftp
