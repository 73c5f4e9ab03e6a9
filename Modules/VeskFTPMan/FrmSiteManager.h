// The site manager: a two-pane window between the local site folder (left: folder tree and file
// list) and the FTP server (right: directory tree and file list), with a session log, a toolbar,
// File and Remote menus and the upload button ToRemote between the panes. The user uploads local
// files, deletes remote files and creates or removes remote directories. The window is shown
// modally by OpenSiteManagerSession and unloads itself when closed.
//
// One operation at a time: while an operation of the window runs (connecting, listing, a command)
// other commands and clicks are ignored. During an upload the window repaints, shows the progress
// bar and takes clicks throughout: the control reports progress as bytes move and, while it waits
// on the server, about ten times a second. A close request or Disconnect that arrives meanwhile is
// held and carried out once the operation has unwound; during an upload it stops the file under
// transfer at once and no further file is started. The log then ends with the stopped file's
// remote name and whether the file on the server may be incomplete (it may when the server had
// opened the transfer); a Disconnect keeps that log, and a close shows the same words in a message
// before the window goes. Listings are bound to the tree node that asked for them: a listing
// overtaken by a later one adds nothing. One click on a folder lists it once (the press lists it,
// the node click that follows does not list it again).
//
// Uploads send exactly the files the list shows, by their exact names: each is opened once, below
// the site folder, without waiting, and sent from that opening; what is no longer a regular file of
// the site (gone, a pipe, a link out of the folder) is refused with its own reason. After an upload,
// also a failed one, the remote list shows what the server holds. A lost connection keeps the log,
// which ends with why it was lost. When the server names no absolute login folder, remote paths
// stay relative to the login folder.
//
// The code is split by pane: the frame here and in FrmSiteManager.cpp, the local pane in
// SiteLocalPane.cpp, the remote pane in SiteRemotePane.cpp, the commands that change the server in
// SiteTransfers.cpp.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Files/FileSystem.h"
#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/ProgressBar.h"
#include "Controls/Toolbar.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"
#include "Ftp/EzFtp.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::ftp {

class ConnectAttempt;

class FrmSiteManager : public zforms::Form {
 public:
  FrmSiteManager();
  ~FrmSiteManager() override;
  // Called with the text of every line added to the log (a disconnection empties the log).
  std::function<void(const std::u16string& line)> LogLineAdded;

  // Public variables: the last connection's settings, reused by the Connect command.
  std::u16string iFTPRoot;
  std::u16string iFTPBase;
  std::u16string iFTPLogin;
  std::u16string iFTPPassword;  // in memory only

  // Items of the menus by their index in the control arrays (the separators take the others).
  enum FileItem : std::int16_t { kFileConnect = 0, kFileDisconnect = 1, kFileUpload = 3, kFileExit = 5 };
  enum RemoteDirItem : std::int16_t { kDirNew = 0, kDirRename = 1, kDirDelete = 2 };
  enum RemoteFilesItem : std::int16_t { kFilesRename = 0, kFilesDelete = 1 };

  // Toolbar buttons.
  static constexpr int kButtonConnect = 2;
  static constexpr int kButtonDisconnect = 3;
  static constexpr int kButtonUpload = 4;

  zforms::Ctl<zcontrols::Toolbar> FtpToolbar{this, u"FtpToolbar"};
  zforms::Ctl<zcontrols::Frame> PicSite{this, u"PicSite"};
  zforms::Ctl<zcontrols::Frame> LocalSystem{this, u"LocalSystem"};
  zforms::Ctl<zcontrols::Label> LocalPWD{this, u"LocalPWD"};
  zforms::Ctl<zcontrols::ListView> LocalSystemFiles{this, u"LocalSystemFiles"};
  zforms::Ctl<zcontrols::Frame> RemoteSystem{this, u"RemoteSystem"};
  zforms::Ctl<zcontrols::Label> RemotePWD{this, u"RemotePWD"};
  zforms::Ctl<zcontrols::ListView> RemoteSystemFiles{this, u"RemoteSystemFiles"};
  zforms::Ctl<zcontrols::CommandButton> ToRemote{this, u"ToRemote"};
  zforms::Ctl<zcontrols::ListView> FtpLog{this, u"FtpLog"};
  zforms::Ctl<zcontrols::ProgressBar> ProgressBar{this, u"ProgressBar"};
  zforms::Ctl<zcontrols::CheckBox> CAuto{this, u"CAuto"};
  zforms::Ctl<zcontrols::OptionButton> ASCIIMode{this, u"ASCIIMode"};
  zforms::Ctl<zcontrols::OptionButton> BinaryMode{this, u"BinaryMode"};
  zforms::Ctl<zcontrols::CommandButton> ToLocal{this, u"ToLocal"};
  zforms::Ctl<zcontrols::StatusBar> StatusBar{this, u"StatusBar"};
  zforms::Ctl<zrfc::ZRRfc> ZRRfc1{this, u"ZRRfc1"};
  zforms::Ctl<zcontrols::Menu> mnuFile{this, u"mnuFile"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuFileItem{this, u"mnuFileItem"};
  zforms::Ctl<zcontrols::Menu> mnuLocal{this, u"mnuLocal"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuLocalItem{this, u"mnuLocalItem"};
  zforms::Ctl<zcontrols::Menu> mnuRemote{this, u"mnuRemote"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuRemoteDirItem{this, u"mnuRemoteDirItem"};
  zforms::Ctl<zcontrols::Menu> mnuRemoteItem{this, u"mnuRemoteItem"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuRemoteFilesItem{this, u"mnuRemoteFilesItem"};
  zforms::Ctl<zcontrols::Menu> mnuRemoteDirPopup{this, u"mnuRemoteDirPopup"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuRemoteDirPopupItem{this, u"mnuRemoteDirPopupItem"};
  zforms::Ctl<zcontrols::Menu> mnuRemoteFilesPopup{this, u"mnuRemoteFilesPopup"};
  zforms::Ctl<zcontrols::ControlArray<zcontrols::Menu>> mnuRemoteFilesPopupItem{this, u"mnuRemoteFilesPopupItem"};

  // Controls that are objects of their own (reaching them loads the window); the two trees are
  // also the form's named objects "LocalSystemDir" and "RemoteSystemDir".
  zcontrols::TreeView& LocalSystemDir();
  zcontrols::TreeView& RemoteSystemDir();
  zcontrols::ImageList& FilesImages();
  zftp::EzFtp& FTP();

  // ---- public procedures
  // True when a file of that name goes in ASCII mode by its content type.
  bool IsASCIIFile(const std::u16string& lpFile);
  // Appends a line to the log (nothing for a blank text).
  void dmGetLogInfo(std::u16string_view ErrDescription);
  // RootFlag: builds the folder tree of the site folder, then lists its files; else lists only.
  void dmGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag);
  // Appends a row for every listed file of the folder.
  void dmGetLocalFiles(const std::u16string& lpLocalFolder);
  // Changes the remote directory and lists it.
  void dmGetRemoteDir(const std::u16string& lpRemoteFolder);
  // Builds the remote root and lists the start directory.
  void dmRefreshRemote();

  // ---- the session (OpenSiteManagerSession, CloseSiteManagerSession)
  // Connects with the given settings and lists both panes; on failure logs the reason and shows
  // the disconnected state. Runs as one operation of the window. With an attempt, the connection
  // is made through it (the connect dialog on screen, its Cancel stopping it).
  void ConnectSession(const std::u16string& baseFolder, const std::u16string& host, const std::u16string& login,
                      const std::u16string& password, ConnectAttempt* attempt = nullptr);
  // Closes the connection, empties both panes, both path labels and the log (unless told to keep
  // it), shows the disconnected state. Never fails.
  enum class KeepLog { No, Yes };
  void CloseSession(KeepLog keepLog = KeepLog::No);

  // ---- handlers, public so that tests can raise the control's events as the server would
  void FTP_NextDirectoryEntry(const std::u16string& FileName, std::int32_t Attributes, std::int64_t Length);
  void FTP_TransferProgress(std::int64_t BytesTransferred, std::int64_t TotalBytes);
  void LocalSystemDir_MouseDown(std::int16_t Button, std::int16_t Shift, float x, float y);
  void LocalSystemDir_NodeClick(zcontrols::Node& node);
  void LocalSystemFiles_Click();
  void LocalSystemFiles_ColumnClick(zcontrols::ColumnHeader& column);
  void LocalSystemFiles_DragOver(zcontrols::Control* Source, float x, float y, std::int16_t State);
  void RemoteSystemDir_Click();
  void RemoteSystemDir_MouseDown(std::int16_t Button, std::int16_t Shift, float x, float y);
  void RemoteSystemDir_NodeClick(zcontrols::Node& node);
  void RemoteSystemFiles_Click();
  void RemoteSystemFiles_MouseDown(std::int16_t Button, std::int16_t Shift, float x, float y);
  void RemoteSystemFiles_ColumnClick(zcontrols::ColumnHeader& column);
  void CAuto_Click();
  void ASCIIMode_Click();
  void BinaryMode_Click();

  // True while an operation runs; commands that arrive meanwhile are ignored.
  bool Busy() const { return busy_ > 0; }
  // The automatic transfer mode (each file's mode from its content type).
  bool AutomaticMode() const { return autoMode_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override;
  void Form_Unload(std::int16_t& Cancel) override;

 private:
  enum class Held { None, Disconnect, Close };
  // Marks an operation of the window as running.
  class Operation {
   public:
    explicit Operation(FrmSiteManager& f) : f_(f) { ++f_.busy_; }
    ~Operation() { --f_.busy_; }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

   private:
    FrmSiteManager& f_;
  };
  // Runs a user command as one operation, unless one is running; then carries out a close or
  // disconnection held meanwhile.
  void RunCommand(const std::function<void()>& body);
  void CarryOutHeld();
  // A close or Disconnect that arrived during an operation; stops a running upload.
  void Hold(Held what);

  // Frame.
  // Where the controls stand in a real window.
  void ArrangeWindow();
  void Command(int button);
  void MenuFile(std::int16_t index);
  void MenuRemoteDir(std::int16_t index);
  void MenuRemoteFiles(std::int16_t index);
  void ShowConnectedCommands();
  void ShowDisconnectedCommands();
  // Error 1031: beep, message, the session closed; the window stays open, its log (which ends with
  // the reason) kept.
  void ConnectionLost();
  // Writes the error into the log; true when it was a lost connection (then handled).
  bool LogError(const zcom::ComError& e);

  // Local pane.
  void dmAddLocalFileItem(const std::u16string& folder, const zfiles::FindData& entry);
  void dmOpenLocalNode();
  // Runs `select` and lists the selected folder, unless another operation runs (false then).
  bool ServeLocalClick(const std::function<void()>& select);
  void RestoreLocalSelection();
  std::u16string LocalFolderPath(const std::u16string& folder);
  // Remote pane.
  void dmOpenRemoteNode();
  std::u16string RemotePathOf(const zcontrols::Node& node);
  void ListRemote(zcontrols::Node* target);
  zcontrols::Node& AddRemoteFolderNode(zcontrols::Node& parent, const std::u16string& name);
  void RestoreRemoteSelection();
  // Transfers and remote commands.
  void dmUploadFiles();
  void dmDeleteRemoteFiles();
  void dmNewRemoteDir();
  void dmDeleteRemoteDir();

  zcom::ComPtr<zcontrols::TreeView> localTree_;
  zcom::ComPtr<zcontrols::TreeView> remoteTree_;
  zcom::ComPtr<zcontrols::ImageList> filesImages_;
  zcom::ComPtr<zcontrols::ImageList> toolbarImages_;
  std::unique_ptr<zftp::EzFtp> ftp_;

  bool firstActivation_ = false;
  bool autoMode_ = true;
  bool rootListing_ = true;
  bool skipDirectories_ = false;
  std::int32_t localHeaderFont_ = 0;
  std::int32_t remoteHeaderFont_ = 0;
  std::int16_t localSortToggle_ = 0;
  std::int16_t remoteSortToggle_ = 0;

  int busy_ = 0;
  int localListings_ = 0;  // local listings running (a click may overtake one)
  Held held_ = Held::None;
  bool uploading_ = false;
  std::u16string interrupted_;  // why the upload a held close or disconnection stopped ended
  std::uint64_t localGeneration_ = 0;
  std::u16string localListedKey_;             // key of the local node whose files are listed
  zcontrols::Node* remoteTarget_ = nullptr;   // where the running listing's directories go
  zcontrols::Node* remoteCurrent_ = nullptr;  // the node whose directory is the current one
  // The node a left press has just listed: the node click that the same click raises next lists
  // it no second time.
  zcontrols::Node* pressOpened_ = nullptr;
  zcontrols::Node* localPressOpened_ = nullptr;
};

zforms::DefaultInstance<FrmSiteManager>& frmDadIzodAdezira();

}  // namespace zelmar::ftp
