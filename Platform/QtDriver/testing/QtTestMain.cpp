// main() of the Qt tests: the offscreen platform unless another one is named, one QApplication,
// then GoogleTest.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

// Qt and fontconfig keep caches until the process ends; leak checks of sanitizer builds leave
// them out. Weak: another definition in the test program takes over. Default visibility: the
// libraries build with hidden symbols, and the sanitizer runtime only finds an exported one.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libQt6Core.so\nleak:libQt6Gui.so\nleak:libQt6Widgets.so\nleak:libglib-2.0.so\n"
         "leak:libcurl.so\n";
}

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
