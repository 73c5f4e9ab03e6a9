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
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "Command.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "FormWalk.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "Gui.h"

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

class SiteUser : public zforms::Driver {
 public:
  SiteUser(std::vector<std::u16string> cd, std::vector<Step> steps) : cd_(std::move(cd)), steps_(std::move(steps)) {}

  bool Failed() const { return failed_; }

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    PrintLog();
    if (form.Name() == u"frmFtpConnect") {
      auto* connect = FindControl<zc::CommandButton>(form, u"cmdConnect");
      if (connect && connect->UserClick()) return;
      std::fprintf(stderr, "zhost site: the connect dialog cannot connect (is ZHOST_FTP_PASSWORD set?)\n");
      failed_ = true;
      if (auto* cancel = FindControl<zc::CommandButton>(form, u"cmdCancel")) cancel->UserClick();
    } else if (form.Name() == u"frmDadIzodAdezira") {
      Work(form);
    }
    // Whatever is still shown is closed, so that the call always ends.
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Hide();
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t, const std::u16string& title) override {
    PrintLog();
    std::fprintf(stderr, "[message] %s: %s\n", Escape(title).c_str(), Escape(prompt).c_str());
    failed_ = true;  // the window speaks up only about a failure
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    PrintLog();
    if (pendingInput_.empty()) return std::nullopt;
    return std::exchange(pendingInput_, u"");
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest&) override { return std::nullopt; }
  void PopupMenu(zforms::Form&, zc::Menu&) override { PrintLog(); }
  void DoEvents() override { PrintLog(); }
  void Beep() override { PrintLog(); }

 private:
  bool Fail(const std::string& what) {
    std::fprintf(stderr, "zhost site: %s\n", what.c_str());
    failed_ = true;
    return false;
  }

  // Clicks the node's row, as a user would.
  bool ClickNode(zc::TreeView& tree, zc::Node& node) {
    node.EnsureVisible();
    float y = tree.RowCentre(node);
    if (y < 0) return false;
    tree.ClickAt(1.0f, y);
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

  static zc::Node* Child(zc::Node* node, const std::u16string& text) {
    if (!node) return nullptr;
    for (zc::Node* child : node->ChildNodes())
      if (child->Text() == text) return child;
    return nullptr;
  }

  bool Connected(zforms::Form& form) {
    auto* toolbar = FindControl<zc::Toolbar>(form, u"FtpToolbar");
    return remoteTree_->Nodes().Find(u"Root") && toolbar && toolbar->Buttons()(3).Enabled();
  }

  void Work(zforms::Form& form) {
    localTree_ = zc::TreeView::From(form.NamedObject(u"LocalSystemDir"));
    remoteTree_ = zc::TreeView::From(form.NamedObject(u"RemoteSystemDir"));
    log_ = FindControl<zc::ListView>(form, u"FtpLog");
    PrintLog();
    local_ = FindControl<zc::ListView>(form, u"LocalSystemFiles");
    remote_ = FindControl<zc::ListView>(form, u"RemoteSystemFiles");
    toRemote_ = FindControl<zc::CommandButton>(form, u"ToRemote");
    if (!localTree_ || !remoteTree_ || !log_ || !local_ || !remote_ || !toRemote_)
      return void(Fail("the site manager window is not as expected"));
    if (!Connected(form)) return void(Fail("the connection failed"));
    zc::TreeView& tree = *remoteTree_;
    zc::Node* node = tree.Nodes().Find(u"Root");
    for (const auto& segment : cd_) {
      node = Child(node, segment);
      if (!node || !ClickNode(tree, *node)) return void(Fail("no remote folder '" + Escape(segment) + "'"));
      if (!Connected(form)) return void(Fail("the connection was lost"));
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

  bool Upload(const Step& step) {
    zc::TreeView& tree = *localTree_;
    zc::Node* node = tree.Nodes().Find(u"Root");
    for (const auto& segment : step.folder) {
      node = Child(node, segment);
      if (!node) return Fail("no local folder '" + Escape(segment) + "'");
    }
    if (!node || !ClickNode(tree, *node)) return Fail("the local folder cannot be selected");
    bool first = true;
    for (const auto& name : step.names) {
      zc::ListItem* row = local_->FindItem(name);
      if (!row) return Fail("no local file '" + Escape(name) + "'");
      if (!row->Selected() || first) local_->UserClickItem(*row, 1, first ? 0 : 2);
      first = false;
    }
    const std::size_t from = lines_.size();
    if (!toRemote_->UserClick()) return Fail("the upload cannot be started");
    PrintLog();
    // Each file sent ends with a log line of its name, a blank and the completion text.
    for (const auto& name : step.names) {
      bool done = false;
      for (std::size_t i = from; i < lines_.size() && !done; ++i) done = lines_[i].rfind(name + u" ", 0) == 0;
      if (!done || !remote_->FindItem(name)) return Fail("'" + Escape(name) + "' was not uploaded");
    }
    return true;
  }

  bool MakeDir(zforms::Form& form, const std::u16string& name) {
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteDirItem", 0);
    // Without --cd the new folder goes into the login folder: the menu acts on the folder clicked
    // last, so its node is clicked first, as a person would.
    if (item && !item->Enabled())
      if (zc::Node* root = remoteTree_->Nodes().Find(u"Root"); root && !ClickNode(*remoteTree_, *root))
        return Fail("the login folder cannot be selected");
    zc::Node* current = remoteTree_->SelectedItem();
    pendingInput_ = name;
    if (!item || !item->UserClick()) return Fail("New directory cannot be chosen");
    pendingInput_.clear();
    return Child(current, name) != nullptr || Fail("the folder '" + Escape(name) + "' was not made");
  }

  bool Delete(zforms::Form& form, const std::u16string& name) {
    zc::ListItem* row = remote_->FindItem(name);
    if (!row) return Fail("no remote file '" + Escape(name) + "'");
    remote_->UserClickItem(*row);
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteFilesItem", 1);
    if (!item || !item->UserClick()) return Fail("Delete files cannot be chosen");
    return !remote_->FindItem(name) || Fail("'" + Escape(name) + "' was not deleted");
  }

  bool RemoveDir(zforms::Form& form) {
    zc::TreeView& tree = *remoteTree_;
    zc::Node* current = tree.SelectedItem();
    auto* item = MenuItem(form, u"mnuRemote", u"mnuRemoteDirItem", 2);
    if (!current || !item || !item->UserClick()) return Fail("Delete directory cannot be chosen here");
    for (zc::Node* n : tree.Nodes().All())
      if (n == current) return Fail("the folder was not removed");
    return true;
  }

  std::vector<std::u16string> cd_;
  std::vector<Step> steps_;
  zcom::ComPtr<zc::TreeView> localTree_, remoteTree_;
  zc::ListView* log_ = nullptr;
  int printed_ = 0;
  zc::ListView* local_ = nullptr;
  zc::ListView* remote_ = nullptr;
  zc::CommandButton* toRemote_ = nullptr;
  std::u16string pendingInput_;
  std::vector<std::u16string> lines_;
  bool failed_ = false;
};

int Usage() {
  std::fprintf(stderr,
               "usage: zhost site --host HOST[:PORT] --user USER --base FOLDER [--cd REMOTE/DIR] [--upload RELPATH]... "
               "[--mkdir NAME]... [--delete NAME]... [--rmdir] [--set Language=N]\n"
               "(the password is read from ZHOST_FTP_PASSWORD)\n");
  return 2;
}

int RunSite(const std::vector<std::string>& args) {
  std::string host, user, base, cd;
  std::vector<std::pair<std::string, std::string>> sets;
  std::vector<Step> steps;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--rmdir") {
      steps.push_back({Step::RemoveDir, {}, {}});
      continue;
    }
    if (!hasValue) {
      std::fprintf(stderr, "zhost site: unexpected argument '%s'\n", a.c_str());
      return Usage();
    }
    const std::string value = args[++i];
    const std::u16string valueU = Utf8ToUtf16(value);
    if (a == "--host")
      host = value;
    else if (a == "--user")
      user = value;
    else if (a == "--base")
      base = value;
    else if (a == "--cd")
      cd = value;
    else if (a == "--mkdir")
      steps.push_back({Step::MakeDir, {}, {valueU}});
    else if (a == "--delete")
      steps.push_back({Step::Delete, {}, {valueU}});
    else if (a == "--upload") {
      auto segments = PathSegments(valueU);
      if (segments.empty()) return Usage();
      std::u16string name = segments.back();
      segments.pop_back();
      if (!steps.empty() && steps.back().kind == Step::Upload && steps.back().folder == segments)
        steps.back().names.push_back(name);
      else
        steps.push_back({Step::Upload, segments, {name}});
    } else if (a == "--set") {
      std::string name, v;
      if (!SplitPair(value, &name, &v)) {
        std::fprintf(stderr, "zhost site: --set wants PROP=VALUE\n");
        return 2;
      }
      sets.emplace_back(name, v);
    } else {
      std::fprintf(stderr, "zhost site: unexpected argument '%s'\n", a.c_str());
      return Usage();
    }
  }
  if (host.empty() || user.empty() || base.empty()) return Usage();
  if (GuiRequested() && (!cd.empty() || !steps.empty())) {
    std::fprintf(stderr,
                 "zhost site: with --gui the person at the screen does the work; "
                 "leave out --cd, --upload, --mkdir, --delete and --rmdir\n");
    return 2;
  }
  const char* password = std::getenv("ZHOST_FTP_PASSWORD");
  HRESULT hr = S_OK;
  auto manager = registry::CreateDispatch("ZelmarVeskFTP.SiteManager", &hr);
  if (!manager) {
    std::fprintf(stderr,
                 "zhost site: cannot create ZelmarVeskFTP.SiteManager (status 0x%08X: %s); run 'zhost register'\n",
                 static_cast<unsigned>(hr), StatusText(hr));
    return 1;
  }
  SiteUser builtIn(PathSegments(Utf8ToUtf16(cd)), std::move(steps));
  auto driver = std::make_unique<DriverScope>(builtIn);
  auto put = [&](const char16_t* name, Variant v) {
    HRESULT r = PutProperty(manager.Get(), name, std::move(v));
    if (zcom::Failed(r))
      std::fprintf(stderr, "zhost site: cannot set %s (status 0x%08X: %s)\n", Utf16ToUtf8(name).c_str(),
                   static_cast<unsigned>(r), StatusText(r));
    return r;
  };
  int status = 0;
  for (const auto& [name, value] : sets) {
    Variant v = name == "Language" ? Variant(static_cast<std::int32_t>(std::atoi(value.c_str())))
                                   : Variant(std::u16string_view(Utf8ToUtf16(value)));
    if (zcom::Failed(put(Utf8ToUtf16(name).c_str(), v))) status = 2;
  }
  const std::u16string baseU = Utf8ToUtf16(base), hostU = Utf8ToUtf16(host), userU = Utf8ToUtf16(user),
                       passwordU = Utf8ToUtf16(password ? password : "");
  if (status == 0 && (zcom::Failed(put(u"BasePath", Variant(std::u16string_view(baseU)))) ||
                      zcom::Failed(put(u"FTPRoot", Variant(std::u16string_view(hostU)))) ||
                      zcom::Failed(put(u"FTPLogin", Variant(std::u16string_view(userU)))) ||
                      zcom::Failed(put(u"FTPPassword", Variant(std::u16string_view(passwordU))))))
    status = 2;
  Variant result;
  if (status == 0) {
    // BasePath refuses a folder that does not exist (with a message): nothing to connect then.
    Variant stored;
    if (zcom::Failed(GetProperty(manager.Get(), u"BasePath", &stored)) || stored.ToText().empty()) status = 1;
  }
  if (status == 0) {
    hr = CallMethod(manager.Get(), u"ConnectToFTP", {}, &result);
    if (zcom::Failed(hr)) {
      std::fprintf(stderr, "zhost site: ConnectToFTP failed (status 0x%08X: %s)\n", static_cast<unsigned>(hr),
                   StatusText(hr));
      status = 1;
    }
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
