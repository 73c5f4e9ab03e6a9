// zhost robots --base FOLDER [--root URL] [--disallow RELPATH]... [--set SaveFormat=N] [--set Language=N]
// Calls ZelmarVeskRobot.Spider's MakeRobotFile with a built-in user: for each RELPATH it selects
// the folder in the wizard's tree (RELPATH ending with "/") or the page in the file list of its
// folder, presses Disallow, and at the end presses Make. Every message shown is printed. Exit
// status 0 only when robots.txt was written; 1 when it was not (a path that cannot be selected
// or disallowed cancels the wizard); 2 for bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "BuiltInUser.h"
#include "Com/Registry.h"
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
  explicit RobotsUser(std::vector<std::u16string> paths) : paths_(std::move(paths)) {}
  bool failed = false;

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    if (form.Name() == u"frmWizRobot") Work(form);
    // Whatever is still shown is closed, so that the call always ends.
    CloseIfShown(form);
  }

 private:
  void Fail(const std::string& what, const std::u16string& path) {
    std::fprintf(stderr, "zhost robots: %s: %s\n", what.c_str(), Escape(path).c_str());
    failed = true;
  }

  // Clicks the folder's node, opening every folder on the way.
  bool OpenFolder(zc::TreeView& tree, const std::vector<std::u16string>& names, std::size_t count) {
    zc::Node* node = tree.Nodes().Find(u"Root");
    for (std::size_t i = 0; node && i < count; ++i) {
      zc::Node* next = nullptr;
      for (zc::Node* child : node->ChildNodes())
        if (child->Text() == names[i]) next = child;
      node = next;
    }
    if (!node) return false;
    node->EnsureVisible();
    float y = tree.RowCentre(*node);
    if (y < 0) return false;
    tree.ClickAt(1.0f, y);
    return tree.SelectedItem() == node;
  }

  void Work(zforms::Form& form) {
    auto* view = FindControl<zc::TreeViewControl>(form, u"FolderView");
    auto* files = FindControl<zc::ListView>(form, u"FileView");
    auto* disallow = FindControl<zc::CommandButton>(form, u"CmdDisallow");
    auto* make = FindControl<zc::CommandButton>(form, u"CmdMake");
    auto* cancel = FindControl<zc::CommandButton>(form, u"CmdCancel");
    if (!view || !files || !disallow || !make || !cancel) {
      std::fprintf(stderr, "zhost robots: the wizard lacks one of its controls\n");
      failed = true;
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
          Fail("no such file in the site", path);
          break;
        }
        files->UserClickItem(*row->second);
      }
      if (!disallow->UserClick()) {
        Fail("cannot be disallowed (the site folder itself, a page that is not HTML, or already listed)", path);
        break;
      }
    }
    if (failed || !make->UserClick()) {
      if (!failed) std::fprintf(stderr, "zhost robots: nothing to disallow\n");
      failed = true;
      cancel->UserClick();
    }
  }

  std::vector<std::u16string> paths_;
};

int RunRobots(const std::vector<std::string>& args) {
  std::string base, root;
  bool hasRoot = false;
  std::vector<std::u16string> paths;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--base" && hasValue) {
      base = args[++i];
    } else if (a == "--root" && hasValue) {
      root = args[++i];
      hasRoot = true;
    } else if (a == "--disallow" && hasValue) {
      paths.push_back(PathArgument(args[++i]));
    } else if (a == "--set" && hasValue) {
      PropertySet set;
      std::string error;
      if (!ParsePropertySet(args[++i], &set, &error)) {
        std::fprintf(stderr, "zhost robots: %s\n", error.c_str());
        return 2;
      }
      sets.push_back(std::move(set));
    } else {
      std::fprintf(stderr, "zhost robots: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  bool emptyPath = false;
  for (const auto& p : paths)
    if (PathSegments(p).empty()) emptyPath = true;
  if (base.empty() || emptyPath) {
    std::fprintf(stderr,
                 "usage: zhost robots --base FOLDER [--root URL] [--disallow RELPATH]... [--set SaveFormat=N] "
                 "[--set Language=N]\n(RELPATH is below FOLDER; one ending with \"/\" names a folder)\n");
    return 2;
  }
  HRESULT hr = S_OK;
  auto spider = registry::CreateDispatch("ZelmarVeskRobot.Spider", &hr);
  if (!spider) {
    std::fprintf(stderr,
                 "zhost robots: cannot create ZelmarVeskRobot.Spider (status 0x%08X: %s); run 'zhost register'\n",
                 static_cast<unsigned>(hr), StatusText(hr));
    return 1;
  }
  RobotsUser user(paths);
  DriverScope driver(user);
  auto put = [&](const std::string& name, Variant v) {
    HRESULT r = PutProperty(spider.Get(), Utf8ToUtf16(name), std::move(v));
    if (Failed(r))
      std::fprintf(stderr, "zhost robots: cannot set %s (status 0x%08X: %s)\n", name.c_str(), static_cast<unsigned>(r),
                   StatusText(r));
    return Succeeded(r);
  };
  int status = 0;
  std::string refused;
  HRESULT set = ApplyPropertySets(spider.Get(), sets, &refused);
  if (Failed(set)) {
    std::fprintf(stderr, "zhost robots: cannot set %s (status 0x%08X: %s)\n", refused.c_str(),
                 static_cast<unsigned>(set), StatusText(set));
    status = 2;
  }
  if (status == 0 && hasRoot && !put("HTTPRoot", Variant(std::u16string_view(Utf8ToUtf16(root))))) status = 2;
  if (status == 0 && !put("BasePath", Variant(std::u16string_view(PathArgument(base, true))))) status = 2;
  Variant result;
  if (status == 0) {
    hr = CallMethod(spider.Get(), u"MakeRobotFile", {}, &result);
    if (Failed(hr)) {
      std::fprintf(stderr, "zhost robots: MakeRobotFile failed (status 0x%08X: %s)\n", static_cast<unsigned>(hr),
                   StatusText(hr));
      status = 1;
    }
  }
  spider.Reset();
  if (status != 0) return status;
  bool written = false;
  if (Failed(result.ToBool(&written)) || !written) return 1;
  return 0;
}

}  // namespace

ZHOST_GUI_COMMAND("robots",
                  "robots --base FOLDER [--root URL] [--disallow RELPATH]... [--set SaveFormat=N] [--set Language=N]",
                  "Writes FOLDER/robots.txt with ZelmarVeskRobot.Spider, disallowing the given folders and pages",
                  RunRobots)

}  // namespace zhost
