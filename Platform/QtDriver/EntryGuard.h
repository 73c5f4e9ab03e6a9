// No error of ours goes back into the window system. Qt lets no exception pass through its own
// code: one that leaves an event handler ends the process. Every place where Qt calls our code
// therefore runs it inside Guarded, which ends whatever it throws there, reports it on the forms'
// error path (zcontrols::ReportCaughtError: the host's event error sink, or "Run-time error N:
// text" on standard error) and lets the program go on, its windows working.
//
// Qt calls our code from event delivery (event filters, our widgets' event handlers, paint and
// resize, timers, queued calls, and the slots, models, delegates and styles that Qt reaches from
// those), and GuardedDelivery puts every delivery on the application's thread inside Guarded,
// whoever made the application object (zqt::Application, or a host's own, with or without its
// own notify). The places Qt calls outside event delivery are guarded where they are set up.
#pragma once
#include <utility>

#include "Controls/Control.h"

namespace zqt {

// Runs `work`; true when it ended without an error, false when one was reported.
template <class Work>
bool Guarded(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
    return true;
  } catch (...) {
    zcontrols::ReportCaughtError();
    return false;
  }
}

// While one lives, every event the application delivers on its own thread goes through Guarded:
// an error that an event's receiver lets out is reported, and the event counts as not handled.
// Deliveries on other threads (Qt's own workers) are left as they are. One at a time.
class GuardedDelivery {
 public:
  GuardedDelivery();
  ~GuardedDelivery();
  GuardedDelivery(const GuardedDelivery&) = delete;
  GuardedDelivery& operator=(const GuardedDelivery&) = delete;
};

}  // namespace zqt
