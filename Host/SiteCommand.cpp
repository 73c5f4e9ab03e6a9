// zhost site --host HOST[:PORT] --user USER --base FOLDER [--cd REMOTE/DIR] [--upload RELPATH]...
//            [--mkdir NAME]... [--delete NAME]... [--rmdir] [--set Language=N]
// Calls ZelmarVeskFTP.SiteManager's ConnectToFTP with a built-in user: it confirms the connect
// dialog (the password comes from ZHOST_FTP_PASSWORD, never from the command line), opens the
// remote folder, then performs the steps in the order given through the window's own commands
// (an upload path is relative to the site folder: its folder is selected in the local tree and its
// row in the list; consecutive uploads from one folder go as one selection), prints each log line
// as it is added, and closes the window. Exit status 1 when the connection fails or a step ends in
// an error, 2 for bad arguments. With --gui the window is real and the person at the screen works
// it (connects, uploads, closes it); the steps are then theirs, so none may be given.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Arguments.h"
#include "BuiltInUser.h"
#include "Command.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "FormWalk.h"
#include "Forms/Form.h"
#include "Gui.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

struct Step {
  enum Kind { Upload, MakeDir, Delete, RemoveDir } kind;
  std::vector<std::u16string> folder;  // Upload: the site sub-folder, by segments
  std::vector<std::u16string> names;   // Upload: the file names; MakeDir, Delete: one name
};

// Item `index` of the menu item array `name` under the menu title `title`, or nullptr.
zc::Menu* MenuItem(zforms::Form& f, std::u16string_view title, std::u16string_view name, int index) {
  auto* menu = FindControl<zc::Menu>(f, title);
  if (!menu) return nullptr;
  for (zc::Control* c : menu->Children())
    if (c->Name() == name && c->Index() == index) return dynamic_cast<zc::Menu*>(c);
  return nullptr;
}

class SiteUser : public BuiltInUser {
 public:
  // The window speaks up only about a failure: its messages go to standard error.
  SiteUser(std::string base, std::vector<std::u16string> cd, std::vector<Step> steps)
      : BuiltInUser("site", stderr), base_(std::move(base)), cd_(std::move(cd)), steps_(std::move(steps)) {}

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    PrintLog();
    if (form.Name() == u"frmFtpConnect") {
      auto* connect = FindControl<zc::CommandButton>(form, u"cmdConnect");
      if (connect && connect->UserClick()) return;
      Fail("the connect dialog cannot connect");
      if (auto* cancel = FindControl<zc::CommandButton>(form, u"cmdCancel")) cancel->UserClick();
    } else if (form.Name() == u"frmDadIzodAdezira") {
      Work(form);
    }
    // Whatever is still shown is closed, so that the call always ends.
    CloseIfShown(form);
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    PrintLog();
    // A message before the window shows: the connection was lost in the login folder's listing (a
    // failed connection says why in the log alone).
    if (!window_) lostInFirstListing_ = true;
    PrintMessage(title, prompt);
    failed_ = true;
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    PrintLog();
    if (pendingInput_.empty()) return std::nullopt;
    return std::exchange(pendingInput_, u"");
  }
  void PopupMenu(zforms::Form&, zc::Menu&) override { PrintLog(); }
  void DoEvents() override { PrintLog(); }
  void Beep() override { PrintLog(); }

 private:
  // Clicks the node's row, as a user would.
  bool Click(zc::TreeView& tree, zc::Node& node) {
    if (!ClickNode(tree, node)) return false;
    PrintLog();
    return true;
  }

  // Prints the log lines added since the last look. The window empties its log only when it
  // disconnects, and it always calls on the user (a message, a beep) or is closed by him first, so
  // every line is seen here before it goes.
  void PrintLog() {
    if (!log_) return;
    const int count = log_->ListItems().Count();
    if (count < printed_) printed_ = 0;
    for (int i = printed_ + 1; i <= count; ++i) {
      lines_.push_back(log_->ListItems()(i).Text());
      std::printf("%s\n", Escape(lines_.back()).c_str());
    }
    std::fflush(stdout);
    printed_ = count;
  }

  bool Connected(zforms::Form& form) {
    auto* toolbar = FindControl<zc::Toolbar>(form, u"FtpToolbar");
    return remoteTree_->Nodes().Find(u"Root") && toolbar && toolbar->Buttons()(3).Enabled();
  }
  bool Connected() { return window_ && Connected(*window_); }

  void Work(zforms::Form& form) {
    window_ = &form;
    localTree_ = zc::TreeView::From(form.NamedObject(u"LocalSystemDir"));
    remoteTree_ = zc::TreeView::From(form.NamedObject(u"RemoteSystemDir"));
    log_ = FindControl<zc::ListView>(form, u"FtpLog");
    PrintLog();
    local_ = FindControl<zc::ListView>(form, u"LocalSystemFiles");
    remote_ = FindControl<zc::ListView>(form, u"RemoteSystemFiles");
    toRemote_ = FindControl<zc::CommandButton>(form, u"ToRemote");
    if (!localTree_ || !remoteTree_ || !log_ || !local_ || !remote_ || !toRemote_)
      return void(Fail("the site manager window is not as expected"));
    // The login folder's listing failed when a line came after the one that names the connection.
    if (lines_.size() > 1) unlisted_ = lines_.back();
    // Not connected: the log says why; a connection lost in the login folder's listing is named so.
    if (!Connected(form)) return void(Fail(lostInFirstListing_ && unlisted_ ? Unlisted() : "the connection failed"));
    zc::TreeView& tree = *remoteTree_;
    std::size_t stopped = 0;
    bool lost = false;
    // A folder is open when the window shows its path: a refusal leaves the path as it was, and
    // the log ends with the reason. The steps must not act in the folder opened before.
    auto* where = FindControl<zc::Label>(form, u"RemotePWD");
    std::optional<std::u16string> refused;
    std::size_t opening = 0;  // the name of cd_ that the node opened now has
    auto open = [&](zc::Node& node) {
      const std::u16string before = where ? where->Caption() : u"";
      // Named as given, not as listed; named now, as a lost connection empties the tree.
      const std::string folder = "the folder '" + Escape(cd_[opening++]) + "'";
      const std::size_t count = lines_.size();
      if (!Click(tree, node)) return false;
      lost = !Connected(form);
      // After the line that names the folder opened, a line gives why its listing failed; a folder
      // that was not opened (the connection lost on the way included) gets the reason alone.
      if (lost && lines_.size() > count + 1) {
        unlisted_ = lines_.back();
        listedFolder_ = folder;
        return false;
      }
      if (lost || (where && where->Caption() == before)) {
        refused = lines_.size() > count ? lines_.back() : u"";
        return false;
      }
      unlisted_ = lines_.size() > count + 1 ? std::optional(lines_.back()) : std::nullopt;
      listedFolder_ = folder;
      return true;
    };
    if (!NodeAtPath(tree, cd_, open, &stopped, RemoteChild)) {
      const std::string name = Escape(cd_[stopped]);
      if (refused && (!lost || !refused->empty()))
        return void(Fail("the folder '" + name + "' on the server cannot be opened" +
                         (refused->empty() ? std::string() : ": " + Escape(*refused))));
      if (unlisted_) return void(Fail(Unlisted()));
      if (lost) return void(Fail("the connection was lost"));
      return void(Fail("no folder '" + name + "' on the server"));
    }
    for (const Step& step : steps_) {
      bool ok = false;
      switch (step.kind) {
        case Step::Upload: ok = Upload(step); break;
        case Step::MakeDir: ok = MakeDir(form, step.names[0]); break;
        case Step::Delete: ok = Delete(form, step.names[0]); break;
        case Step::RemoveDir: ok = RemoveDir(form); break;
      }
      PrintLog();
      if (!ok || failed_ || !Connected(form)) return void(Fail("a step ended in an error; the rest is not done"));
    }
  }

  // Sends the step's files of one local folder as one selection into the current remote folder.
  // Rows are found through the lists' indexes and the new log lines are read once, so that every
  // file costs the same however many there are.
  bool Upload(const Step& step) {
    zc::TreeView& tree = *localTree_;
    std::size_t stopped = 0;
    zc::Node* node = NodeAtPath(tree, step.folder, {}, &stopped);
    if (!node) return Fail("no folder '" + Escape(step.folder[stopped]) + "' in the site folder");
    if (!Click(tree, *node)) return Fail("the local folder cannot be selected");
    bool first = true;
    for (const auto& name : step.names) {
      zc::ListItem* row = RowNamed(*local_, name);
      if (!row) return Fail(NotListed(step, node, name));
      if (!row->Selected() || first) local_->UserClickItem(*row, 1, first ? 0 : 2);
      first = false;
    }
    // The order the window sends them in (its list's), read now: a lost connection empties the list.
    std::vector<std::u16string> order;
    for (int i = 1; i <= local_->ListItems().Count(); ++i)
      if (const zc::ListItem& row = local_->ListItems()(i); row.Selected()) order.push_back(row.Text());
    const std::size_t from = lines_.size();
    if (!toRemote_->UserClick()) return Fail("the upload cannot be started");
    PrintLog();
    // Each file sent ends with a log line of its name, a blank and the completion text, and only
    // such a line says so: the window's other lines about a file (its "Uploading NAME", a failure
    // that begins with the upload's name) may begin with a name to send too.
    std::unordered_set<std::u16string> sent;
    const std::unordered_set<std::u16string> wanted(step.names.begin(), step.names.end());
    std::size_t lastSent = from;
    for (std::size_t i = from; i < lines_.size(); ++i)
      if (std::optional<std::u16string> name = SentName(lines_[i]); name && wanted.count(*name)) {
        sent.insert(*std::move(name));
        lastSent = i;
      }
    // The file that failed is the first, in the order the window sends them (its list's), that did
    // not arrive: a file that arrived is not named for a connection lost after it.
    for (const auto& name : order)
      if (wanted.count(name) && !sent.count(name)) return Fail("'" + Escape(name) + "' was not uploaded");
    for (const auto& name : step.names)
      if (!sent.count(name)) return Fail("'" + Escape(name) + "' was not uploaded");
    // The window lists the folder again: each file sent is on the list, unless that listing failed.
    const std::size_t done = lines_.size();
    unlisted_ = done > lastSent + 2 ? std::optional(lines_.back()) : std::nullopt;
    // A name that is not UTF-8 keeps its bytes on the server, whose listing may read them as Latin-1.
    // A listing that failed leaves the folder unknown, for this step and those after it. One that
    // does not show a file the server confirmed (its reply to the store, the size it holds) says
    // nothing against it: some servers list no name that begins with "." by default.
    for (const auto& name : step.names) {
      if (!Connected() || RemoteRow(*remote_, name)) continue;
      if (unlisted_) return Fail("'" + Escape(name) + "' was sent, but " + Unlisted());
      Remark("'" + Escape(name) + "' was sent, but the server's listing of the folder does not show it");
    }
    return true;
  }

  // The file a log line says the window sent ("NAME Upload complete.", in its language), if any.
  static std::optional<std::u16string> SentName(const std::u16string& line) {
    for (const std::u16string_view done :
         {std::u16string_view(u" Upload complete."), std::u16string_view(u" Envoi terminé.")})
      if (line.size() > done.size() && line.ends_with(done)) return line.substr(0, line.size() - done.size());
    return std::nullopt;
  }

  // Says on standard error something the user noticed that fails nothing ("zhost site: note: WHAT").
  static void Remark(const std::string& what) {
    std::fflush(stdout);
    std::fprintf(stderr, "zhost site: note: %s\n", what.c_str());
  }

  // Why a file to upload is not in the local list, which shows the folder's regular files only: a
  // folder, another kind of entry (named as what it is), or nothing of that name.
  std::string NotListed(const Step& step, zc::Node* node, const std::u16string& name) const {
    const std::string quoted = "'" + Escape(name) + "'";
    if (ChildNamed(node, name)) return quoted + " is a folder in the site folder, not a file";
    std::string path = base_;
    for (const auto& part : step.folder) path += "/" + Utf16ToUtf8Lossless(part);
    path += "/" + Utf16ToUtf8Lossless(name);
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "no file " + quoted + " in the site folder";
    const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                       : S_ISLNK(info.st_mode)                          ? "a symbolic link to no file of the site"
                                                                        : "an entry of another kind";
    return quoted + " is " + kind + " in the site folder, not a file";
  }

  bool MakeDir(zforms::Form& form, const std::u16string& name) {
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteDirItem", 0);
    // Without --cd the new folder goes into the login folder: the menu acts on the folder clicked
    // last, so its node is clicked first, as a person would.
    if (item && !item->Enabled())
      if (zc::Node* root = remoteTree_->Nodes().Find(u"Root"); root && !Click(*remoteTree_, *root))
        return Fail("the login folder cannot be selected");
    zc::Node* current = remoteTree_->SelectedItem();
    // A folder of that name already there is not made again: the server refuses it, and the log
    // says so, but the tree still shows the folder.
    const bool there = RemoteChild(current, name) != nullptr;
    pendingInput_ = name;
    if (!item || !item->UserClick()) return Fail(Command(item, "New directory") + " cannot be chosen");
    pendingInput_.clear();
    PrintLog();
    // A lost connection has emptied the tree (the node read before is gone); the log says why.
    if (!Connected()) return false;
    return (!there && RemoteChild(current, name) != nullptr) || Fail("the folder '" + Escape(name) + "' was not made");
  }

  bool Delete(zforms::Form& form, const std::u16string& name) {
    zc::ListItem* row = RemoteRow(*remote_, name);
    if (!row) {
      zc::Node* here = remoteTree_->SelectedItem() ? remoteTree_->SelectedItem() : remoteTree_->Nodes().Find(u"Root");
      if (RemoteChild(here, name))
        return Fail("'" + Escape(name) + "' is a folder on the server (--rmdir removes the folder that --cd opens)");
      return Fail(unlisted_ ? Unlisted() : "no file '" + Escape(name) + "' on the server");
    }
    remote_->UserClickItem(*row);
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteFilesItem", 1);
    if (!item || !item->UserClick()) return Fail(Command(item, "Delete files") + " cannot be chosen");
    PrintLog();
    return !RemoteRow(*remote_, name) || Fail("'" + Escape(name) + "' was not deleted");
  }

  bool RemoveDir(zforms::Form& form) {
    zc::TreeView& tree = *remoteTree_;
    zc::Node* current = tree.SelectedItem();
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteDirItem", 2);
    if (current && current == tree.Nodes().Find(u"Root"))
      return Fail("--rmdir: " + Command(item, "Delete directory") +
                  " cannot be chosen in the login folder (--cd names the folder to remove)");
    if (!current || !item || !item->UserClick())
      return Fail(Command(item, "Delete directory") + " cannot be chosen here");
    PrintLog();
    for (zc::Node* n : tree.Nodes().All())
      if (n == current) return Fail("the folder was not removed");
    return true;
  }

  // A menu command as the window names it, in its language, or `english` when the window lacks it.
  static std::string Command(const zc::Menu* item, const char* english) {
    return item && !item->Caption().empty() ? Shown(item->Caption()) : "'" + std::string(english) + "'";
  }

  // The folder listed last cannot be listed: "FOLDER on the server cannot be listed: REASON".
  std::string Unlisted() const {
    return listedFolder_ + " on the server cannot be listed: " + Escape(unlisted_.value_or(u""));
  }

  std::string base_;                        // the site folder
  std::optional<std::u16string> unlisted_;  // why the folder listed last could not be listed
  std::string listedFolder_ = "the login folder";
  std::vector<std::u16string> cd_;
  std::vector<Step> steps_;
  zforms::Form* window_ = nullptr;
  zcom::ComPtr<zc::TreeView> localTree_, remoteTree_;
  zc::ListView* log_ = nullptr;
  int printed_ = 0;
  zc::ListView* local_ = nullptr;
  zc::ListView* remote_ = nullptr;
  zc::CommandButton* toRemote_ = nullptr;
  std::u16string pendingInput_;
  std::vector<std::u16string> lines_;
  bool lostInFirstListing_ = false;
};

int RunSite(const std::vector<std::string>& args) {
  constexpr const char* kNote =
      "(RELPATH is relative to the site folder; the password is read from ZHOST_FTP_PASSWORD)";
  std::optional<std::string> host, user, base, cd;
  std::vector<PropertySet> sets;
  std::vector<Step> steps;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--rmdir") {
      steps.push_back({Step::RemoveDir, {}, {}});
      continue;
    }
    if (a == "--cd" && cd) {
      // One remote folder per run: the steps all act in it.
      std::fprintf(stderr, "zhost site: --cd is given twice; the steps act in the one remote folder it opens\n");
      return Usage("site", kNote);
    }
    std::optional<std::string>* once = a == "--host"   ? &host
                                       : a == "--user" ? &user
                                       : a == "--base" ? &base
                                       : a == "--cd"   ? &cd
                                                       : nullptr;
    if (once) {
      if (!TakeValue("site", args, &i, once, kNote)) return 2;
      continue;
    }
    if (a == "--set") {
      std::string pair;
      if (!TakeValue("site", args, &i, &pair, kNote, true) ||
          !AddPropertySet("site", pair, &sets, ConnectionProperties({"BasePath", "--base"})))
        return 2;
      continue;
    }
    if (a != "--mkdir" && a != "--delete" && a != "--upload") return UnexpectedArgument("site", a, kNote);
    std::string value;
    if (!TakeValue("site", args, &i, &value, kNote, true)) return 2;
    // A name keeps its bytes (a byte that is not UTF-8 as U+DC80..U+DCFF), as the site folder's
    // lists show a file and as the FTP client sends a name; the window's list of the server's
    // folder may show it read as Latin-1 instead (RemoteRow, RemoteChild).
    const std::u16string valueU = PathArgument(value);
    if (PathSegments(valueU).empty()) {
      // Nothing to act on: refused before connecting.
      std::fprintf(stderr, "zhost site: %s needs a name, not '%s'\n", a.c_str(), Escape(value).c_str());
      return Usage("site", kNote);
    }
    if (a != "--upload" && (valueU.find(u'/') != std::u16string::npos || valueU == u"." || valueU == u".."))
      return Refuse("site",
                    a + " takes the name of a " + (a == "--mkdir" ? "folder to make" : "file") +
                        " in the remote folder that --cd opens, not '" + Escape(value) + "'",
                    kNote);
    if (a == "--mkdir") {
      steps.push_back({Step::MakeDir, {}, {valueU}});
    } else if (a == "--delete") {
      steps.push_back({Step::Delete, {}, {valueU}});
    } else {
      if (value[0] == '/') {
        std::fprintf(stderr, "zhost site: --upload %s: paths are relative to the site folder (--base)\n",
                     Escape(value).c_str());
        return 2;
      }
      auto segments = PathSegments(valueU);
      std::u16string name = segments.back();
      segments.pop_back();
      if (!steps.empty() && steps.back().kind == Step::Upload && steps.back().folder == segments)
        steps.back().names.push_back(name);
      else
        steps.push_back({Step::Upload, segments, {name}});
    }
  }
  std::vector<std::string> missing;
  if (!host) missing.push_back("--host");
  if (!user) missing.push_back("--user");
  if (!base) missing.push_back("--base");
  if (!missing.empty()) return RefuseMissing("site", missing, kNote);
  if (GuiRequested() && (cd || !steps.empty()))
    return RefuseWithGui("site", {"--cd", "--upload", "--mkdir", "--delete", "--rmdir"});
  std::string server, error;
  if (!ServerName(*host, &server, &error) || !CheckPassword("site", &error)) {
    std::fprintf(stderr, "zhost site: %s\n", error.c_str());
    return 2;
  }
  // Named once, before connecting: the library would say it in a message of its own.
  if (!FolderOrExplain("site", *base)) return 1;
  auto manager = CreateOrExplain("site", "ZelmarVeskFTP.SiteManager");
  if (!manager) return 1;
  const std::u16string basePath = PathArgument(*base, true);
  SiteUser builtIn(Utf16ToUtf8Lossless(basePath), PathSegments(PathArgument(cd.value_or(""))), std::move(steps));
  auto driver = std::make_unique<DriverScope>(builtIn);
  sets.push_back({"BasePath", Variant(std::u16string_view(basePath))});
  AddConnection(server, *user, &sets);
  int status = ApplyOrExplain("site", manager.Get(), sets) ? 0 : 2;
  if (status == 0) {
    // BasePath refuses a folder that does not exist (with a message): nothing to connect then.
    Variant stored;
    if (zcom::Failed(GetProperty(manager.Get(), u"BasePath", &stored)) || stored.ToText().empty()) status = 1;
  }
  if (status == 0) {
    Variant result;
    const HRESULT hr = CallMethod(manager.Get(), u"ConnectToFTP", {}, &result);
    if (zcom::Failed(hr)) {
      std::fprintf(stderr, "zhost site: ConnectToFTP failed (%s)\n", StatusLine(hr).c_str());
      status = 1;
    }
  }
  // In real windows the person who cancels the connect dialog never sees the site manager.
  if (status == 0 && driver->Gui() && !driver->Showed(u"frmDadIzodAdezira")) {
    std::fprintf(stderr, "zhost site: the connect dialog was cancelled; nothing was done\n");
    status = 1;
  }
  driver.reset();
  manager.Reset();
  if (status == 0 && builtIn.Failed()) status = 1;
  return status;
}

}  // namespace

ZHOST_GUI_COMMAND(
    "site",
    "site --host HOST[:PORT] --user USER --base FOLDER [--cd REMOTE/DIR] [--upload RELPATH]... "
    "[--mkdir NAME]... [--delete NAME]... [--rmdir] [--set Language=N]",
    "Runs the site manager of ZelmarVeskFTP.SiteManager with a built-in user (password from ZHOST_FTP_PASSWORD)",
    RunSite)

}  // namespace zhost
