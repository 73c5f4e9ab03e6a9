#include "Gui.h"

#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Command.h"
#include "EntryGuard.h"
#include "Forms/Form.h"
#include "QtDriver.h"
#include "RuntimeFolder.h"

namespace zhost {

namespace {
bool g_gui = false;
std::unique_ptr<zqt::Application> g_app;

// What Qt says while the application starts is held back: when the window system cannot be
// reached (a DISPLAY whose server is gone, a platform name that does not exist) Qt ends the process
// after several lines of its own; zhost says it in one line and exits 2 instead.
struct HeldMessage {
  QtMsgType type;
  std::string category;
  QString text;
};
std::vector<HeldMessage> g_held;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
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
  std::string shown = Escape(why.toStdU16String());
  // Qt names the display as it read DISPLAY, a byte that is not UTF-8 replaced: it is named by its
  // bytes, as zhost names every value.
  if (const char* display = std::getenv("DISPLAY"); display && *display) {
    const std::string asRead = Escape(QString::fromLocal8Bit(display).toStdU16String());
    if (const std::size_t at = shown.find(asRead); at != std::string::npos)
      shown.replace(at, asRead.size(), Escape(std::string_view(display)));
  }
  std::fprintf(stderr, "zhost: --gui cannot open the display (%s)\n", shown.c_str());
  std::fflush(stderr);
  RemoveRuntimeDir();
  std::_Exit(2);
}

// Qt calls it: nothing it throws goes back into Qt.
void HoldDuringStart(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  zqt::Guarded([&] { HoldMessage(type, context, text); });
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
      std::fprintf(stderr, "%s\n", Escape(m.text.toStdU16String()).c_str());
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

// Stands before the real-window driver and passes everything on to it, noting the forms shown
// modally and the message boxes shown outside every window.
class RealWindows : public zforms::Driver {
 public:
  explicit RealWindows(zforms::Driver& windows) : windows_(windows) {}

  void RunModal(zforms::Form& form) override {
    shown_.insert(form.Name());
    windows_.RunModal(form);
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    if (zforms::ModalDepth() == 0) outside_ = prompt;
    return windows_.MessageBox(prompt, style, title);
  }
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& defaultText) override {
    return windows_.InputBox(prompt, title, defaultText);
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest& request) override {
    return windows_.ShowSave(request);
  }
  void PopupMenu(zforms::Form& form, zcontrols::Menu& menu) override { windows_.PopupMenu(form, menu); }
  void DoEvents() override { windows_.DoEvents(); }
  void Beep() override { windows_.Beep(); }
  void FormLoaded(zforms::Form& form) override { windows_.FormLoaded(form); }
  void FormVisibilityChanged(zforms::Form& form) override { windows_.FormVisibilityChanged(form); }
  void FormUnloaded(zforms::Form& form) override { windows_.FormUnloaded(form); }
  void FormChanged(zforms::Form& form) override { windows_.FormChanged(form); }

  const std::u16string& Outside() const { return outside_; }
  bool Showed(std::u16string_view name) const {
    return name.empty() ? !shown_.empty() : shown_.count(std::u16string(name)) != 0;
  }

 private:
  zforms::Driver& windows_;
  std::set<std::u16string> shown_;
  std::u16string outside_;
};

DriverScope::DriverScope(zforms::Driver* builtInUser) {
  if (g_gui) {
    qt_ = std::make_unique<zqt::QtDriver>();
    seen_ = std::make_unique<RealWindows>(*qt_);
    previous_ = zforms::SetDriver(seen_.get());
    installed_ = true;
  } else if (builtInUser) {
    previous_ = zforms::SetDriver(builtInUser);
    installed_ = true;
  }
}

DriverScope::~DriverScope() {
  if (installed_) zforms::SetDriver(previous_);
  seen_.reset();
  qt_.reset();
}

std::u16string DriverScope::MessageOutsideWindows() const { return seen_ ? seen_->Outside() : std::u16string(); }

bool DriverScope::Showed(std::u16string_view formName) const { return seen_ && seen_->Showed(formName); }

}  // namespace zhost
