/*
 * Draws the raised frame of a frameless dialog: a filter owned by the window paints it on each
 * paint event, and the layout's margins keep children off those pixels.
 */
#include "WindowFrame.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <qdrawutil.h>

#include "EntryGuard.h"

namespace zqt {
namespace {

class FramePainter : public QObject {
 public:
  explicit FramePainter(QWidget& window) : QObject(&window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    // Returning false lets the window still paint itself after the frame.
    if (watched == &window_ && e->type() == QEvent::Paint) Guarded([&] { Paint(); });
    return false;
  }

 private:
  // A raised two-pixel panel (light outer top-left, dark outer bottom-right), then the face.
  void Paint() {
    QPainter p(&window_);
    qDrawWinPanel(&p, window_.rect(), window_.palette(), false);
    p.setPen(window_.palette().color(QPalette::Button));
    // A ring in the button colour inside the two-pixel panel makes the frame's third pixel.
    p.drawRect(window_.rect().adjusted(2, 2, -3, -3));
  }

  QWidget& window_;
};

}  // namespace

void DrawDialogFrame(QWidget& window, QBoxLayout& layout) {
  layout.setContentsMargins(kDialogFrame, kDialogFrame, kDialogFrame, kDialogFrame);
  window.installEventFilter(new FramePainter(window));
}

}  // namespace zqt
