// zhost robots --base FOLDER [--root WEBROOT] [--disallow RELPATH]... [--set SaveFormat=N] [--set Language=N]
// Calls ZelmarVeskRobot.Spider's MakeRobotFile with a built-in user: for each RELPATH it selects
// the folder in the wizard's tree (RELPATH ending with "/") or the page in the file list of its
// folder, presses Disallow, and at the end presses Make. Every message shown is printed. Exit
// status 0 only when robots.txt was written; 1 when it was not (a path that cannot be selected
// or disallowed cancels the wizard); 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Arguments.h"
#include "BuiltInUser.h"
#include "Command.h"
#include "Gui.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "FormWalk.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

class RobotsUser : public BuiltInUser {
 public:
  explicit RobotsUser(std::vector<std::u16string> paths) : BuiltInUser("robots"), paths_(std::move(paths)) {}

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    if (form.Name() == u"frmWizRobot") Work(form);
    // Whatever is still shown is closed, so that the call always ends.
    CloseIfShown(form);
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    lastMessage = prompt;
    return BuiltInUser::MessageBox(prompt, style, title);
  }

  std::u16string lastMessage;  // the last message shown: after a failed write, its reason

 private:
  void Fail(const std::string& what, const std::u16string& path) { BuiltInUser::Fail(what + ": " + Escape(path)); }

  // Clicks the folder's node, opening every folder on the way.
  bool OpenFolder(zc::TreeView& tree, const std::vector<std::u16string>& names, std::size_t count) {
    zc::Node* node = NodeAtPath(tree, std::vector<std::u16string>(names.begin(), names.begin() + count));
    return node && ClickNode(tree, *node) && tree.SelectedItem() == node;
  }

  // Why the wizard would not disallow `path` (its Disallow button stayed off): the same path given
  // before, a page of a folder given before, else what the wizard refuses by itself.
  std::string Refusal(const std::u16string& path, const std::vector<std::u16string>& names, bool folder) const {
    std::u16string key;
    for (const auto& name : names) key += u"/" + name;
    if ((folder ? listedFolders_ : listedPages_).count(key)) return "already listed";
    if (!folder) {
      const std::u16string parent = key.substr(0, key.rfind(u'/'));
      if (listedFolders_.count(parent))
        return "a page inside the folder " + Escape(parent.substr(1)) + "/, which is already listed";
      return "not an HTML page (only HTML pages can be listed one by one)";
    }
    return "cannot be disallowed";
  }

  void Work(zforms::Form& form) {
    auto* view = FindControl<zc::TreeViewControl>(form, u"FolderView");
    auto* files = FindControl<zc::ListView>(form, u"FileView");
    auto* disallow = FindControl<zc::CommandButton>(form, u"CmdDisallow");
    auto* make = FindControl<zc::CommandButton>(form, u"CmdMake");
    auto* cancel = FindControl<zc::CommandButton>(form, u"CmdCancel");
    if (!view || !files || !disallow || !make || !cancel) {
      BuiltInUser::Fail("the wizard lacks one of its controls");
      return;
    }
    // The folder open now and its files by name: a run of paths in one folder opens it once (each
    // opening reads the folder from the disk).
    std::vector<std::u16string> open;
    zc::Node* openNode = nullptr;
    std::unordered_map<std::u16string, zc::ListItem*> rows;
    zc::TreeView& tree = view->Tree();
    for (const auto& path : paths_) {
      const bool folder = path.back() == u'/';
      auto names = PathSegments(path);
      std::vector<std::u16string> folderNames(names.begin(), folder ? names.end() : names.end() - 1);
      zc::ListItem* selected = files->SelectedItem();
      const bool fileSelected = selected && selected->Selected();
      // A folder is disallowed with no file selected: opening it again clears the selection.
      if (!openNode || folderNames != open || tree.SelectedItem() != openNode || (folder && fileSelected)) {
        if (!OpenFolder(tree, folderNames, folderNames.size())) {
          Fail("no such folder in the site", path);
          break;
        }
        open = folderNames;
        openNode = tree.SelectedItem();
        rows.clear();
        for (int i = files->ListItems().Count(); i >= 1; --i)
          rows[files->ListItems()(i).Text()] = &files->ListItems()(i);
      }
      if (!folder) {
        auto row = rows.find(names.back());
        if (row == rows.end()) {
          Fail(ChildNamed(openNode, names.back()) ? "a folder, not a page (a folder is named with a \"/\" at the end)"
                                                  : "no such file in the site",
               path);
          break;
        }
        files->UserClickItem(*row->second);
      }
      if (!disallow->UserClick()) {
        Fail(Refusal(path, names, folder), path);
        break;
      }
      std::u16string key;
      for (const auto& name : names) key += u"/" + name;
      (folder ? listedFolders_ : listedPages_).insert(key);
    }
    if (failed_ || !make->UserClick()) {
      if (!failed_) BuiltInUser::Fail("nothing to disallow");
      cancel->UserClick();
    }
  }

  std::vector<std::u16string> paths_;
  std::set<std::u16string> listedFolders_, listedPages_;  // what was disallowed, as "/a/b"
};

int RunRobots(const std::vector<std::string>& args) {
  constexpr const char* kNote = "(RELPATH is below FOLDER; one ending with \"/\" names a folder)";
  std::optional<std::string> base, root;
  std::vector<std::u16string> paths;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--base") {
      if (!TakeValue("robots", args, &i, &base, kNote)) return 2;
    } else if (a == "--root") {
      // An empty root is judged with the other web roots.
      if (!TakeValue("robots", args, &i, &root, kNote, true)) return 2;
    } else if (a == "--disallow") {
      std::string path;
      if (!TakeValue("robots", args, &i, &path, kNote)) return 2;
      paths.push_back(PathArgument(path));
      if (PathSegments(paths.back()).empty())
        return Refuse("robots",
                      "--disallow needs RELPATH, a page or folder below FOLDER, not '" + Escape(paths.back()) + "'",
                      kNote);
    } else if (a == "--set") {
      std::string pair;
      if (!TakeValue("robots", args, &i, &pair, kNote, true) ||
          !AddPropertySet("robots", pair, &sets, {{"BasePath", "--base"}, {"HTTPRoot", "--root"}}))
        return 2;
    } else {
      return UnexpectedArgument("robots", a, kNote);
    }
  }
  if (!base) return RefuseMissing("robots", {"--base"}, kNote);
  if (GuiRequested() && !paths.empty()) return RefuseWithGui("robots", {"--disallow"});
  if (std::string error; root && !CheckWebRoot(*root, &error)) {
    std::fprintf(stderr, "zhost robots: %s\n", error.c_str());
    return 2;
  }
  // Named once, before the wizard: the library would say it in a message of its own.
  if (!FolderOrExplain("robots", *base)) return 1;
  auto spider = CreateOrExplain("robots", "ZelmarVeskRobot.Spider");
  if (!spider) return 1;
  RobotsUser user(paths);
  DriverScope driver(user);
  if (root) sets.push_back({"HTTPRoot", Variant(std::u16string_view(Utf8ToUtf16(*root)))});
  sets.push_back({"BasePath", Variant(std::u16string_view(PathArgument(*base, true)))});
  int status = ApplyOrExplain("robots", spider.Get(), sets) ? 0 : 2;
  HRESULT hr = S_OK;
  Variant result;
  if (status == 0) {
    hr = CallMethod(spider.Get(), u"MakeRobotFile", {}, &result);
    if (Failed(hr)) {
      std::fprintf(stderr, "zhost robots: MakeRobotFile failed (%s)\n", StatusLine(hr).c_str());
      status = 1;
    }
  }
  spider.Reset();
  if (status != 0) return status;
  bool written = false;
  if (Failed(result.ToBool(&written)) || !written) {
    // A wizard that reached Make and still wrote nothing: the library's last message says why. In
    // real windows a wizard that closed without one was cancelled by the person.
    const std::u16string why = driver.Gui() ? driver.MessageOutsideWindows() : user.lastMessage;
    if (!why.empty() && !user.Failed())
      std::fprintf(stderr, "zhost robots: %s\n", Escape(why).c_str());
    else if (driver.Gui())
      std::fprintf(stderr, "zhost robots: the wizard was cancelled; no robots.txt was written\n");
    return 1;
  }
  return 0;
}

}  // namespace

ZHOST_GUI_COMMAND(
    "robots", "robots --base FOLDER [--root WEBROOT] [--disallow RELPATH]... [--set SaveFormat=N] [--set Language=N]",
    "Writes FOLDER/robots.txt with ZelmarVeskRobot.Spider, disallowing the given folders and pages", RunRobots)

}  // namespace zhost
