// The progress bar: Min < Max and Min <= Value <= Max always. A Min or Max that would empty the
// range, or a Value outside it, raises error 380 and changes nothing; a range that shrinks past
// the Value takes the Value with it.
#pragma once
#include "Control.h"

namespace zcontrols {

class ProgressBar : public Control {
 public:
  using Control::Control;
  double Min() const { return min_; }
  void SetMin(double v);
  double Max() const { return max_; }
  void SetMax(double v);
  double Value() const { return value_; }
  void SetValue(double v);

 private:
  double min_ = 0;
  double max_ = 100;
  double value_ = 0;
};

}  // namespace zcontrols
