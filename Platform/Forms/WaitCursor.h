// The hourglass for the length of a scope: sets the screen's (or a form's) mouse pointer to the
// hourglass and puts back the pointer it found when the scope ends, exceptions included.
//
//   {
//     zforms::WaitCursor wait;          // the screen pointer
//     ... long work ...
//   }                                    // the previous pointer again
//
// BusyPointer is the same for windows whose every step ends with the default pointer, whatever
// showed before the step (a listing, a file write): the hourglass for the scope, then the default.
#pragma once
#include <cstdint>

#include "Controls/Screen.h"
#include "Forms/Form.h"

namespace zforms {

class WaitCursor {
 public:
  WaitCursor() : previous_(zcontrols::Screen::MousePointer()) {
    zcontrols::Screen::SetMousePointer(zcontrols::kHourglass);
  }
  explicit WaitCursor(Form& form) : form_(&form), previous_(form.MousePointer()) { form.SetMousePointer(vbHourglass); }
  ~WaitCursor() {
    if (form_) {
      if (form_->IsLoaded()) form_->SetMousePointer(previous_);
    } else {
      zcontrols::Screen::SetMousePointer(previous_);
    }
  }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  Form* form_ = nullptr;
  std::int16_t previous_;
};

class BusyPointer {
 public:
  BusyPointer() { zcontrols::Screen::SetMousePointer(zcontrols::kHourglass); }
  ~BusyPointer() { zcontrols::Screen::SetMousePointer(zcontrols::kDefault); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;
};

}  // namespace zforms
