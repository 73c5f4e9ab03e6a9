// The seam between the forms and whatever shows them. Every modal wait of the platform goes
// through the current driver: a form's modal show, message boxes, input boxes, the save dialog,
// popup menus, and the message-pump yield. The headless ScriptedUser drives tests; a real
// toolkit would implement the same interface (and watch the visibility notifications).
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "Controls/Intrinsic.h"

namespace zforms {

class Form;

// Message box buttons (low bits of the style) and results.
inline constexpr std::int32_t vbOKOnly = 0;
inline constexpr std::int32_t vbOKCancel = 1;
inline constexpr std::int32_t vbYesNo = 4;
inline constexpr std::int32_t vbExclamation = 48;
inline constexpr std::int32_t vbInformation = 64;
inline constexpr std::int32_t vbOK = 1;
inline constexpr std::int32_t vbCancel = 2;
inline constexpr std::int32_t vbYes = 6;
inline constexpr std::int32_t vbNo = 7;

// What the save dialog asks the driver.
struct SaveRequest {
  std::u16string title;
  std::u16string initDir;
  std::u16string filter;
  std::int16_t filterIndex = 0;
  std::u16string fileName;  // proposed name
};

class Driver {
 public:
  virtual ~Driver() = default;
  // Runs the modal loop of `form` until it is hidden or unloaded.
  virtual void RunModal(Form& form) = 0;
  // A modal message box; returns the button pressed (vbOK, vbYes, ...).
  virtual std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) = 0;
  // A modal input box; nullopt for Cancel.
  virtual std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                                 const std::u16string& defaultText) = 0;
  // The save dialog; the chosen path (as typed: may be relative to initDir) or nullopt for Cancel.
  virtual std::optional<std::u16string> ShowSave(const SaveRequest& request) = 0;
  // A popup menu over `form`; returns when it closes.
  virtual void PopupMenu(Form& form, zcontrols::Menu& menu) = 0;
  // Lets pending events run once. Keys typed meanwhile are the exception: a driver with real
  // windows holds them until the work that called it is done, then handles them in order; only
  // the keys that work a menu or close a window act at once, as a click does.
  virtual void DoEvents() = 0;
  virtual void Beep() = 0;
  // Notifications for a toolkit that shows real windows.
  virtual void FormLoaded(Form&) {}
  virtual void FormVisibilityChanged(Form&) {}
  virtual void FormUnloaded(Form&) {}
  // The form's caption, enabled state, mouse pointer or font changed.
  virtual void FormChanged(Form&) {}
};

// The current driver. Without one, every modal wait fails at once (zcontrols::ScriptAbort).
Driver* CurrentDriver();
// Installs a driver (nullptr = none) and returns the previous one. While a driver is installed,
// CommonServices' message boxes go to it.
Driver* SetDriver(Driver* driver);

namespace detail {
// The current driver, or one that fails every modal wait.
Driver& TheDriver();
}  // namespace detail

// The platform's statements and functions, through the current driver.
void DoEvents();
void Beep();
std::int32_t MsgBox(const std::u16string& prompt, std::int32_t style = vbOKOnly, const std::u16string& title = u"");
// "" on Cancel.
std::u16string InputBox(const std::u16string& prompt, const std::u16string& title = u"",
                        const std::u16string& defaultText = u"");

}  // namespace zforms
