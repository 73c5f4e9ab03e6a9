// The base of zhost's built-in users: a forms driver that prints every message box on standard
// output ("[message] TITLE: TEXT") and answers OK, and dismisses input boxes, save dialogs and
// popup menus. A command's user overrides RunModal to act on the windows it expects.
#pragma once
#include <cstdio>
#include <optional>
#include <string>

#include "Command.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"

namespace zhost {

class BuiltInUser : public zforms::Driver {
 public:
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    std::printf("[message] %s: %s\n", Escape(title).c_str(), Escape(prompt).c_str());
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override { return std::nullopt; }
  void PopupMenu(zforms::Form&, zcontrols::Menu&) override {}
  void DoEvents() override {}
  void Beep() override {}

 protected:
  // Closes a window the user is done with and that is still shown, so that its modal show ends.
  static void CloseIfShown(zforms::Form& form) {
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Hide();
  }
};

}  // namespace zhost
