/*
 * Both sessions follow one pattern: AskConnection fills the connect dialog, shows it modally and
 * returns a ConnectAttempt only when the user chose to connect, writing the edited fields back
 * through its reference parameters; the caller then connects the target window through that
 * attempt and shows the window modally if it is not already visible. RunSingleFileSession
 * configures the FTP window's control itself and, whether the connection succeeds or throws a COM
 * error, records where the transfer's file goes through SetTransferTarget. FormsDriver offers both
 * flows as a SessionDriver and, after a single-file session, reads the window's result and
 * releases its instance.
 */
#include "ConnectionProcedures.h"

#include "Controls/Screen.h"
#include "FrmFtpClient.h"
#include "FrmFtpConnect.h"
#include "FrmSiteManager.h"
#include "ModFtpManager.h"

namespace zelmar::ftp {

namespace zc = zcontrols;

namespace {

// What the FTP window keeps for the transfer, once connected (or after a failed connection).
void SetTransferTarget(FrmFtpClient& w, const std::u16string& downloadFolder, const std::u16string& localFile) {
  // Save uploads a local file, so its name is kept and handed to the FTP control; any other
  // command downloads, so the folder is kept and a stale local file name is cleared.
  if (w.vrFTP_COMMAND == SessionCommand::Save) {
    w.vrFTP_LOCALFILE = localFile;
    w.FTP().SetLocalFile(w.vrFTP_LOCALFILE);
  } else {
    w.vrDOWNLOAD_PATH = downloadFolder;
    w.vrFTP_LOCALFILE.clear();
  }
}

class FormsDriver final : public SessionDriver {
 public:
  SingleSessionResult RunSingleFile(const std::u16string& host, const std::u16string& user,
                                    const std::u16string& password, const std::u16string& downloadFolder,
                                    const std::u16string& localFile, SessionCommand command) override {
    // The whole session runs first; the result is then read from the window instance, if one still
    // exists.
    RunSingleFileSession(host, user, password, downloadFolder, localFile, command);
    SingleSessionResult r;
    auto& instance = frmFTPClient();
    if (instance.Exists()) {
      FrmFtpClient& w = *instance;
      // Only Open reports a local file, the one the download wrote; Save returns an empty string.
      r.localFile = command == SessionCommand::Open ? w.vrFTP_LOCALFILE : std::u16string();
      r.fileSaved = w.vrFTP_FILE_SAVED;
      if (command == SessionCommand::Save) zc::Screen::SetMousePointer(zc::kDefault);
      // CanUnload is set before Unload so Form_QueryUnload does not refuse the close while the
      // window still counts as busy.
      w.CanUnload = true;
      if (w.IsLoaded()) w.Unload();
      // Releasing the instance means the next session builds a fresh window.
      instance.Release();
    }
    return r;
  }

  void RunSiteManager(const std::u16string& baseFolder, const std::u16string& host, const std::u16string& login,
                      const std::u16string& password) override {
    OpenSiteManagerSession(baseFolder, host, login, password);
  }
};

}  // namespace

std::unique_ptr<ConnectAttempt> AskConnection(std::u16string& host, std::u16string& user, std::u16string& password,
                                              bool lockHost) {
  FrmFtpConnect& dlg = *frmFtpConnect();
  dlg.CHost->SetText(host);
  // With lockHost the host is shown but cannot be edited, and its text is not read back below.
  if (lockHost) dlg.CHost->SetLocked(true);
  dlg.CUserID->SetText(user);
  dlg.CPassword->SetText(password);
  dlg.Show(zforms::vbModal);
  // CanConnect false means the dialog was left without connecting: it is unloaded at once and the
  // caller gets nullptr.
  if (!dlg.CanConnect) {
    dlg.CanUnload = true;
    dlg.Unload();
    return nullptr;
  }
  if (!lockHost) host = dlg.CHost->Text();
  user = dlg.CUserID->Text();
  password = dlg.CPassword->Text();
  // The dialog stays on screen until the connection is made (or failed), then unloads.
  return std::make_unique<ConnectAttempt>();
}

SessionDriver& FormsSessionDriver() {
  // One function-local static shared by every caller; FormsDriver has no fields of its own.
  static FormsDriver d;
  return d;
}

// Host, user and password are taken by value so AskConnection can write the dialog's values into
// these copies.
void RunSingleFileSession(std::u16string host, std::u16string user, std::u16string password,
                          const std::u16string& downloadFolder, const std::u16string& localFile,
                          SessionCommand command) {
  // The window stays null until its instance is fetched; the handler below fetches it itself when
  // the failure came earlier.
  FrmFtpClient* window = nullptr;
  std::unique_ptr<ConnectAttempt> attempt;
  try {
    zc::Screen::SetMousePointer(zc::kHourglass);
    attempt = AskConnection(host, user, password, false);
    // A cancelled dialog returns before the FTP window is touched.
    if (!attempt) return;
    zc::Screen::SetMousePointer(zc::kHourglass);
    window = &*frmFTPClient();
    FrmFtpClient& w = *window;
    // The mode is set before any control is touched: loading the window reads it.
    w.vrFTP_FILE_SAVED = false;
    w.vrFTP_COMMAND = command;
    FrmFtpClient::BusyScope busy(w);
    // Only downloads pick a file from the remote list; in Save mode the list is shown but
    // disabled.
    w.RemoteSystemFiles->SetEnabled(command == SessionCommand::Open);
    auto& ftp = w.FTP();
    ftp.SetMessageLanguage(Strings().Language());
    ftp.SetRemoteHost(host);
    ftp.SetUserName(user);
    ftp.SetUserPassword(password);
    // The dialog stays until the first listing is in too. The log's first line lets events run:
    // it is written once the dialog is shown again.
    attempt->Open(
        ftp,
        [&] {
          Connected() = true;
          SetTransferTarget(w, downloadFolder, localFile);
          w.cltRefreshRemote();
        },
        [&] { w.cltGetLogInfo(Text(FtpText::MG_FTP_LOG_CONNECT) + ftp.RemoteHost()); });
    w.cltRefreshToolbar();
  } catch (const zcom::ComError& e) {
    // The attempt is ended before the failure is reported in the window.
    attempt.reset();
    if (!window) window = &*frmFTPClient();
    FrmFtpClient& w = *window;
    w.cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    w.FTP().CloseConnection();
    zc::Screen::SetMousePointer(zc::kDefault);
    Connected() = false;
    SetTransferTarget(w, downloadFolder, localFile);
    w.cltRefreshToolbar();
  }
  // When the window's own Connect command started this session the window is already visible, so
  // it is not shown a second time.
  if (!window->Visible()) window->Show(zforms::vbModal);
}

void OpenSiteManagerSession(const std::u16string& baseFolder, const std::u16string& host, std::u16string login,
                            std::u16string password) {
  zc::Screen::SetMousePointer(zc::kHourglass);
  // A copy, because AskConnection takes the host by reference; the caller's host goes to
  // ConnectSession.
  std::u16string lockedHost = host;
  auto attempt = AskConnection(lockedHost, login, password, true);
  if (!attempt) return;
  zc::Screen::SetMousePointer(zc::kHourglass);
  // The window's own Connect command comes here too: it is connected again and not shown twice.
  auto window = frmDadIzodAdezira()->weak_from_this().lock();
  auto& w = static_cast<FrmSiteManager&>(*window);
  w.ConnectSession(baseFolder, host, login, password, attempt.get());
  attempt.reset();
  // Shown only when still loaded and hidden: ConnectSession may have unloaded it, or it may
  // already be on screen.
  if (!w.Visible() && w.IsLoaded()) w.Show(zforms::vbModal);
}

void CloseSiteManagerSession() {
  // The loaded check keeps a close request from loading the window.
  if (frmDadIzodAdezira().IsLoaded()) frmDadIzodAdezira()->CloseSession();
}

}  // namespace zelmar::ftp
