// A test fixture whose form stands shown in a real window before each test: made, initialized,
// shown and on screen, and unloaded after the test when it is still loaded.
//
//   class MyTest : public zqt::testing::ShownFormTest<MyForm> {};
//   TEST_F(MyTest, ...) { ... form->Control ... driver.WidgetOf(...) ... window ... }
#pragma once
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

#include "QtDriver.h"

namespace zqt::testing {

template <class F>
class ShownFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_shared<F>();
    form->RaiseInitialize();
    form->Show();
    driver.Flush();
    window = driver.WindowOf(*form);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  void TearDown() override {
    if (form->IsLoaded()) form->Unload();
  }
  // Makes the window the active one, which keys from the keyboard go to.
  void Activate() {
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  }

  QtDriver driver;
  std::shared_ptr<F> form;
  QWidget* window = nullptr;
};

}  // namespace zqt::testing
