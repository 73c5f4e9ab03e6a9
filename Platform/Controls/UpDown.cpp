/*
 * Keeps an integer value within the span of min_ and max_, taken in either order, and copies it
 * into an optional buddy TextBox as decimal text. SetValue and each arrow step clamp the value,
 * notify, rewrite the buddy and raise Change only when the value moved. Before moving, a step
 * rereads the buddy, so a number the user typed counts.
 */
#include "UpDown.h"

#include <algorithm>
#include <string>

namespace zcontrols {

namespace {
// The buddy's text as a number: leading blanks, an optional sign and digits; nullopt otherwise.
bool ParseInt(const std::u16string& t, std::int64_t* out) {
  std::size_t i = 0;
  while (i < t.size() && t[i] == u' ') ++i;
  bool neg = false;
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) neg = t[i++] == u'-';
  if (i >= t.size()) return false;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return false;
    v = v * 10 + (t[i] - u'0');
    // Stops once the magnitude passes 1<<40, which keeps v * 10 far inside int64, so a long run of
    // digits counts as unreadable.
    if (v > (1LL << 40)) return false;
  }
  *out = neg ? -v : v;
  return true;
}
}  // namespace

void UpDown::SetRange(std::int32_t min, std::int32_t max) {
  min_ = min;
  max_ = max;
  // Clamps without rewriting the buddy or raising Change.
  value_ = std::clamp(value_, std::min(min_, max_), std::max(min_, max_));
  NotifyChanged(*this);
}

void UpDown::SetValue(std::int32_t v) {
  v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  bool moved = v != value_;
  value_ = v;
  NotifyChanged(*this);
  WriteBuddy();
  if (moved) Change();
}

void UpDown::WriteBuddy() {
  if (buddy_) {
    std::string s = std::to_string(value_);
    buddy_->SetText(std::u16string(s.begin(), s.end()));
  }
}

bool UpDown::Step(int direction) {
  if (!InputEnabled() || !Visible()) return false;
  std::int64_t current = value_;
  // On a failed parse, current keeps value_, so "abc" in the buddy steps from the last value.
  if (buddy_) ParseInt(buddy_->Text(), &current);
  std::int64_t lo = std::min(min_, max_), hi = std::max(min_, max_);
  current = std::clamp<std::int64_t>(current, lo, hi);
  std::int64_t step = static_cast<std::int64_t>(increment_) * direction * (min_ > max_ ? -1 : 1);
  std::int64_t next = current + step;
  // Without wrap_ the value sticks at the end: range 1..365 at 365 plus 1 gives 366 > hi, so 365.
  // With wrap_ it becomes 1.
  if (next > hi) next = wrap_ ? lo : hi;
  if (next < lo) next = wrap_ ? hi : lo;
  bool moved = next != value_;
  value_ = static_cast<std::int32_t>(next);
  NotifyChanged(*this);
  WriteBuddy();
  if (moved) Change();
  return true;
}

}  // namespace zcontrols
