#include "Gui.h"

#include <cstdio>

#include "QtDriver.h"

namespace zhost {

namespace {
bool g_gui = false;
std::unique_ptr<zqt::Application> g_app;
}  // namespace

bool GuiRequested() { return g_gui; }

bool StartGui() {
  if (!zqt::DisplayAvailable()) {
    std::fprintf(stderr, "zhost: --gui needs a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is not set)\n");
    return false;
  }
  g_app = std::make_unique<zqt::Application>();
  g_gui = true;
  return true;
}

void EndGui() {
  g_app.reset();
  g_gui = false;
}

DriverScope::DriverScope(zforms::Driver* builtInUser) {
  if (g_gui) {
    qt_ = std::make_unique<zqt::QtDriver>();
  } else if (builtInUser) {
    previous_ = zforms::SetDriver(builtInUser);
    installed_ = true;
  }
}

DriverScope::~DriverScope() {
  qt_.reset();
  if (installed_) zforms::SetDriver(previous_);
}

}  // namespace zhost
