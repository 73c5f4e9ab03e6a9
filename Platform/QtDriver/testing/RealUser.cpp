/*
 * Acts out queued steps as a person would. On adds steps, and Tick, run every 20 ms on a timer
 * tied to this object, acts on the first one once its window takes input and its ready check
 * holds. While a modal widget is up, only it can be the target; otherwise any visible top-level
 * widget of that name. The clock restarts at each step, so every step gets the whole timeout.
 */
#include "RealUser.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zqt::testing {

RealUser::RealUser(int timeoutMs) : timeoutMs_(timeoutMs) {
  waitingSince_ = QDateTime::currentMSecsSinceEpoch();
  QTimer::singleShot(20, this, [this] { Tick(); });
}

RealUser::~RealUser() { alive_ = false; }

RealUser& RealUser::On(const QString& windowName, std::function<void(QWidget&)> act, std::function<bool()> ready) {
  steps_.push_back(Step{windowName, std::move(act), std::move(ready)});
  return *this;
}

void RealUser::Tick() {
  // The next look comes first: an action may run a nested loop that the later steps need.
  QTimer::singleShot(20, this, [this] { Tick(); });
  if (steps_.empty()) return;
  QWidget* taking = QApplication::activeModalWidget();
  QWidget* target = nullptr;
  if (taking && taking->objectName() == steps_.front().name && taking->isVisible()) {
    target = taking;
  } else if (!taking) {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->objectName() == steps_.front().name) target = w;
  }
  if (target && steps_.front().ready && !steps_.front().ready()) target = nullptr;
  if (!target) {
    // On timeout the remaining steps are dropped and the modal widget is closed, so a test blocked
    // in its loop gets control back.
    if (QDateTime::currentMSecsSinceEpoch() - waitingSince_ > timeoutMs_) {
      failures_.push_back("window " + steps_.front().name.toStdString() + " never came" +
                          (taking ? " (" + taking->objectName().toStdString() + " was waiting)" : std::string()));
      steps_.clear();
      if (taking) taking->close();
    }
    return;
  }
  // The step leaves the queue before it acts: an action that opens a modal dialog runs Ticks
  // inside it, and those must see the next step.
  Step s = std::move(steps_.front());
  steps_.pop_front();
  waitingSince_ = QDateTime::currentMSecsSinceEpoch();
  QTest::qWait(10);  // let the window settle as a person would see it
  s.act(*target);
  // Time spent inside the action, such as a nested loop that ran later steps, does not count
  // against the next step.
  waitingSince_ = QDateTime::currentMSecsSinceEpoch();
}

QWidget* RealUser::Find(QWidget& window, const QString& name) {
  if (window.objectName() == name) return &window;
  return window.findChild<QWidget*>(name);
}

void RealUser::Click(QWidget* w) {
  if (!w) return;
  // Check boxes and option buttons take clicks on their box and caption only.
  const bool boxed = w->inherits("QCheckBox") || w->inherits("QRadioButton");
  QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, boxed ? QPoint(8, w->height() / 2) : w->rect().center());
}

void RealUser::Type(QWidget* w, const QString& text) {
  if (!w) return;
  w->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(w, text);
}

bool RealUser::ClickEntry(QWidget& window, const QString& viewName, const QString& text) {
  auto* view = qobject_cast<QAbstractItemView*>(Find(window, viewName));
  if (!view || !view->model()) return false;
  // Searches the whole model, nested rows included, for the first entry whose shown text equals
  // `text` exactly.
  const QModelIndexList hits =
      view->model()->match(view->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly | Qt::MatchRecursive);
  if (hits.isEmpty()) return false;
  view->scrollTo(hits.front());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(hits.front()).center());
  return true;
}

void RealUser::Answer(QWidget& box, const QString& buttonText) {
  auto* mb = qobject_cast<QMessageBox*>(&box);
  QAbstractButton* button = nullptr;
  if (mb) {
    for (QAbstractButton* b : mb->buttons())
      if (buttonText.isEmpty() ? b == mb->defaultButton()
                               : QString(b->text()).remove(QChar(u'&')) == QString(buttonText).remove(QChar(u'&')))
        button = b;
    if (!button && !mb->buttons().isEmpty()) button = mb->buttons().front();
  }
  Click(button);
}

void RealUser::PressKeys(QWidget& window, const Key& first, const std::vector<Key>& later) {
  QPointer<QWindow> handle = window.windowHandle();
  if (!handle) return;
  // The later keys wait in the event queue until the work of the first key lets events run; the
  // guarded handle skips them once the window is gone.
  QTimer::singleShot(0, handle, [handle, later] {
    for (const Key& k : later)
      if (handle) QTest::keyClick(handle.data(), k.key, k.modifiers);
  });
  QTest::keyClick(handle.data(), first.key, first.modifiers);
}

}  // namespace zqt::testing
