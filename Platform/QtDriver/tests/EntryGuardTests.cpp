// An error thrown where Qt calls our code - an event filter, a widget's event handler, a timer, a
// queued call, a signal's slot - never goes back into Qt: it is reported on the forms' error path
// with its number and text, and the program and its windows go on. The test program's application
// object is a plain QApplication, as a host that makes its own has.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Com/ComError.h"
#include "Controls/Control.h"
#include "EntryGuard.h"
#include "QtDriver.h"

namespace {
namespace zc = zcontrols;

[[noreturn]] void Fail() { throw zcom::ComError(35600, "Index out of bounds"); }

// Throws from every event of one type that it sees.
class FailingFilter : public QObject {
 public:
  explicit FailingFilter(QEvent::Type type) : type_(type) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == type_) Fail();
    return false;
  }

 private:
  QEvent::Type type_;
};

// A widget whose paint handler throws.
class FailingPainter : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override { Fail(); }
};

class EntryGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = zc::SetEventErrorSink(
        [this](std::int32_t number, const std::string& text) { errors_.emplace_back(number, text); });
  }
  void TearDown() override { zc::SetEventErrorSink(previous_); }

  zqt::QtDriver driver;
  std::vector<std::pair<std::int32_t, std::string>> errors_;

 private:
  zc::EventErrorSink previous_;
};

TEST_F(EntryGuardTest, AnErrorWhereQtCallsOurCodeIsReportedAndTheProgramGoesOn) {
  const struct {
    const char* what;
    std::function<void(QWidget&)> provoke;  // makes the error happen in events run later
  } cases[] = {
      {"an event filter of a widget",
       [](QWidget& w) {
         auto* filter = new FailingFilter(QEvent::KeyPress);
         filter->setParent(&w);
         w.installEventFilter(filter);
         QKeyEvent key(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
         QCoreApplication::sendEvent(&w, &key);
       }},
      {"an event filter of the application",
       [](QWidget& w) {
         auto* filter = new FailingFilter(QEvent::User);
         filter->setParent(&w);
         QCoreApplication::instance()->installEventFilter(filter);
         QCoreApplication::postEvent(&w, new QEvent(QEvent::User));
       }},
      {"a widget's paint handler",
       [](QWidget& w) {
         auto* painter = new FailingPainter;
         painter->setParent(&w);
         painter->resize(20, 20);
         painter->show();
         painter->repaint();
       }},
      {"a timer's slot", [](QWidget& w) { QTimer::singleShot(0, &w, [] { Fail(); }); }},
      {"a queued call",
       [](QWidget& w) {
         QMetaObject::invokeMethod(
             &w, [] { Fail(); }, Qt::QueuedConnection);
       }},
      {"a slot connected through On",
       [](QWidget& w) {
         auto* button = new QPushButton(&w);
         zqt::On(button, &QPushButton::clicked, &w, [] { Fail(); });
         button->click();
       }},
      {"a later call through Later", [](QWidget& w) { zqt::Later(&w, [] { Fail(); }); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    errors_.clear();
    QWidget window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    c.provoke(window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !errors_.empty(); }, 2000));
    ASSERT_FALSE(errors_.empty());
    EXPECT_EQ(errors_.front(), (std::pair<std::int32_t, std::string>{35600, "Index out of bounds"}));
    // The program goes on: the window still takes events.
    bool later = false;
    QTimer::singleShot(0, &window, [&] { later = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return later; }, 2000));
    for (QObject* child : window.children()) QCoreApplication::instance()->removeEventFilter(child);
  }
}

// A driver made and gone while another lives (a host's own beside a library's) leaves the guard of
// the one that lives in place.
TEST_F(EntryGuardTest, TheGuardStaysWhileADriverLives) {
  { zqt::QtDriver meanwhile; }
  QWidget window;
  QTimer::singleShot(0, &window, [] { Fail(); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !errors_.empty(); }, 2000));
  EXPECT_EQ(errors_.size(), 1u);
}

// An error other than the platform's own is reported with the number of an unexpected error.
TEST_F(EntryGuardTest, AnyOtherErrorIsReportedAsAnUnexpectedOne) {
  QWidget window;
  QTimer::singleShot(0, &window, [] { throw std::runtime_error("no such row"); });
  EXPECT_TRUE(QTest::qWaitFor([&] { return !errors_.empty(); }, 2000));
  EXPECT_EQ(errors_, (std::vector<std::pair<std::int32_t, std::string>>{{440, "no such row"}}));
}

}  // namespace
