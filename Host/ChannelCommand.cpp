// zhost channel --base FOLDER --root WEBROOT --out FILE [--control NAME=VALUE | --pick BUTTON=RELPATH]...
//               [--item [--item-control NAME=VALUE | --item-pick BUTTON=RELPATH]...]...
//               [--set SaveFormat=N] [--set Language=N]
// Calls ZelmarCdf.ActiveChannel's MakeChannel with a built-in user that works the channel dialog
// as a person would: --control types into a text box (select all, then type), sets a check box
// (chkSchedule=1), chooses an option button (chkSchedDay(1)=1) or a combo box entry by its text;
// --pick presses a picture button and picks the file RELPATH (below the site folder) in the site
// file picker; each --item presses Add and fills the item dialog with the options after it, then
// presses its Create. Last the user presses Create and saves the channel file as FILE. Every
// message shown is printed. Exit status 0 only when the file was written, 1 otherwise, 2 for bad
// arguments.
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Arguments.h"
#include "BuiltInUser.h"
#include "Command.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Controls/UpDown.h"
#include "FormWalk.h"
#include "Forms/Form.h"
#include "Gui.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

struct Action {
  enum Kind { Control, Pick } kind;
  std::u16string name;   // control or button name, with "(index)" for an element of an array
  std::u16string value;  // text, check value, entry text, or the picked file below the site folder
};

struct ItemPlan {
  std::vector<Action> actions;
};

struct ChannelStep {
  bool isItem = false;
  Action action;
  ItemPlan item;
};

// "chkSchedDay(1)" -> name "chkSchedDay", index 1; "CTitle" -> index -1.
void SplitIndex(const std::u16string& full, std::u16string* name, int* index) {
  *index = -1;
  *name = full;
  auto open = full.find(u'(');
  if (open == std::u16string::npos || full.back() != u')') return;
  std::string digits = Utf16ToUtf8(full.substr(open + 1, full.size() - open - 2));
  auto number = ParseWholeNumber(digits);
  if (!number || digits.find_first_not_of("0123456789") != std::string::npos) return;
  *name = full.substr(0, open);
  *index = *number;
}

zc::Control* FindNamed(zforms::Form& form, const std::u16string& full) {
  std::u16string name;
  int index;
  SplitIndex(full, &name, &index);
  return form.FindControl(name, static_cast<std::int16_t>(index));
}

class ChannelUser : public BuiltInUser {
 public:
  ChannelUser(std::vector<ChannelStep> steps, std::u16string out)
      : BuiltInUser("channel"), steps_(std::move(steps)), out_(std::move(out)) {}
  std::u16string lastMessage;  // the last message shown: after a failed save, its reason
  // True once a value given was refused (not a run-time failure).
  bool Refused() const { return refused_; }

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    if (form.Name() == u"frmChannels") {
      WorkChannel(form);
    } else if (form.Name() == u"frmItems") {
      WorkItem(form);
    } else if (form.Name() == u"frmSelectFile") {
      WorkPicker(form);
    }
    // Whatever is still shown is cancelled, so that the call always ends.
    if (form.IsLoaded() && form.Visible())
      if (auto* cancel = FindControl<zc::CommandButton>(form, u"cmdCancel")) cancel->UserClick();
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Hide();
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    lastMessage = prompt;
    PrintMessage(title, prompt);
    // An existing channel file is replaced, as the user asked for that name.
    return (style & 7) == zforms::vbYesNo ? zforms::vbYes : zforms::vbOK;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override {
    // Asked a second time (the folder is missing), the user gives up.
    if (saveAsked_++ > 0) return std::nullopt;
    return out_;
  }

 private:
  // Brings the page that holds the control to the front, as a person clicks its tab first.
  void ShowPageOf(zforms::Form& form, zc::Control& control) {
    static const std::pair<const char16_t*, int> kChannelPages[] = {
        {u"PicChannel", 1}, {u"picItems", 2}, {u"picScheduleLogin", 3}};
    static const std::pair<const char16_t*, int> kItemPages[] = {{u"PicChannel", 1}, {u"picSchedule", 2}};
    auto* tabs = FindControl<zc::TabStrip>(form, u"TabStrip1");
    if (!tabs) return;
    for (zc::ControlContainer* box = control.Container(); box;) {
      auto* frame = dynamic_cast<zc::Frame*>(box);
      if (!frame) break;
      if (form.Name() == u"frmChannels") {
        for (auto [page, tab] : kChannelPages)
          if (frame->Name() == page) tabs->UserClickTab(tab);
      } else {
        for (auto [page, tab] : kItemPages)
          if (frame->Name() == page) tabs->UserClickTab(tab);
      }
      box = frame->Container();
    }
  }

  // Refuses a value the dialog does not take (a control it lacks, a value its control cannot
  // hold): the arguments were wrong, and the command exits 2 once the dialog is cancelled.
  bool Refuse(const std::string& why) {
    refused_ = true;
    return Fail(why);
  }

  // What a text box kept of what was typed, when not all of it, with the range of the number its
  // spin control steps.
  static std::string TakenAs(zforms::Form& form, const zc::TextBox& box) {
    std::string out = "the field took it as '" + Escape(box.Text()) + "'";
    for (zc::Control* c : form.AllControls())
      if (auto* spin = dynamic_cast<zc::UpDown*>(c); spin && spin->Buddy() == &box)
        out += " (" + Escape(box.Name()) + " takes a whole number from " + std::to_string(spin->Min()) + " to " +
               std::to_string(spin->Max()) + ")";
    return out;
  }

  // The text with each line end (CR LF, a lone CR or LF) as one LF: a multi-line box breaks the
  // line at each, as typed.
  static std::u16string OneLineEnd(std::u16string_view text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
      out += text[i] == u'\r' ? u'\n' : text[i];
    }
    return out;
  }

  bool Apply(zforms::Form& form, const Action& a) {
    zc::Control* c = FindNamed(form, a.name);
    const std::string name = Escape(a.name);
    if (!c) return Refuse("no control " + name + " on " + Escape(form.Name()));
    ShowPageOf(form, *c);
    if (a.kind == Action::Pick) {
      auto* button = dynamic_cast<zc::CommandButton*>(c);
      if (!button) return Refuse(name + " is not a picture button");
      pick_ = a.value;
      bool clicked = button->UserClick();
      pick_.reset();
      if (failed_) return false;  // the picker said why
      return clicked || Fail("cannot press " + name);
    }
    const std::string cannot = "cannot set " + name + " to '" + Escape(a.value) + "'";
    const std::string disabled =
        cannot + ": " + name + " is disabled at that point (the option that enables it goes first)";
    bool ok = false;
    if (auto* box = dynamic_cast<zc::TextBox*>(c)) {
      if (box->Locked())
        return Refuse(cannot + ": " + name + " takes no typing (--pick fills it through its picture button)");
      if (!box->InputEnabled()) return Refuse(disabled);
      box->SetSelStart(0);
      box->SetSelLength(static_cast<std::int32_t>(box->Text().size()));
      ok = a.value.empty() ? box->UserClear() : box->UserType(a.value);
      // A field keeps only what it takes (a filter of keys, a day count held in range): a value
      // it changed is refused rather than written as another.
      if (ok && (box->MultiLine() ? OneLineEnd(box->Text()) != OneLineEnd(a.value) : box->Text() != a.value))
        return Refuse(cannot + ": " + TakenAs(form, *box));
    } else if (auto* check = dynamic_cast<zc::CheckBox*>(c)) {
      if (a.value != u"0" && a.value != u"1") return Refuse(cannot + ": a check box takes 0 (cleared) or 1 (ticked)");
      if (!check->InputEnabled()) return Refuse(disabled);
      const std::int16_t want = a.value == u"1" ? zc::vbChecked : zc::vbUnchecked;
      ok = check->Value() == want || check->UserClick();
    } else if (auto* option = dynamic_cast<zc::OptionButton*>(c)) {
      if (a.value != u"1")
        return Refuse(cannot + ": an option button takes 1 (chosen); choosing another option of its group leaves it");
      if (!option->InputEnabled()) return Refuse(disabled);
      ok = option->UserClick();
    } else if (auto* combo = dynamic_cast<zc::ComboBox*>(c)) {
      if (!combo->InputEnabled()) return Refuse(disabled);
      std::string entries;
      for (int i = 0; i < combo->ListCount() && !ok; ++i) {
        if (combo->List(i) == a.value) ok = combo->UserSelect(i);
        entries += (i > 0 ? ", '" : "'") + Escape(combo->List(i)) + "'";
      }
      if (!ok) return Refuse(cannot + "; its entries are " + entries);
    } else {
      return Refuse(cannot + ": " + name +
                    " takes no value (a text box, check box, option button or drop-down list does)");
    }
    return ok || Fail(cannot);
  }

  void WorkChannel(zforms::Form& form) {
    for (const ChannelStep& s : steps_) {
      if (failed_) return;
      if (!s.isItem) {
        Apply(form, s.action);
        continue;
      }
      auto* add = FindControl<zc::CommandButton>(form, u"cmdNewItem");
      if (!add) return void(Fail("no Add button"));
      ShowPageOf(form, *add);
      item_ = &s.item;
      if (!add->UserClick()) Fail(Shown(add->Caption()) + " cannot be pressed");
      item_ = nullptr;
    }
    if (failed_) return;
    auto* create = FindControl<zc::CommandButton>(form, u"cmdCreate");
    if (!create || !create->UserClick()) Fail((create ? Shown(create->Caption()) : "Create") + " cannot be pressed");
  }

  void WorkItem(zforms::Form& form) {
    if (!item_) return void(Fail("the item dialog opened unasked"));
    for (const Action& a : item_->actions)
      if (!Apply(form, a)) return;
    auto* create = FindControl<zc::CommandButton>(form, u"cmdCreate");
    if (!create) return void(Fail("the item dialog has no Create button"));
    if (!create->UserClick())
      Fail(Shown(create->Caption()) +
           " cannot be pressed on the item dialog without the item's address (--item-control "
           "CItem=ADDRESS or --item-pick cmdItem=RELPATH)");
  }

  void WorkPicker(zforms::Form& form) {
    if (!pick_) return void(Fail("the site file picker opened unasked"));
    auto treeView = zc::TreeView::From(form.NamedObject(u"FolderList"));
    auto* files = FindControl<zc::ListView>(form, u"FileList");
    if (!treeView || !files) return void(Fail("the site file picker has no folder tree or file list"));
    auto parts = PathSegments(*pick_);
    if (parts.empty()) return void(Fail("nothing to pick"));
    const std::u16string name = parts.back();
    parts.pop_back();
    std::size_t stopped = 0;
    zc::TreeView& tree = *treeView;
    if (!NodeAtPath(
            tree, parts, [&](zc::Node& n) { return ClickNode(tree, n); }, &stopped))
      return void(Fail("no folder '" + Escape(parts[stopped]) + "' in the site"));
    if (zc::ListItem* row = RowNamed(*files, name)) {
      files->UserClickItem(*row);
      return;
    }
    Fail("the picker lists no file '" + Escape(*pick_) + "'");
  }

  std::vector<ChannelStep> steps_;
  std::u16string out_;
  const ItemPlan* item_ = nullptr;
  std::optional<std::u16string> pick_;
  int saveAsked_ = 0;
  bool refused_ = false;
};

int RunChannel(const std::vector<std::string>& args) {
  std::optional<std::string> base, root, out;
  std::vector<ChannelStep> steps;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string pair, name, value;
    if (a == "--item") {
      steps.push_back(ChannelStep{true, {}, {}});
    } else if (a == "--base") {
      if (!TakeValue("channel", args, &i, &base)) return 2;
    } else if (a == "--root") {
      // An empty root is judged with the other web roots.
      if (!TakeValue("channel", args, &i, &root, nullptr, true)) return 2;
    } else if (a == "--out") {
      if (!TakeValue("channel", args, &i, &out)) return 2;
    } else if (a == "--control" || a == "--pick" || a == "--item-control" || a == "--item-pick") {
      if (!TakeValue("channel", args, &i, &pair)) return 2;
      // A picked file is a path below the site folder; a control's value is text.
      const bool pick = a == "--pick" || a == "--item-pick";
      if (!SplitPair(pair, &name, &value) || (pick && PathSegments(PathArgument(value)).empty()))
        return Refuse("channel", a + " needs " + ValueName("channel", a) + ", not '" + Escape(pair) + "'");
      Action action{pick ? Action::Pick : Action::Control, Utf8ToUtf16(name),
                    pick ? PathArgument(value) : Utf8ToUtf16(value)};
      if (a.rfind("--item-", 0) == 0) {
        if (steps.empty() || !steps.back().isItem) return Refuse("channel", a + " comes after --item");
        steps.back().item.actions.push_back(std::move(action));
      } else {
        steps.push_back(ChannelStep{false, std::move(action), {}});
      }
    } else if (a == "--set") {
      if (!TakeValue("channel", args, &i, &pair, nullptr, true) || !AddPropertySet("channel", pair, &sets)) return 2;
      // Names in any letter case, as the other commands' --set takes them.
      if (strcasecmp(sets.back().name.c_str(), "SaveFormat") != 0 &&
          strcasecmp(sets.back().name.c_str(), "Language") != 0) {
        std::fprintf(stderr, "zhost channel: --set takes SaveFormat=N or Language=N\n");
        return 2;
      }
    } else {
      return UnexpectedArgument("channel", a);
    }
  }
  // In real windows the person names the channel file in the save dialog; --out is then optional.
  std::vector<std::string> missing;
  if (!base) missing.push_back("--base");
  if (!root) missing.push_back("--root");
  if (!out && !GuiRequested()) missing.push_back("--out");
  if (!missing.empty()) return RefuseMissing("channel", missing);
  if (GuiRequested() && (out || !steps.empty()))
    return RefuseWithGui("channel", {"--out", "--control", "--pick", "--item"});
  if (out && out->back() == '/') {
    std::fprintf(stderr, "zhost channel: --out %s names a folder: the file name is missing\n", Escape(*out).c_str());
    return 2;
  }
  if (std::string error; !CheckWebRoot(*root, &error)) {
    std::fprintf(stderr, "zhost channel: %s\n", error.c_str());
    return 2;
  }
  // The library only says that no file was written; the user must hear that the folder is missing.
  if (!FolderOrExplain("channel", *base)) return 1;
  auto channel = CreateOrExplain("channel", "ZelmarCdf.ActiveChannel");
  if (!channel) return 1;
  if (!ApplyOrExplain("channel", channel.Get(), sets)) return 2;
  ChannelUser user(std::move(steps), out ? PathArgument(*out, true) : std::u16string());
  std::u16string baseU = PathArgument(*base, true), rootU = Utf8ToUtf16(*root);
  std::vector<Variant> callArgs{Variant(std::u16string_view(baseU)), Variant(std::u16string_view(rootU))};
  Variant result;
  HRESULT hr = S_OK;
  std::u16string outside;  // in real windows, a message shown after the dialog closed
  bool gui = false;
  {
    DriverScope driver(user);
    hr = CallMethod(channel.Get(), u"MakeChannel", callArgs, &result);
    outside = driver.MessageOutsideWindows();
    gui = driver.Gui();
  }
  channel.Reset();
  if (Failed(hr)) {
    std::fprintf(stderr, "zhost channel: MakeChannel failed (%s)\n", StatusLine(hr).c_str());
    return 1;
  }
  bool written = false;
  if (Failed(result.ToBool(&written)) || !written) {
    // The library's last message says why (a file outside the site folder, the system's error);
    // in real windows, a dialog that closed without one was cancelled by the person.
    const std::u16string why = gui ? outside : user.lastMessage;
    if (!why.empty()) std::fprintf(stderr, "zhost channel: %s\n", EscapedLines(why, "  ").c_str());
    std::fprintf(
        stderr, "zhost channel: %s\n",
        gui && why.empty() ? "the dialog was cancelled; no channel file was written" : "no channel file was written");
    return user.Refused() ? 2 : 1;
  }
  return 0;
}

}  // namespace

ZHOST_GUI_COMMAND("channel",
                  "channel --base FOLDER --root WEBROOT --out FILE [--control NAME=VALUE | --pick BUTTON=RELPATH]... "
                  "[--item [--item-control NAME=VALUE | --item-pick BUTTON=RELPATH]...]... [--set SaveFormat=N] "
                  "[--set Language=N]",
                  "Builds a channel definition file with ZelmarCdf.ActiveChannel", RunChannel)

}  // namespace zhost
