// The up-down (spin) control with a buddy text box: a step reads the number in the buddy,
// moves it by Increment within Min..Max and writes it back into the buddy's Text, which raises
// the buddy's Change.
#pragma once
#include <cstdint>

#include "Control.h"
#include "Intrinsic.h"

namespace zcontrols {

class UpDown : public Control {
 public:
  using Control::Control;
  std::int32_t Min() const { return min_; }
  std::int32_t Max() const { return max_; }
  // Min and Max in one go (Min may exceed Max: the arrows then run backwards).
  void SetRange(std::int32_t min, std::int32_t max);
  std::int32_t Value() const { return value_; }
  // Clamped into the range; writes the buddy; raises Change when the value moved.
  void SetValue(std::int32_t v);
  std::int32_t Increment() const { return increment_; }
  void SetIncrement(std::int32_t i) { increment_ = i; }
  bool Wrap() const { return wrap_; }
  void SetWrap(bool on) { wrap_ = on; }
  TextBox* Buddy() const { return buddy_; }
  void SetBuddy(TextBox* box) {
    buddy_ = box;
    NotifyChanged(*this);
  }

  // One click on the arrows.
  bool UserUp() { return Step(+1); }
  bool UserDown() { return Step(-1); }

  Event<> Change;

 private:
  bool Step(int direction);
  void WriteBuddy();
  std::int32_t min_ = 0;
  std::int32_t max_ = 10;
  std::int32_t value_ = 0;
  std::int32_t increment_ = 1;
  bool wrap_ = false;
  TextBox* buddy_ = nullptr;
};

}  // namespace zcontrols
