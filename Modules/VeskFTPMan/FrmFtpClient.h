// The single-file FTP window: a remote folder tree and file list, a session log, a toolbar and a
// File menu. In "Open" mode the user downloads one remote file to a local path he chooses; in
// "Save" mode he uploads one given local file under a name he types. A hide-on-close dialog.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Forms/CommonDialog.h"
#include "Forms/HideOnClose.h"
#include "Ftp/EzFtp.h"
#include "ModFtpManager.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::ftp {

class FrmFtpClient : public zforms::HideOnCloseForm {
 public:
  FrmFtpClient();
  ~FrmFtpClient() override;

  // Items of the File menu by their index in the control array (the separators take 2 and 4).
  enum FileItem : std::int16_t { kFileConnect = 0, kFileDisconnect = 1, kFileTransfer = 3, kFileExit = 5 };
  // Toolbar buttons by index (the separators take 1, 4 and 6).
  enum ToolbarButton : int { kConnectButton = 2, kDisconnectButton = 3, kTransferButton = 5, kExitButton = 7 };

  // Public variables.
  bool vrFTP_FIRST_TIME = false;                // the remote root has been listed in this window
  bool vrFTP_FILE_SAVED = false;                // a download or upload has finished
  std::optional<SessionCommand> vrFTP_COMMAND;  // Open (download) or Save (upload); none until set
  std::u16string vrDOWNLOAD_PATH;               // Open: where the download dialog starts
  std::u16string vrFTP_LOCALFILE;  // Open: the downloaded file's path, else empty; Save: the file to upload

  zforms::Ctl<zcontrols::Toolbar> FTPClientToolbar{this, u"FTPClientToolbar"};
  zforms::Ctl<zcontrols::TabStrip> TabStrip1{this, u"TabStrip1"};
  zforms::Ctl<zcontrols::Frame> Remote{this, u"Remote"};
  zforms::Ctl<zcontrols::Label> RemotePWD{this, u"RemotePWD"};
  zforms::Ctl<zcontrols::ListView> RemoteSystemFiles{this, u"RemoteSystemFiles"};
  zforms::Ctl<zcontrols::ListView> FtpLog{this, u"FtpLog"};
  zforms::Ctl<zrfc::ZRRfc> ZRRfc1{this, u"ZRRfc1"};
  zforms::Ctl<zforms::CommonDialog> cmDialog1{this, u"cmDialog1"};
  zforms::Ctl<zcontrols::Menu> mnuFile{this, u"mnuFile"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuFileItem{this, u"mnuFileItem"};

  // Controls that are objects of their own (reaching them loads the window).
  zcontrols::TreeView& RemoteSystemDir();
  zcontrols::ImageList& FilesImages();
  zftp::EzFtp& FTP();

  // Public procedures.
  void cltGetLogInfo(std::u16string_view text);
  void cltRefreshRemote();
  void cltGetRemoteDir(const std::u16string& lpRemoteFolder);
  void cltDisconnect();
  void cltRefreshToolbar();
  void cltGetFile();
  void cltPutFile();
  // True when a file of that name is sent in ASCII mode (text types), false for binary.
  bool IsASCIIFile(const std::u16string& lpFile);

  // Handlers, public so that the control's events can be raised by tests as the server would.
  void FTP_NextDirectoryEntry(const std::u16string& FileName, std::int32_t Attributes, std::int64_t Length);
  void RemoteSystemDir_NodeClick(zcontrols::Node& node);
  void RemoteSystemFiles_Click();
  void RemoteSystemFiles_ColumnClick(zcontrols::ColumnHeader& column);

  // True while an operation runs; commands that arrive meanwhile are ignored, and a close request
  // is held until the operation has unwound.
  bool Busy() const { return busy_ > 0; }

  // Marks an operation of the window (or of the session procedure) as running. When the last one
  // ends, a close request held meanwhile is carried out, unless the operation hid the window.
  class BusyScope {
   public:
    explicit BusyScope(FrmFtpClient& f) : f_(f) { ++f_.busy_; }
    ~BusyScope() {
      if (--f_.busy_ == 0) f_.CloseIfRequested();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    FrmFtpClient& f_;
  };

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(std::int16_t& Cancel) override;
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  void OnCloseRefused() override;

 private:
  void Command(int button);
  void CloseIfRequested() noexcept;
  // Empties the file list; in Open mode no file stays picked.
  void ClearFileList();
  void ShowFirstRow();
  void GetRemoteDir(const std::u16string& path, zcontrols::Node* parent);
  // The answer to error 1031: the session is closed, the views and the log emptied.
  void ConnectionLost(bool beep);
  // Runs a handler; an error it lets escape is written into the log.
  void Handle(const std::function<void()>& body);

  zcom::ComPtr<zcontrols::TreeView> tree_;
  zcom::ComPtr<zcontrols::ImageList> filesImages_;
  zcom::ComPtr<zcontrols::ImageList> toolbarImages_;
  std::unique_ptr<zftp::EzFtp> ftp_;
  std::int32_t headerFont_ = 0;
  bool rootListing_ = false;
  bool skipDirectories_ = false;
  zcontrols::Node* listParent_ = nullptr;  // where the folder entries of the running listing go
  std::int16_t headerToggle_ = 0;
  int busy_ = 0;
  bool closeHeld_ = false;
};

zforms::DefaultInstance<FrmFtpClient>& frmFTPClient();

}  // namespace zelmar::ftp
