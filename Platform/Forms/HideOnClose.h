// The hide-on-close dialog: the caller fills the form, shows it modally, reads its results
// after it has hidden itself, sets CanUnload and unloads it. While CanUnload is False, every
// close request (close box, window menu, Unload from code) is refused and the form only hides.
#pragma once
#include "Form.h"

namespace zforms {

class HideOnCloseForm : public Form {
 public:
  using Form::Form;
  // False from load until the caller lets the form unload.
  bool CanUnload = false;

 protected:
  // What the form does on a refused close before it hides (nothing by default).
  virtual void OnCloseRefused() {}
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override {
    if (CanUnload) return;
    Cancel = 1;
    OnCloseRefused();
    Hide();
  }
};

// The caller's side of the protocol as a scope: when the scope ends, however it ends, a form
// still loaded gets CanUnload True and is unloaded.
//
//   zforms::UnloadAtExit<FrmItems> unload(frmItems());
//   frmItems()->Show(zforms::vbModal);
//   ... read the results ...
template <class F>
class UnloadAtExit {
 public:
  explicit UnloadAtExit(DefaultInstance<F>& form) : form_(form) {}
  UnloadAtExit(const UnloadAtExit&) = delete;
  UnloadAtExit& operator=(const UnloadAtExit&) = delete;
  ~UnloadAtExit() {
    if (!form_.IsLoaded()) return;
    try {
      form_->CanUnload = true;
      form_->Unload();
    } catch (...) {  // a destructor lets nothing out; the form's handlers report their own errors
    }
  }

 private:
  DefaultInstance<F>& form_;
};

}  // namespace zforms
