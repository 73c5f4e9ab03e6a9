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
// own notify). That alone would leave an error to unwind through Qt's frames up to the delivery,
// and Qt's GUI libraries are built without the tables that run their cleanups on the way (a
// painter left open, a state left half set): so each place where Qt enters our code ends the error
// there, through the same guard: event filters (Binding::Filter, and the few filters of their own),
// signals (On), later calls and timers (Later), and the models' and widgets' overrides that reach
// the controls.
#pragma once
#include <QObject>
#include <QTimer>
#include <type_traits>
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

// The answer of `work`, or `otherwise` when it threw (the error reported): for the places where Qt
// asks our code something (an event filter's verdict, a model's data).
template <class T, class Work>
T Guarded(T otherwise, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    zcontrols::ReportCaughtError();
    return otherwise;
  }
}

// Calls `slot` with `args` when it takes them, else with none. A function of its own: Clang
// instantiates both branches of an `if constexpr` that lies in a lambda of a generic lambda.
template <class Slot, class... Args>
void CallSlot(Slot& slot, const Args&... args) {
  if constexpr (std::is_invocable_v<Slot&, const Args&...>)
    slot(args...);
  else
    slot();
}

// Connects `signal` of `sender` to `slot`, which runs inside Guarded (with the signal's arguments,
// or with none): the one way the windows' code is connected to a Qt signal.
template <class Sender, class Signal, class Slot>
QMetaObject::Connection On(Sender* sender, Signal signal, const QObject* context, Slot slot) {
  return QObject::connect(sender, signal, context, [slot = std::move(slot)](const auto&... args) mutable {
    Guarded([&] { CallSlot(slot, args...); });
  });
}

// Runs `work` inside Guarded once the event loop runs next (after `delayMs`), unless `context` has
// gone by then: the one way the windows' code has Qt call it later.
template <class Work>
void Later(const QObject* context, Work work, int delayMs = 0) {
  QTimer::singleShot(delayMs, context, [work = std::move(work)]() mutable { Guarded(work); });
}

// While one lives, every event the application delivers on its own thread goes through Guarded:
// an error that an event's receiver lets out is reported, and the event counts as not handled.
// Deliveries on other threads (Qt's own workers) are left as they are. They may nest (a driver
// made while another lives); made and ended on the forms' thread.
class GuardedDelivery {
 public:
  GuardedDelivery();
  ~GuardedDelivery();
  GuardedDelivery(const GuardedDelivery&) = delete;
  GuardedDelivery& operator=(const GuardedDelivery&) = delete;
};

}  // namespace zqt
