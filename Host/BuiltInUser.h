// The base of zhost's built-in users: a forms driver that prints every message box with
// PrintMessage and answers OK, and dismisses input boxes, save dialogs and popup menus. A
// command's user overrides RunModal to act on the windows it expects (and any answer it gives
// otherwise), and reports what it could not do with Fail:
//
//   class RobotsUser : public BuiltInUser {
//    public:
//     RobotsUser() : BuiltInUser("robots") {}
//     void RunModal(zforms::Form& form) override { ...; if (!found) Fail("no such folder"); CloseIfShown(form); }
//   };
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
  // `command` names the command in its lines ("zhost robots: ..."); message boxes are printed on
  // `messages` (standard output, unless the command's output is a result of its own).
  explicit BuiltInUser(const char* command, std::FILE* messages = stdout) : command_(command), messages_(messages) {}

  // True once the user met something it could not do (see Fail).
  bool Failed() const { return failed_; }

  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    PrintMessage(title, prompt);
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
  // The one way a message box is printed: "[message] TITLE: TEXT", each further line of the text
  // on a line of its own after two blanks, every line escaped as Escape does.
  void PrintMessage(const std::u16string& title, const std::u16string& prompt) {
    std::fprintf(messages_, "[message] %s: %s\n", Escape(title).c_str(), EscapedLines(prompt, "  ").c_str());
    std::fflush(messages_);
  }

  // Says on standard error what the user could not do ("zhost COMMAND: WHAT"); the command then
  // fails. Gives false, for `return Fail(...)` in a step that failed.
  bool Fail(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "zhost %s: %s\n", command_, what.c_str());
    failed_ = true;
    return false;
  }

  // Closes a window the user is done with and that is still shown, so that its modal show ends.
  static void CloseIfShown(zforms::Form& form) {
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Hide();
  }

  const char* command_;
  std::FILE* messages_;
  bool failed_ = false;
};

}  // namespace zhost
