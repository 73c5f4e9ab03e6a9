// zhost ftp-get --host HOST[:PORT] --user USER --download FOLDER --path REMOTE/PATH [--replace] [--set Language=N]
// Calls ZelmarVeskFTP.SingleClient's OpenFileFromFTP with a built-in user: it confirms the connect
// dialog (the password comes from ZHOST_FTP_PASSWORD, never from the command line), opens the
// folders of the path in the FTP window, picks the file, downloads it under its own name into the
// download folder and prints the returned local path. An existing local file is replaced only with
// --replace (the overwrite question is answered Yes). The window's log lines, its messages and the
// result go to standard output in the order they happen, messages with their own line breaks;
// failures of the command go to standard error. Exit status 1 when nothing was downloaded, 2 for
// bad arguments.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "Command.h"
#include "Gui.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "FormWalk.h"
#include "Forms/Driver.h"
#include "Forms/Form.h"
#include "Options.h"

// libcurl keeps the listing entries it skips until the process ends (see the FTP client's tests);
// leak checks of sanitizer builds leave them out. Weak: another definition in zhost takes over;
// visible, so that the sanitizer runtime finds it although the build hides symbols by default.
extern "C" __attribute__((weak, visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libcurl.so\n";
}

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

class FtpGetUser : public zforms::Driver {
 public:
  explicit FtpGetUser(std::vector<std::u16string> path) : path_(std::move(path)) {}

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    if (form.Name() == u"frmFtpConnect") {
      auto* connect = FindControl<zc::CommandButton>(form, u"cmdConnect");
      if (connect && connect->UserClick()) return;
      std::fprintf(stderr, "zhost ftp-get: the connect dialog cannot connect (is ZHOST_FTP_PASSWORD set?)\n");
      if (auto* cancel = FindControl<zc::CommandButton>(form, u"cmdCancel")) cancel->UserClick();
    } else if (form.Name() == u"frmFTPClient") {
      window_ = &form;
      Fetch(form);
      PrintLog(form);
      window_ = nullptr;
    }
    // Whatever is still shown is closed, so that the call always ends.
    if (form.IsLoaded() && form.Visible()) form.RequestClose();
    if (form.IsLoaded() && form.Visible()) form.Hide();
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    if (window_) PrintLog(*window_);  // the log lines written before the message come first
    std::printf("[message] %s: %s\n", Escape(title).c_str(), EscapedLines(prompt, "  ").c_str());
    std::fflush(stdout);
    // An existing local file is replaced only when asked for.
    if ((style & 7) == zforms::vbYesNo) return replace_ ? zforms::vbYes : zforms::vbNo;
    return zforms::vbOK;
  }
  std::optional<std::u16string> InputBox(const std::u16string&, const std::u16string&, const std::u16string&) override {
    return std::nullopt;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest& request) override {
    // The proposed name, in the folder the dialog starts in; asked a second time (the file
    // exists, or the folder is missing) the user gives up.
    if (saveAsked_++ > 0 || request.fileName.empty()) return std::nullopt;
    return request.fileName;
  }
  void PopupMenu(zforms::Form&, zc::Menu&) override {}
  // The window lets pending messages run before each log line: the lines so far are printed.
  void DoEvents() override {
    if (window_) PrintLog(*window_);
  }
  void Beep() override {}

 private:
  void PrintLog(zforms::Form& form) {
    auto* log = FindControl<zc::ListView>(form, u"FtpLog");
    for (int i = printed_ + 1; log && i <= log->ListItems().Count(); ++i)
      std::printf("  %s\n", Escape(log->ListItems()(i).Text()).c_str());
    std::fflush(stdout);
    printed_ = log ? log->ListItems().Count() : 0;
  }

  void Fetch(zforms::Form& form) {
    auto treeView = zc::TreeView::From(form.NamedObject(u"RemoteSystemDir"));
    auto* files = FindControl<zc::ListView>(form, u"RemoteSystemFiles");
    auto* toolbar = FindControl<zc::Toolbar>(form, u"FTPClientToolbar");
    PrintLog(form);
    if (!treeView || !files || !toolbar || path_.empty()) return;
    zc::TreeView& tree = *treeView;
    zc::Node* node = tree.Nodes().Find(u"Root");
    for (std::size_t i = 0; node && i + 1 < path_.size(); ++i) {
      zc::Node* next = nullptr;
      for (zc::Node* child : node->ChildNodes())
        if (child->Text() == path_[i]) next = child;
      if (!next) {
        std::fprintf(stderr, "zhost ftp-get: no folder '%s' on the server\n", Escape(path_[i]).c_str());
        return;
      }
      next->EnsureVisible();
      float y = tree.RowCentre(*next);
      if (y < 0) return;
      tree.ClickAt(1.0f, y);
      PrintLog(form);
      node = next;
    }
    if (!node) return;
    zc::ListItem* row = nullptr;
    for (int i = 1; i <= files->ListItems().Count(); ++i)
      if (files->ListItems()(i).Text() == path_.back()) row = &files->ListItems()(i);
    if (!row) {
      std::fprintf(stderr, "zhost ftp-get: no file '%s' on the server\n", Escape(path_.back()).c_str());
      return;
    }
    files->UserClickItem(*row);
    toolbar->UserClickButton(toolbar->Buttons().Item(u"Transfer").Index());
    PrintLog(form);
  }

 public:
  bool replace_ = false;

 private:
  std::vector<std::u16string> path_;
  int saveAsked_ = 0;
  zforms::Form* window_ = nullptr;  // the FTP window while it is shown
  int printed_ = 0;
};

int RunFtpGet(const std::vector<std::string>& args) {
  std::string host, user, download, path;
  bool replace = false;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--host" && hasValue)
      host = args[++i];
    else if (a == "--user" && hasValue)
      user = args[++i];
    else if (a == "--download" && hasValue)
      download = args[++i];
    else if (a == "--path" && hasValue)
      path = args[++i];
    else if (a == "--replace")
      replace = true;
    else if (a == "--set" && hasValue) {
      PropertySet set;
      std::string error;
      if (!ParsePropertySet(args[++i], &set, &error)) {
        std::fprintf(stderr, "zhost ftp-get: %s\n", error.c_str());
        return 2;
      }
      sets.push_back(std::move(set));
    } else {
      std::fprintf(stderr, "zhost ftp-get: unexpected argument '%s'\n", a.c_str());
      return 2;
    }
  }
  auto segments = PathSegments(Utf8ToUtf16(path));
  // In real windows the person picks the file; the path is then optional.
  if (host.empty() || user.empty() || download.empty() || (segments.empty() && !GuiRequested())) {
    std::fprintf(stderr,
                 "usage: zhost ftp-get --host HOST[:PORT] --user USER --download FOLDER --path REMOTE/PATH "
                 "[--replace] [--set Language=N]\n(the password is read from ZHOST_FTP_PASSWORD)\n");
    return 2;
  }
  if (std::string error; !CheckServerName(host, &error)) {
    std::fprintf(stderr, "zhost ftp-get: %s\n", error.c_str());
    return 2;
  }
  const char* password = std::getenv("ZHOST_FTP_PASSWORD");
  HRESULT hr = S_OK;
  auto client = registry::CreateDispatch("ZelmarVeskFTP.SingleClient", &hr);
  if (!client) {
    std::fprintf(stderr,
                 "zhost ftp-get: cannot create ZelmarVeskFTP.SingleClient (status 0x%08X: %s); run 'zhost register'\n",
                 static_cast<unsigned>(hr), StatusText(hr));
    return 1;
  }
  FtpGetUser builtIn(segments);
  builtIn.replace_ = replace;
  DriverScope driver(builtIn);
  auto put = [&](const char16_t* name, Variant v) {
    HRESULT r = PutProperty(client.Get(), name, std::move(v));
    if (Failed(r))
      std::fprintf(stderr, "zhost ftp-get: cannot set %s (status 0x%08X: %s)\n", Utf16ToUtf8(name).c_str(),
                   static_cast<unsigned>(r), StatusText(r));
    return r;
  };
  int status = 0;
  for (const PropertySet& set : sets)
    if (Failed(put(Utf8ToUtf16(set.name).c_str(), set.value))) status = 2;
  std::u16string downloadU = PathArgument(download, true), hostU = Utf8ToUtf16(host), userU = Utf8ToUtf16(user),
                 passwordU = Utf8ToUtf16(password ? password : "");
  if (status == 0 && (Failed(put(u"DownloadPath", Variant(std::u16string_view(downloadU)))) ||
                      Failed(put(u"FTPRoot", Variant(std::u16string_view(hostU)))) ||
                      Failed(put(u"FTPLogin", Variant(std::u16string_view(userU)))) ||
                      Failed(put(u"FTPPassword", Variant(std::u16string_view(passwordU))))))
    status = 2;
  Variant result;
  if (status == 0) {
    hr = CallMethod(client.Get(), u"OpenFileFromFTP", {}, &result);
    if (Failed(hr)) {
      std::fprintf(stderr, "zhost ftp-get: OpenFileFromFTP failed (status 0x%08X: %s)\n", static_cast<unsigned>(hr),
                   StatusText(hr));
      status = 1;
    }
  }
  client.Reset();
  if (status != 0) return status;
  std::u16string local = result.ToText();
  if (local.empty()) {
    std::fprintf(stderr, "zhost ftp-get: nothing was downloaded\n");
    return 1;
  }
  std::printf("%s\n", Escape(local).c_str());
  return 0;
}

}  // namespace

ZHOST_GUI_COMMAND(
    "ftp-get",
    "ftp-get --host HOST[:PORT] --user USER --download FOLDER --path REMOTE/PATH [--replace] [--set Language=N]",
    "Downloads one remote file with ZelmarVeskFTP.SingleClient (password from ZHOST_FTP_PASSWORD)", RunFtpGet)

}  // namespace zhost
