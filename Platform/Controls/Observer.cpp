/*
 * Keeps the process-wide observer that NotifyChanged reads; swapping returns the previous one so a
 * caller can restore it.
 */
#include "Observer.h"

namespace zcontrols {

namespace detail {
ControlObserver* g_controlObserver = nullptr;
}  // namespace detail

ControlObserver* SetControlObserver(ControlObserver* observer) {
  ControlObserver* previous = detail::g_controlObserver;
  detail::g_controlObserver = observer;
  return previous;
}

}  // namespace zcontrols
