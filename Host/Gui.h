// --gui: a command that shows windows lets the person at the screen work in real windows instead
// of its built-in user. A command takes part in two lines:
//   ZHOST_GUI_COMMAND("convert", usage, summary, RunConvert)   (registers it as one that has windows)
//   zhost::DriverScope driver(builtInUser);                   (where it installed its built-in user)
// main() takes "--gui" out of the arguments; without a display it says so and exits 2.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "Forms/Driver.h"

namespace zqt {
class QtDriver;
}

namespace zhost {

// True when the command line asked for real windows.
bool GuiRequested();
// Called by main(): false (with a one-line message) when no display can be reached.
bool StartGui();
// Called by main() once the command has returned: the application goes while Qt is still whole
// (at static destruction it would not be).
void EndGui();

// The real windows as a command sees them run: what the person was shown, so that a run that
// ended without its work can say whether the person cancelled it or a message said why.
class RealWindows;

// While it lives, the forms are driven by the real windows (--gui) or by `builtInUser`
// (nullptr: no driver of the command's own).
class DriverScope {
 public:
  explicit DriverScope(zforms::Driver* builtInUser);
  explicit DriverScope(zforms::Driver& builtInUser) : DriverScope(&builtInUser) {}
  ~DriverScope();
  DriverScope(const DriverScope&) = delete;
  DriverScope& operator=(const DriverScope&) = delete;
  bool Gui() const { return qt_ != nullptr; }
  // In real windows: the text of the last message box shown while no window was open (a file
  // that could not be written, after the dialog closed; empty when none).
  std::u16string MessageOutsideWindows() const;
  // In real windows: whether the form of that name was shown modally (any form, for "").
  bool Showed(std::u16string_view formName) const;

 private:
  std::unique_ptr<zqt::QtDriver> qt_;
  std::unique_ptr<RealWindows> seen_;
  zforms::Driver* previous_ = nullptr;
  bool installed_ = false;
};

}  // namespace zhost
