#include "EntryGuard.h"

#include <QCoreApplication>
#include <QThread>

namespace zqt {

namespace {
// Qt offers each delivery to this hook before the application's notify; taking it, the hook
// delivers the event through notify itself (the host's own override included) inside the guard.
// data: the receiver, the event, and where notify's answer goes.
bool DeliverGuarded(void** data) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) return false;
  auto* receiver = static_cast<QObject*>(data[0]);
  auto* event = static_cast<QEvent*>(data[1]);
  auto* handled = static_cast<bool*>(data[2]);
  *handled = false;
  Guarded([&] { *handled = app->notify(receiver, event); });
  return true;
}

// How many GuardedDelivery live: the first takes the hook and the last gives it back (Qt drops
// every registration of a hook at once).
int g_guards = 0;
}  // namespace

GuardedDelivery::GuardedDelivery() {
  if (g_guards++ == 0) QInternal::registerCallback(QInternal::EventNotifyCallback, DeliverGuarded);
}

GuardedDelivery::~GuardedDelivery() {
  if (--g_guards == 0) QInternal::unregisterCallback(QInternal::EventNotifyCallback, DeliverGuarded);
}

}  // namespace zqt
