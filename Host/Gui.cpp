#include "Gui.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "QtDriver.h"

namespace zhost {

namespace {
bool g_gui = false;
std::unique_ptr<zqt::Application> g_app;

// Qt keeps its runtime files in XDG_RUNTIME_DIR and warns on every start when it is not set (a
// login without a session manager, a container): zhost then gives it a private folder of its own
// for the run, made readable by the user alone, and removes it at the end.
std::string g_runtimeDir;

void ProvideRuntimeDir() {
  if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "zhost-runtime-XXXXXX").string();
  if (ec || ::mkdtemp(pattern.data()) == nullptr) return;  // Qt then says it has none, as before
  g_runtimeDir = pattern;
  ::setenv("XDG_RUNTIME_DIR", g_runtimeDir.c_str(), 1);
}

void RemoveRuntimeDir() {
  if (g_runtimeDir.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(g_runtimeDir, ec);
  ::unsetenv("XDG_RUNTIME_DIR");
  g_runtimeDir.clear();
}

// What Qt says while the application starts is held back: when the window system cannot be
// reached (a DISPLAY whose server is gone, a platform name that does not exist) Qt ends the process
// after several lines of its own; zhost says it in one line and exits 2 instead.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> g_held;

void HoldDuringStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const std::string category = context.category ? context.category : "";
  if (type != QtFatalMsg) {
    g_held.push_back({type, category, text});
    return;
  }
  // The platform plugin's first complaint names the cause ("could not connect to display :9").
  QString why = text;
  for (const HeldMessage& m : g_held)
    if (m.category.rfind("qt.qpa", 0) == 0) {
      why = m.text;
      break;
    }
  why = why.section(QLatin1Char('\n'), 0, 0).trimmed();
  std::fprintf(stderr, "zhost: --gui cannot open the display (%s)\n", why.toLocal8Bit().constData());
  std::fflush(stderr);
  RemoveRuntimeDir();
  std::_Exit(2);
}
}  // namespace

bool GuiRequested() { return g_gui; }

bool StartGui() {
  if (!zqt::DisplayAvailable()) {
    std::fprintf(stderr, "zhost: --gui needs a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is not set)\n");
    return false;
  }
  ProvideRuntimeDir();
  QtMessageHandler previous = qInstallMessageHandler(HoldDuringStart);
  g_app = std::make_unique<zqt::Application>();
  qInstallMessageHandler(previous);
  // Started: what Qt said on the way goes out as it would have.
  for (const HeldMessage& m : g_held) {
    const QMessageLogContext context(nullptr, 0, nullptr, m.category.empty() ? nullptr : m.category.c_str());
    if (previous)
      previous(m.type, context, m.text);
    else
      std::fprintf(stderr, "%s\n", m.text.toLocal8Bit().constData());
  }
  g_held.clear();
  g_gui = true;
  return true;
}

void EndGui() {
  g_app.reset();
  g_gui = false;
  RemoveRuntimeDir();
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
