/*
 * Implements the scripted user. The builder methods queue Steps in order, and each modal Driver
 * call (form, message box, input box, save dialog, popup menu) takes the front step through Take.
 * Take fails when the queue is empty or the front step has the wrong kind or name. Fail records
 * the message, calls the hook and throws ScriptAbort. DoEvents is the lenient case and never
 * fails. The constructor installs this object as the driver and the destructor restores the
 * previous one, so instances must end in the reverse order of their creation.
 */
#include "ScriptedUser.h"

#include <cstdio>

#include "Com/BStr.h"
#include "Gestures.h"

namespace zforms {

ScriptedUser::ScriptedUser(FailureHook onFailure) : onFailure_(std::move(onFailure)) { previous_ = SetDriver(this); }

ScriptedUser::~ScriptedUser() {
  // The previous driver is restored before reporting. Unreached steps are reported only when
  // nothing failed earlier, because after a ScriptAbort leftover steps are expected. The report
  // goes to the hook or to stderr and is never thrown.
  SetDriver(previous_);
  if (!steps_.empty() && failures_.empty()) {
    std::string m =
        "scripted steps never reached: " + std::to_string(steps_.size()) + ", the first: " + Describe(steps_.front());
    failures_.push_back(m);
    if (onFailure_) {
      onFailure_(m);
    } else {
      std::fprintf(stderr, "%s\n", m.c_str());
    }
  }
}

std::string ScriptedUser::Utf8(const std::u16string& s) { return zcom::Utf16ToUtf8(s); }

std::string ScriptedUser::Describe(const Step& s) {
  switch (s.kind) {
    case Kind::Form: return "form " + Utf8(s.name);
    case Kind::Message: return "a message box";
    case Kind::Input: return "an input box";
    case Kind::Save: return "the save dialog";
    case Kind::Popup: return "popup menu " + Utf8(s.name);
    case Kind::DoEvents: return "input at DoEvents";
  }
  return "?";
}

// Fail records the message before calling the hook and throwing. Failures() therefore holds it
// even when the program under test catches the ScriptAbort.
void ScriptedUser::Fail(const std::string& message) {
  failures_.push_back(message);
  if (onFailure_) onFailure_(message);
  throw zcontrols::ScriptAbort(message);
}

// Fail never returns, so front() is reached only when a step exists. A null name matches any name.
// The step is popped before any later check, so a step that MessageBox rejects afterwards is
// already consumed.
ScriptedUser::Step ScriptedUser::Take(Kind kind, const std::u16string* name, const std::string& what) {
  if (steps_.empty()) Fail(what + " with no scripted step left");
  const Step& next = steps_.front();
  if (next.kind != kind || (name && next.name != *name))
    Fail(what + ", but the next scripted step is " + Describe(next));
  Step s = std::move(steps_.front());
  steps_.pop_front();
  return s;
}

// ---- script

ScriptedUser& ScriptedUser::OnForm(std::u16string name, std::function<void(Form&)> act) {
  // Step is an aggregate in field order: kind, name, formAct, menuAct, act, answer, text.
  steps_.push_back(Step{Kind::Form, std::move(name), std::move(act), {}, {}, 0, {}});
  return *this;
}
ScriptedUser& ScriptedUser::AnswerMessage(std::int32_t button) {
  steps_.push_back(Step{Kind::Message, u"", {}, {}, {}, button, {}});
  return *this;
}
ScriptedUser& ScriptedUser::AnswerInput(std::u16string text) {
  steps_.push_back(Step{Kind::Input, u"", {}, {}, {}, 0, std::move(text)});
  return *this;
}
ScriptedUser& ScriptedUser::CancelInput() {
  // A nullopt text is what the caller receives as Cancel. This differs from AnswerInput with an
  // empty string.
  steps_.push_back(Step{Kind::Input, u"", {}, {}, {}, 0, std::nullopt});
  return *this;
}
ScriptedUser& ScriptedUser::SaveAs(std::u16string path) {
  steps_.push_back(Step{Kind::Save, u"", {}, {}, {}, 0, std::move(path)});
  return *this;
}
ScriptedUser& ScriptedUser::CancelSave() {
  steps_.push_back(Step{Kind::Save, u"", {}, {}, {}, 0, std::nullopt});
  return *this;
}
ScriptedUser& ScriptedUser::OnPopup(std::u16string menuName, std::function<void(zcontrols::Menu&)> act) {
  steps_.push_back(Step{Kind::Popup, std::move(menuName), {}, std::move(act), {}, 0, {}});
  return *this;
}
ScriptedUser& ScriptedUser::OnDoEvents(std::function<void()> act) {
  steps_.push_back(Step{Kind::DoEvents, u"", {}, {}, std::move(act), 0, {}});
  return *this;
}

// ---- gestures

bool ScriptedUser::ReplaceText(zcontrols::TextBox& t, const std::u16string& text) {
  // A box that cannot take input returns false before any clearing. UserClear runs only when there
  // is text.
  if (!t.InputEnabled() || !t.Visible() || t.Locked()) return false;
  if (!t.Text().empty()) t.UserClear();
  return t.UserType(text);
}

bool ScriptedUser::ClickNode(zcontrols::TreeView& tree, zcontrols::Node& node, std::int16_t button,
                             std::int16_t shift) {
  return UserClickNode(tree, node, button, shift);
}

bool ScriptedUser::PressEnter(Form& f) { return UserPressEnter(f); }

bool ScriptedUser::ClickTreeEmpty(zcontrols::TreeView& tree, std::int16_t button) {
  return UserClickTreeEmpty(tree, button);
}

bool ScriptedUser::CloseBox(Form& f) {
  if (!f.IsLoaded()) return false;
  return f.RequestClose(vbFormControlMenu);
}

// ---- driver

void ScriptedUser::RunModal(Form& form) {
  modalForms_.push_back(form.Name());
  // Holding a shared owner keeps the form object alive through the loop, even if a step's act
  // unloads it.
  auto hold = form.weak_from_this().lock();
  while (form.IsLoaded() && form.Visible()) {
    // Each pass needs a fresh Form step for this name; an act that leaves the form loaded and
    // visible makes the loop ask again. The test mirrors Take's, so the Take below always fails,
    // naming both forms.
    if (steps_.empty() || steps_.front().kind != Kind::Form || steps_.front().name != form.Name()) {
      form.SetVisible(false);  // leave the form in a state the rest of the test can see
      Take(Kind::Form, &form.Name(), "form " + Utf8(form.Name()) + " was shown modally");
    }
    // The step is popped before its act runs, so a nested modal form or message box inside the act
    // finds the following step at the front.
    Step s = std::move(steps_.front());
    steps_.pop_front();
    if (s.formAct) s.formAct(form);
  }
}

namespace {
// Checks whether answer is among the buttons of the group held in the low three bits of style. A
// group outside the listed ones offers no button, so every scripted answer fails.
bool ButtonOffered(std::int32_t style, std::int32_t answer) {
  switch (style & 7) {
    case 0: return answer == vbOK;
    case 1: return answer == vbOK || answer == vbCancel;
    case 2: return answer == 3 || answer == 4 || answer == 5;
    case 3: return answer == vbYes || answer == vbNo || answer == vbCancel;
    case 4: return answer == vbYes || answer == vbNo;
    case 5: return answer == 4 || answer == vbCancel;
  }
  return false;
}
}  // namespace

std::int32_t ScriptedUser::MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) {
  // The box is recorded with answer 0 before any step is taken, so a box whose wait fails still
  // appears in Messages().
  messages_.push_back(Message{title, prompt, style, 0});
  std::string what = "message box \"" + Utf8(title) + "\" (" + Utf8(prompt) + ") was shown";
  std::int32_t answer;
  // The automatic OK applies only to an OK-only box with acknowledging on and no Message step at
  // the front. A queued Message step is still used and checked.
  if (acknowledge_ && (style & 7) == 0 && (steps_.empty() || steps_.front().kind != Kind::Message)) {
    answer = vbOK;
  } else {
    answer = Take(Kind::Message, nullptr, what).answer;
    if (!ButtonOffered(style, answer)) Fail(what + ", and the scripted answer is not one of its buttons");
  }
  messages_.back().answer = answer;
  return answer;
}

std::optional<std::u16string> ScriptedUser::InputBox(const std::u16string& prompt, const std::u16string& title,
                                                     const std::u16string&) {
  inputPrompts_.push_back(prompt);
  return Take(Kind::Input, nullptr, "input box \"" + Utf8(title) + "\" (" + Utf8(prompt) + ") was shown").text;
}

std::optional<std::u16string> ScriptedUser::ShowSave(const SaveRequest& request) {
  saveRequests_.push_back(request);
  return Take(Kind::Save, nullptr, "save dialog \"" + Utf8(request.title) + "\" was shown").text;
}

void ScriptedUser::PopupMenu(Form&, zcontrols::Menu& menu) {
  popups_.push_back(menu.Name());
  Step s = Take(Kind::Popup, &menu.Name(), "popup menu " + Utf8(menu.Name()) + " was shown");
  if (s.menuAct) s.menuAct(menu);
}

void ScriptedUser::DoEvents() {
  ++doEvents_;
  // DoEvents runs a DoEvents step only when one is next; otherwise it just counts the call.
  if (!steps_.empty() && steps_.front().kind == Kind::DoEvents) {
    Step s = std::move(steps_.front());
    steps_.pop_front();
    if (s.act) s.act();
  }
}

}  // namespace zforms
