/*
 * Setters that keep Min < Max and Min <= Value <= Max, checking before writing so a rejected value
 * leaves state untouched.
 */
#include "ProgressBar.h"

#include "Com/ComError.h"

namespace zcontrols {

namespace {
[[noreturn]] void InvalidValue() { throw zcom::ComError(380, "Invalid property value"); }
}  // namespace

void ProgressBar::SetMin(double v) {
  if (v >= max_) InvalidValue();
  min_ = v;
  // Clamps Value up: with Value 5, SetMin(10) makes Value 10.
  if (value_ < min_) value_ = min_;
  NotifyChanged(*this);
}

void ProgressBar::SetMax(double v) {
  if (v <= min_) InvalidValue();
  max_ = v;
  if (value_ > max_) value_ = max_;
  NotifyChanged(*this);
}

void ProgressBar::SetValue(double v) {
  if (v < min_ || v > max_) InvalidValue();
  value_ = v;
  NotifyChanged(*this);
}

}  // namespace zcontrols
