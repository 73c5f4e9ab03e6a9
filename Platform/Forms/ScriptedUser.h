// The headless driver: a scripted user for tests.
//
// The test lists, in order, what the user does each time the program waits for him: a form
// shown modally, a message box, an input box, the save dialog, a popup menu. A modal wait whose
// next step does not match (or with no step left) fails at once, naming what was shown: the
// failure is recorded, passed to the failure hook (a test hands it to its framework), and thrown
// as zcontrols::ScriptAbort, so no test hangs. Steps act through the gestures below, which fire
// the events in the platform's order.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Controls/UpDown.h"
#include "Driver.h"
#include "Form.h"

namespace zforms {

class ScriptedUser : public Driver {
 public:
  using FailureHook = std::function<void(const std::string& message)>;

  // Installs itself as the current driver; the destructor puts the previous one back and
  // reports, through the hook, any step never reached.
  explicit ScriptedUser(FailureHook onFailure = {});
  ~ScriptedUser() override;
  ScriptedUser(const ScriptedUser&) = delete;
  ScriptedUser& operator=(const ScriptedUser&) = delete;

  // ---- the script, in order
  // When the form named `name` is shown modally, run `act` on it. The step repeats its turn
  // only if listed again: after `act`, a form still shown needs another step.
  ScriptedUser& OnForm(std::u16string name, std::function<void(Form&)> act);
  template <class F>
  ScriptedUser& OnForm(std::u16string name, std::function<void(F&)> act) {
    return OnForm(std::move(name), [this, act = std::move(act)](Form& f) {
      auto* typed = dynamic_cast<F*>(&f);
      if (!typed) Fail("form " + Utf8(f.Name()) + " is not of the class the step expects");
      act(*typed);
    });
  }
  // Answers the next message box with the given button (vbOK, vbYes, vbNo, vbCancel).
  ScriptedUser& AnswerMessage(std::int32_t button = vbOK);
  ScriptedUser& AnswerInput(std::u16string text);
  ScriptedUser& CancelInput();
  // The save dialog: the path typed (relative paths are taken in the dialog's folder) or Cancel.
  ScriptedUser& SaveAs(std::u16string path);
  ScriptedUser& CancelSave();
  // When popup menu `menuName` is shown: `act` picks an item (user.Click(item)); empty = dismiss.
  ScriptedUser& OnPopup(std::u16string menuName, std::function<void(zcontrols::Menu&)> act = {});
  // Input that arrives while the program lets pending messages run (the next DoEvents).
  ScriptedUser& OnDoEvents(std::function<void()> act);
  // Message boxes with only an OK button are answered without a step (still recorded).
  void AcknowledgeMessages(bool on) { acknowledge_ = on; }

  // ---- what happened
  struct Message {
    std::u16string title;
    std::u16string prompt;
    std::int32_t style = 0;
    std::int32_t answer = 0;
  };
  const std::vector<Message>& Messages() const { return messages_; }
  const std::vector<std::u16string>& InputPrompts() const { return inputPrompts_; }
  const std::vector<SaveRequest>& SaveRequests() const { return saveRequests_; }
  // Names of the forms shown modally, in order.
  const std::vector<std::u16string>& ModalForms() const { return modalForms_; }
  const std::vector<std::u16string>& Popups() const { return popups_; }
  int Beeps() const { return beeps_; }
  int DoEventsCount() const { return doEvents_; }
  int PendingSteps() const { return static_cast<int>(steps_.size()); }
  const std::vector<std::string>& Failures() const { return failures_; }

  // ---- gestures: false when the control cannot take the input (disabled, locked, hidden)
  bool Click(zcontrols::CommandButton& b) { return b.UserClick(); }
  bool Click(zcontrols::CheckBox& c) { return c.UserClick(); }
  bool Click(zcontrols::OptionButton& o) { return o.UserClick(); }
  bool Click(zcontrols::Menu& m) { return m.UserClick(); }
  // Typing: KeyPress then Change, for every character.
  bool Type(zcontrols::TextBox& t, const std::u16string& text) { return t.UserType(text); }
  bool ClearText(zcontrols::TextBox& t) { return t.UserClear(); }
  // Select all, delete, type.
  bool ReplaceText(zcontrols::TextBox& t, const std::u16string& text);
  bool Select(zcontrols::ComboBox& c, int index) { return c.UserSelect(index); }
  // A list-row click: MouseDown, ItemClick, Click.
  bool ClickRow(zcontrols::ListView& l, zcontrols::ListItem& item, std::int16_t button = 1, std::int16_t shift = 0) {
    return l.UserClickItem(item, button, shift);
  }
  // A keyboard move to a row (selects: SelectionChanged, no click event), Space on the focused row
  // (ItemClick, Click), the pointer resting on a row (selects it in a hover-selection list, with
  // SelectionChanged), a drag over the list.
  bool KeySelect(zcontrols::ListView& l, zcontrols::ListItem& item, std::int16_t shift = 0) {
    return l.UserKeySelect(item, shift);
  }
  bool KeyClick(zcontrols::ListView& l) { return l.UserKeyClick(); }
  bool Hover(zcontrols::ListView& l, zcontrols::ListItem& item) { return l.UserHoverItem(item); }
  bool DragOver(zcontrols::ListView& l, float x, float y, std::int16_t state = zcontrols::vbOver,
                zcontrols::Control* source = nullptr) {
    return l.UserDragOver(source, x, y, state);
  }
  // A column-header click: ColumnClick.
  bool ClickColumn(zcontrols::ListView& l, int column) { return l.UserClickColumn(l.ColumnHeaders()(column)); }
  // A tree-node click at the node's row: MouseDown, then (left button) the node is selected and
  // NodeClick raised, then Click. False when the node has no row (an ancestor is collapsed).
  bool ClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button = 1, std::int16_t shift = 0);
  // A mouse press on the tree's empty area below the last row (MouseDown, Click).
  bool ClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button = 1);
  bool ClickButton(zcontrols::Toolbar& t, int index) { return t.UserClickButton(index); }
  bool ClickTab(zcontrols::TabStrip& t, int index) { return t.UserClickTab(index); }
  bool SpinUp(zcontrols::UpDown& u) { return u.UserUp(); }
  bool SpinDown(zcontrols::UpDown& u) { return u.UserDown(); }
  // The form's close box: QueryUnload(vbFormControlMenu), then Unload unless cancelled.
  bool CloseBox(Form& f);
  // Enter with the focus on no button: the form's default button is pressed (false: none, or it
  // takes no input).
  bool PressEnter(Form& f);

  // ---- Driver
  void RunModal(Form& form) override;
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override;
  std::optional<std::u16string> InputBox(const std::u16string& prompt, const std::u16string& title,
                                         const std::u16string& defaultText) override;
  std::optional<std::u16string> ShowSave(const SaveRequest& request) override;
  void PopupMenu(Form& form, zcontrols::Menu& menu) override;
  void DoEvents() override;
  void Beep() override { ++beeps_; }

 private:
  enum class Kind { Form, Message, Input, Save, Popup, DoEvents };
  struct Step {
    Kind kind;
    std::u16string name;  // form or menu name
    std::function<void(Form&)> formAct;
    std::function<void(zcontrols::Menu&)> menuAct;
    std::function<void()> act;
    std::int32_t answer = 0;
    std::optional<std::u16string> text;
  };
  static std::string Utf8(const std::u16string& s);
  static std::string Describe(const Step& s);
  [[noreturn]] void Fail(const std::string& message);
  // The next step when it is of `kind` (and, when given, for `name`); else fails with `what`.
  Step Take(Kind kind, const std::u16string* name, const std::string& what);

  FailureHook onFailure_;
  Driver* previous_ = nullptr;
  std::deque<Step> steps_;
  bool acknowledge_ = false;
  std::vector<Message> messages_;
  std::vector<std::u16string> inputPrompts_;
  std::vector<SaveRequest> saveRequests_;
  std::vector<std::u16string> modalForms_;
  std::vector<std::u16string> popups_;
  int beeps_ = 0;
  int doEvents_ = 0;
  std::vector<std::string> failures_;
};

}  // namespace zforms
