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
#include "FormWalk.h"
#include "Forms/Form.h"
#include "Gui.h"
#include "Options.h"

namespace zhost {
namespace {

using namespace zcom;
namespace zc = zcontrols;

class FtpGetUser : public BuiltInUser {
 public:
  FtpGetUser(std::vector<std::u16string> path, bool replace)
      : BuiltInUser("ftp-get"), path_(std::move(path)), replace_(replace) {}

  void RunModal(zforms::Form& form) override {
    auto hold = form.weak_from_this().lock();
    if (form.Name() == u"frmFtpConnect") {
      auto* connect = FindControl<zc::CommandButton>(form, u"cmdConnect");
      if (connect && connect->UserClick()) return;
      Fail("the connect dialog cannot connect");
      if (auto* cancel = FindControl<zc::CommandButton>(form, u"cmdCancel")) cancel->UserClick();
    } else if (form.Name() == u"frmFTPClient") {
      window_ = &form;
      Fetch(form);
      PrintLog(form);
      window_ = nullptr;
    }
    // Whatever is still shown is closed, so that the call always ends.
    CloseIfShown(form);
  }
  std::int32_t MessageBox(const std::u16string& prompt, std::int32_t style, const std::u16string& title) override {
    // The log lines written before the message come first, also those of a window not yet shown
    // (a connection lost in its first listing: the window empties its log after this message).
    if (zforms::Form* window = Window()) PrintLog(*window);
    // A message before the window shows: the connection was lost in the login folder's listing
    // (a failed connection says why in the log alone); the log's last line is the reason.
    if (!window_ && (style & 7) != zforms::vbYesNo && printedLast_) firstListing_ = printedLast_;
    PrintMessage(title, prompt);
    // An existing local file is replaced only when asked for.
    if ((style & 7) == zforms::vbYesNo) {
      declined_ = declined_ || !replace_;
      return replace_ ? zforms::vbYes : zforms::vbNo;
    }
    return zforms::vbOK;
  }
  std::optional<std::u16string> ShowSave(const zforms::SaveRequest& request) override {
    // The proposed name, in the folder the dialog starts in; asked a second time (the file
    // exists, or the folder is missing) the user gives up.
    if (saveAsked_++ > 0) return std::nullopt;
    if (request.fileName.empty()) {
      Fail("the remote name '" + Escape(path_.back()) + "' leaves no name to save the file under here");
      return std::nullopt;
    }
    return request.fileName;
  }
  // The window lets pending messages run before each log line: the lines so far are printed.
  void DoEvents() override {
    if (zforms::Form* window = Window()) PrintLog(*window);
  }

 private:
  // The FTP window while it is shown, else the loaded one that is connecting before it shows.
  zforms::Form* Window() const {
    if (window_) return window_;
    for (zforms::Form* form : zforms::LoadedForms())
      if (form->Name() == u"frmFTPClient") return form;
    return nullptr;
  }
  void PrintLog(zforms::Form& form) {
    auto* log = FindControl<zc::ListView>(form, u"FtpLog");
    if (log && log->ListItems().Count() < printed_) printed_ = 0;  // the window emptied its log
    for (int i = printed_ + 1; log && i <= log->ListItems().Count(); ++i) {
      printedLast_ = log->ListItems()(i).Text();
      std::printf("  %s\n", Escape(*printedLast_).c_str());
    }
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
    // Not connected: the log says why; a connection lost in the login folder's listing is named so.
    if (!tree.Nodes().Find(u"Root"))
      return void(Fail(firstListing_ ? "the login folder on the server cannot be listed: " + Escape(*firstListing_)
                                     : std::string("the connection failed")));
    const std::vector<std::u16string> folders(path_.begin(), path_.end() - 1);
    std::size_t stopped = 0;
    // A folder is open when the window shows its path: a refusal, a lost connection or no answer
    // leaves the path as it was, and the log ends with the reason.
    auto* where = FindControl<zc::Label>(form, u"RemotePWD");
    auto* log = FindControl<zc::ListView>(form, u"FtpLog");
    const auto lines = [&] { return log ? log->ListItems().Count() : 0; };
    const auto lastLine = [&] { return lines() > 0 ? log->ListItems()(lines()).Text() : u""; };
    std::optional<std::u16string> refused;  // the reason a folder was not opened
    // The reason the folder shown last could not be listed: a line the window logged after the
    // line that names the connection (the login folder) or the folder opened. Its entries are then
    // not on the list, and their absence says nothing.
    std::optional<std::u16string> unlisted = lines() > 1 ? std::optional(lastLine()) : std::nullopt;
    std::size_t listed = 0;  // how many of the folders are open
    auto open = [&](zc::Node& node) {
      const std::u16string before = where ? where->Caption() : u"";
      const int count = lines();
      if (!ClickNode(tree, node)) return false;
      PrintLog(form);
      if (tree.Nodes().Find(u"Root") && (!where || where->Caption() != before)) {
        unlisted = lines() > count + 1 ? std::optional(lastLine()) : std::nullopt;
        ++listed;
        return true;
      }
      // The window names the folder it opened in a line of its own, then why its listing failed
      // (the connection lost on the way); a folder not opened gets the reason alone.
      if (lines() > count + 1) {
        unlisted = lastLine();
        ++listed;
        return false;
      }
      refused = lines() > count ? lastLine() : u"";
      return false;
    };
    // The folder listed last, as the messages name it.
    const auto listedFolder = [&] {
      return listed == 0 ? std::string("the login folder") : "the folder '" + Escape(folders[listed - 1]) + "'";
    };
    zc::Node* folder = NodeAtPath(tree, folders, open, &stopped, RemoteChild);
    if (!folder) {
      const std::string name = Escape(folders.empty() ? u"" : folders[stopped]);
      if (refused)
        Fail("the folder '" + name + "' on the server cannot be opened" +
             (refused->empty() ? std::string() : ": " + Escape(*refused)));
      else if (unlisted)
        Fail(listedFolder() + " on the server cannot be listed: " + Escape(*unlisted));
      else
        Fail("no folder '" + name + "' on the server");
      return;
    }
    zc::ListItem* row = RemoteRow(*files, path_.back());
    if (!row) {
      if (RemoteChild(folder, path_.back()))
        Fail("'" + Escape(path_.back()) + "' is a folder on the server, not a file");
      else if (unlisted)
        Fail(listedFolder() + " on the server cannot be listed: " + Escape(*unlisted));
      else
        Fail("no file '" + Escape(path_.back()) + "' on the server");
      return;
    }
    files->UserClickItem(*row);
    toolbar->UserClickButton(toolbar->Buttons().Item(u"Transfer").Index());
    PrintLog(form);
  }

 public:
  // True once the question whether to replace a local file was answered No.
  bool Declined() const { return declined_; }

 private:
  std::vector<std::u16string> path_;
  bool replace_ = false;
  bool declined_ = false;
  int saveAsked_ = 0;
  zforms::Form* window_ = nullptr;  // the FTP window while it is shown
  int printed_ = 0;
  std::optional<std::u16string> printedLast_;   // the log line printed last
  std::optional<std::u16string> firstListing_;  // why the login folder's listing lost the connection
};

constexpr const char* kPasswordNote = "(the password is read from ZHOST_FTP_PASSWORD)";

int RunFtpGet(const std::vector<std::string>& args) {
  std::optional<std::string> host, user, download, path;
  bool replace = false;
  std::vector<PropertySet> sets;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::optional<std::string>* value = a == "--host"       ? &host
                                        : a == "--user"     ? &user
                                        : a == "--download" ? &download
                                        : a == "--path"     ? &path
                                                            : nullptr;
    if (value) {
      if (!TakeValue("ftp-get", args, &i, value, kPasswordNote)) return 2;
    } else if (a == "--replace") {
      replace = true;
    } else if (a == "--set") {
      std::string pair;
      if (!TakeValue("ftp-get", args, &i, &pair, kPasswordNote, true) ||
          !AddPropertySet("ftp-get", pair, &sets, ConnectionProperties({"DownloadPath", "--download"})))
        return 2;
    } else {
      return UnexpectedArgument("ftp-get", a, kPasswordNote);
    }
  }
  // In real windows the person picks the file; the path is then optional.
  std::vector<std::string> missing;
  if (!host) missing.push_back("--host");
  if (!user) missing.push_back("--user");
  if (!download) missing.push_back("--download");
  if (!path && !GuiRequested()) missing.push_back("--path");
  if (!missing.empty()) return RefuseMissing("ftp-get", missing, kPasswordNote);
  if (GuiRequested() && (path || replace)) return RefuseWithGui("ftp-get", {"--path", "--replace"});
  // The path's names keep their bytes; the window's lists may show them read as Latin-1 (RemoteRow).
  auto segments = PathSegments(PathArgument(path.value_or("")));
  if (path && segments.empty())
    return Refuse("ftp-get", "--path needs REMOTE/PATH, the file on the server, not '" + Escape(*path) + "'",
                  kPasswordNote);
  std::string server, error;
  if (!ServerName(*host, &server, &error) || !CheckPassword("ftp-get", &error)) {
    if (!error.empty()) std::fprintf(stderr, "zhost ftp-get: %s\n", error.c_str());
    return 2;
  }
  // Named once, before connecting: the library would say it in a message of its own.
  if (!FolderOrExplain("ftp-get", *download)) return 1;
  auto client = CreateOrExplain("ftp-get", "ZelmarVeskFTP.SingleClient");
  if (!client) return 1;
  FtpGetUser builtIn(segments, replace);
  DriverScope driver(builtIn);
  sets.push_back({"DownloadPath", Variant(std::u16string_view(PathArgument(*download, true)))});
  AddConnection(server, *user, &sets);
  int status = ApplyOrExplain("ftp-get", client.Get(), sets) ? 0 : 2;
  Variant result;
  if (status == 0) {
    HRESULT hr = CallMethod(client.Get(), u"OpenFileFromFTP", {}, &result);
    if (Failed(hr)) {
      std::fprintf(stderr, "zhost ftp-get: OpenFileFromFTP failed (%s)\n", StatusLine(hr).c_str());
      status = 1;
    }
  }
  client.Reset();
  if (status != 0) return status;
  std::u16string local = result.ToText();
  if (local.empty()) {
    if (builtIn.Declined())
      std::fprintf(stderr, "zhost ftp-get: the file is already in the download folder; --replace replaces it\n");
    // In real windows the person ended the run: at the connect dialog, or by closing the window.
    if (driver.Gui())
      std::fprintf(stderr, "zhost ftp-get: %s; nothing was downloaded\n",
                   driver.Showed(u"frmFTPClient") ? "the FTP window was closed without a download"
                                                  : "the connect dialog was cancelled");
    else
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
