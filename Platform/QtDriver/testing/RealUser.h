// A person at the screen, for tests: each step waits until the window (or dialog) of that object
// name is the one taking input, then acts on its widgets with real mouse and key events
// (QTest). Windows of forms are named after the form; the driver's message box is "MsgBox", its
// input box "InputBox", its save dialog "SaveDialog". A step that does not come within the
// timeout is recorded as a failure and the window taking input is closed, so no test hangs.
#pragma once
#include <QObject>
#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zqt::testing {

class RealUser : public QObject {
 public:
  explicit RealUser(int timeoutMs = 20000);
  ~RealUser() override;

  // `ready`, when given, must also hold (what the person waits to see before acting).
  RealUser& On(const QString& windowName, std::function<void(QWidget&)> act, std::function<bool()> ready = {});
  int Pending() const { return static_cast<int>(steps_.size()); }
  const std::vector<std::string>& Failures() const { return failures_; }

  // ---- gestures on widgets
  // The widget of that object name inside `window` (a control's widget is named after it).
  static QWidget* Find(QWidget& window, const QString& name);
  static void Click(QWidget* w);
  static void Type(QWidget* w, const QString& text);
  // Clicks the entry (tree node or list row) showing `text` in the view of that object name
  // inside `window`, scrolled into sight first; false when there is no such entry.
  static bool ClickEntry(QWidget& window, const QString& viewName, const QString& text);
  // Presses the message box button with that text ("&Yes", "OK", ...), or its default one.
  static void Answer(QWidget& box, const QString& buttonText = {});
  // Presses `first` in the window as a key from the keyboard (shortcuts first, then the focused
  // widget), and types `later` the same way while the work of `first` lets events run: the keys
  // of a fast typist, which come while the program is busy with the one before.
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };
  static void PressKeys(QWidget& window, const Key& first, const std::vector<Key>& later = {});

 private:
  struct Step {
    QString name;
    std::function<void(QWidget&)> act;
    std::function<bool()> ready;
  };
  void Tick();
  std::deque<Step> steps_;
  std::vector<std::string> failures_;
  int timeoutMs_;
  qint64 waitingSince_ = 0;
  bool alive_ = true;
};

}  // namespace zqt::testing
