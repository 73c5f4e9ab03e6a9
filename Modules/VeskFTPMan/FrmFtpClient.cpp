/*
 * Implements the modal window that downloads one remote file or uploads one local file over FTP.
 * The constructor builds and lays out the controls and routes the FTP control's events: each
 * reported directory entry reaches FTP_NextDirectoryEntry, which adds folders to the tree under
 * the root or listParent_ and files to the list. Toolbar buttons and File menu items both end in
 * Command, which refuses to start while another operation holds a BusyScope. vrFTP_COMMAND chooses
 * the captions, the transfer run and what the toolbar enables; a successful transfer sets
 * vrFTP_FILE_SAVED and hides the window, ending its modal show so the caller can read the result.
 * A lost connection resets tree, list and Connected() in ConnectionLost.
 */
#include "FrmFtpClient.h"

#include <utility>

#include "Com/BStr.h"
#include "ConnectionProcedures.h"
#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "Forms/WaitCursor.h"
#include "FrmFtpConnect.h"
#include "FtpNotes.h"
#include "FtpRules.h"
#include "ModFtpManager.h"
#include "Shared/ModCommonCtrls.h"
#include "WindowSteps.h"

namespace zelmar::ftp {

namespace zc = zcontrols;
using zcom::Variant;

namespace {

constexpr std::int32_t kSaveDialogFlags = 0x280806;  // overwrite prompt, no read-only box, path must exist,
                                                     // Explorer style, long names

void DefaultPointer() { zc::Screen::SetMousePointer(zc::kDefault); }

// to_string yields only ASCII digits and a minus sign, so widening each char to char16_t is exact:
// 1024 becomes u"1024".
std::u16string Digits(std::int64_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Menu item of the File menu -> toolbar button of the same command.
int ButtonOfItem(std::int16_t item) {
  switch (item) {
    case FrmFtpClient::kFileConnect: return FrmFtpClient::kConnectButton;
    case FrmFtpClient::kFileDisconnect: return FrmFtpClient::kDisconnectButton;
    case FrmFtpClient::kFileTransfer: return FrmFtpClient::kTransferButton;
    case FrmFtpClient::kFileExit: return FrmFtpClient::kExitButton;
  }
  return 0;
}

}  // namespace

FrmFtpClient::FrmFtpClient() : HideOnCloseForm(u"frmFTPClient") {
  tree_ = zc::TreeView::Create();
  filesImages_ = zc::ImageList::Create();
  // Each key is also the picture's name; the keys used below (Closed, NetHood, Download) refer to
  // this list.
  for (const char16_t* key :
       {u"Closed", u"Open", u"NetHood", u"HtmlFile", u"Download", u"MyComp", u"TextFile", u"OtherFile"})
    filesImages_->Add(key, key);
  toolbarImages_ = zc::ImageList::Create();
  for (const char16_t* pic : {u"connect", u"disconnect", u"open", u"transfer", u"exit"}) toolbarImages_->Add(u"", pic);
  tree_->SetImageList(filesImages_.Get());
  tree_->SetPathSeparator(u"/");
  // Registered by name so the layout can place the tree under the same name.
  AddNamedObject(u"RemoteSystemDir", tree_.Get());
  tree_->OnNodeClick([this](zc::Node& n) { zc::GuardedCall([&] { RemoteSystemDir_NodeClick(n); }); });
  tree_->OnMouseDown([this](std::int16_t, std::int16_t, float x, float y) {
    zc::GuardedCall([&] {
      try {
        // A COM error from hit-testing is dropped so a mouse press never reports one.
        tree_->SetDropHighlight(tree_->HitTest(x, y));
      } catch (const zcom::ComError&) {
      }
    });
  });

  ftp_ = std::make_unique<zftp::EzFtp>();
  ftp_->NextDirectoryEntry = [this](const std::u16string& name, std::int32_t attributes, std::int64_t length) {
    FTP_NextDirectoryEntry(name, attributes, length);
  };
  // The transfer blocks the window's commands, not its painting: pending window messages run at
  // each progress report, which comes also while the transfer waits on the server. The window is
  // busy meanwhile, so a command is ignored and a close waits for the transfer to end.
  ftp_->TransferProgress = [](std::int64_t, std::int64_t) { zforms::DoEvents(); };

  auto& tb = FTPClientToolbar.Design();
  // The order here fixes each button's index, which ButtonClick hands to Command; the trailing
  // numbers match the positions of the pictures added to toolbarImages_ (connect 1, disconnect 2,
  // transfer 4, exit 5).
  tb.Buttons().Add(-1, u"", u"", zc::tbrSeparator);
  tb.Buttons().Add(-1, u"Connect", u"", zc::tbrDefault, Variant(std::int32_t{1}));
  tb.Buttons().Add(-1, u"Disconnect", u"", zc::tbrDefault, Variant(std::int32_t{2}));
  tb.Buttons().Add(-1, u"", u"", zc::tbrSeparator);
  tb.Buttons().Add(-1, u"Transfer", u"", zc::tbrDefault, Variant(std::int32_t{4}));
  tb.Buttons().Add(-1, u"", u"", zc::tbrSeparator);
  tb.Buttons().Add(-1, u"Exit", u"", zc::tbrDefault, Variant(std::int32_t{5}));
  tb.ButtonClick = [this](zc::ToolbarButton& b) { Command(b.Index()); };

  TabStrip1.Design().AddTab(u"", u"Zelmar FTP Client", Variant(u"Download"));
  Remote.Design().Hold(RemotePWD.Design());
  Remote.Design().Hold(RemoteSystemFiles.Design());
  Remote.Design().Hold(FtpLog.Design());

  auto& files = RemoteSystemFiles.Design();
  files.SetView(zc::lvwReport);
  // Widths are 1.5, 1 and 0.5 times 1440, that is 2160, 1440 and 720.
  files.ColumnHeaders().Add(-1, u"", u"FileName", 1.5 * 1440, zc::lvwColumnLeft);
  files.ColumnHeaders().Add(-1, u"", u"Content-Type", 1 * 1440, zc::lvwColumnLeft);
  files.ColumnHeaders().Add(-1, u"", u"Length", 0.5 * 1440, zc::lvwColumnRight);
  files.SetSortKey(0);
  files.SetSortOrder(zc::lvwAscending);
  files.SetSorted(true);
  files.Click = [this] { RemoteSystemFiles_Click(); };
  files.ItemClick = [this](zc::ListItem&) { RemoteSystemFiles_Click(); };
  // The file to download follows the selection however it is made (keys, type-ahead, hover).
  files.SelectionChanged = [this] { RemoteSystemFiles_Click(); };
  files.ColumnClick = [this](zc::ColumnHeader& c) { RemoteSystemFiles_ColumnClick(c); };

  FtpLog.Design().SetView(zc::lvwReport);
  FtpLog.Design().ColumnHeaders().Add(-1, u"", u"");

  mnuFile.Design().SetCaption(u"&File");
  const char16_t* items[] = {u"&Connect...", u"&Disconnect...", u"-", u"&Download...", u"-", u"&Exit"};
  // Items get indices 0 to 5 in the order of the captions, which the kFile constants and
  // ButtonOfItem rely on.
  for (std::int16_t i = 0; i < 6; ++i) {
    auto& item = mnuFileItem.Design().Add(i);
    item.SetCaption(items[i]);
    mnuFile.Design().Hold(item);
  }
  mnuFileItem.Design().Click = [this](std::int16_t i) { Command(ButtonOfItem(i)); };

  // The toolbar runs across the top; below it the tab strip fills the window; on its single tab
  // the frame Remote holds, from top to bottom and all of one width, the path label (one line),
  // the directory tree, the file list and the log (the tree somewhat taller than the file list,
  // the log about half as tall as the tree).
  using zforms::Show;
  Layout().SetClientSize(7920, 7200);
  Layout().Arrange(zforms::TopToBottom({
      Show(FTPClientToolbar.Design()),
      zforms::On(TabStrip1.Design(),
                 zforms::On(Remote.Design(),
                            zforms::TopToBottom({Show(RemotePWD.Design()), Show(*tree_, 4, u"RemoteSystemDir"),
                                                 Show(RemoteSystemFiles.Design(), 3), Show(FtpLog.Design(), 2)})),
                 1),
  }));
}

FrmFtpClient::~FrmFtpClient() = default;

zc::TreeView& FrmFtpClient::RemoteSystemDir() {
  // Each accessor loads the window first, so touching the tree, images or FTP control runs
  // Form_Load if it has not run yet.
  EnsureLoaded();
  return *tree_;
}

zc::ImageList& FrmFtpClient::FilesImages() {
  EnsureLoaded();
  return *filesImages_;
}

zftp::EzFtp& FrmFtpClient::FTP() {
  EnsureLoaded();
  return *ftp_;
}

// ---- frame ----

void FrmFtpClient::Form_Load() {
  ApplyLibraryFont(*this);
  // The font handle kept in headerFont_ is freed in Form_Unload.
  zelmar::shared::SetListViewHeaderFont(&*RemoteSystemFiles, headerFont_, true, 0, 0, 0);
  zelmar::shared::SetListViewExStyle(&*RemoteSystemFiles, zelmar::shared::LVS_EX_ONECLICKACTIVATE);
  zelmar::shared::SetListViewExStyle(&*RemoteSystemFiles, zelmar::shared::LVS_EX_TRACKSELECT);
  zelmar::shared::SetFlatToolbar(*FTPClientToolbar);
  ftp_->SetMessageLanguage(Strings().Language());
  // Cleared on every load, so a close during an operation is held back until a driver sets
  // CanUnload again.
  CanUnload = false;
  vrFTP_FILE_SAVED = false;
  // Reset so the first root node added after this load gets sorting turned on.
  vrFTP_FIRST_TIME = false;
  // The mode is read here, which is why a session sets vrFTP_COMMAND before touching any control.
  const bool open = vrFTP_COMMAND == SessionCommand::Open;
  SetCaption(Text(open ? FtpText::ID_FTP_CAPTION_OPEN : FtpText::ID_FTP_CAPTION_SAVE));
  mnuFile->SetCaption(Text(FtpText::ID_FTP_MNU_FILE));
  auto& items = *mnuFileItem;
  items[kFileConnect].SetCaption(Text(FtpText::ID_FTP_MNU_CONNECT));
  items[kFileDisconnect].SetCaption(Text(FtpText::ID_FTP_MNU_DISCONNECT));
  items[kFileTransfer].SetCaption(Text(open ? FtpText::ID_FTP_MNU_DOWNLOAD : FtpText::ID_FTP_MNU_UPLOAD));
  items[kFileExit].SetCaption(Text(FtpText::ID_FTP_MNU_EXIT));
  // Only columns 1 and 3 get translated text; the Content-Type header keeps its design-time
  // caption.
  RemoteSystemFiles->ColumnHeaders()(1).SetText(Text(FtpText::ID_FTP_LV_FILENAME));
  RemoteSystemFiles->ColumnHeaders()(3).SetText(Text(FtpText::ID_FTP_LV_LENGTH));
  auto& b = FTPClientToolbar->Buttons();
  b(kConnectButton).SetToolTipText(Text(FtpText::ID_FTP_TBR_CONNECT));
  b(kDisconnectButton).SetToolTipText(Text(FtpText::ID_FTP_TBR_DISCONNECT));
  b(kTransferButton).SetToolTipText(Text(open ? FtpText::ID_FTP_TBR_DOWNLOAD : FtpText::ID_FTP_TBR_UPLOAD));
  b(kExitButton).SetToolTipText(Text(FtpText::ID_FTP_TBR_EXIT));
}

void FrmFtpClient::Form_Activate() { DefaultPointer(); }

void FrmFtpClient::Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) {
  // A close during an operation is refused and remembered in closeHeld_ so CloseIfRequested can
  // replay it later.
  if (!CanUnload && Busy()) {
    Cancel = 1;
    closeHeld_ = true;
    return;
  }
  HideOnCloseForm::Form_QueryUnload(Cancel, UnloadMode);
}

void FrmFtpClient::CloseIfRequested() noexcept {
  // exchange clears the flag on every call, so a held close is replayed at most once.
  if (!std::exchange(closeHeld_, false)) return;
  try {
    // A window the operation hid has given its result; closing it now would undo it.
    if (IsLoaded() && Visible()) RequestClose();
  } catch (...) {
  }
}

void FrmFtpClient::ClearFileList() {
  RemoteSystemFiles->ListItems().Clear();
  // In Open mode the remote file follows the list's selection, so emptying the list also clears
  // the file, and the next toolbar refresh disables Transfer.
  if (vrFTP_COMMAND == SessionCommand::Open) FTP().SetRemoteFile(u"");
}

void FrmFtpClient::OnCloseRefused() {
  // A refused close disconnects only a window whose tree holds nodes, that is, after a listing was
  // made.
  if (tree_->Nodes().Count() > 0) cltDisconnect();
}

void FrmFtpClient::Form_Unload(std::int16_t&) {
  zelmar::shared::DeleteFontHandle(headerFont_);
  // A finished transfer leaves the session open: it ends with the window.
  try {
    // A failure while closing is ignored so the unload always completes and Connected() is reset.
    ftp_->CloseConnection();
  } catch (const zcom::ComError&) {
  }
  Connected() = false;
}

void FrmFtpClient::Handle(const std::function<void()>& body) {
  try {
    // ScriptAbort passes through unchanged; COM and standard exceptions become one log line and go
    // no further.
    body();
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
  } catch (const std::exception& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16(e.what()));
  }
}

void FrmFtpClient::cltGetLogInfo(std::u16string_view text) {
  // Empty or all-space text is dropped; only U+0020 counts as blank, so a lone tab is still
  // logged.
  bool blank = true;
  for (char16_t c : text)
    if (c != u' ') blank = false;
  if (blank) return;
  // Pending window messages run before each line is added, which the connection code relies on.
  zforms::DoEvents();
  auto& log = *FtpLog;
  zc::ListItem& line = log.ListItems().Add(-1, u"", std::u16string(text), Variant(), Variant(u"Download"));
  log.Refresh();
  line.EnsureVisible();
}

void FrmFtpClient::cltRefreshToolbar() {
  const bool connected = Connected();
  auto& b = FTPClientToolbar->Buttons();
  auto& items = *mnuFileItem;
  // Left empty in a mode that is neither Open nor Save, and then Transfer keeps its state.
  // Example: connected in Open mode with no remote file chosen gives false and disables Transfer.
  std::optional<bool> transfer;
  if (vrFTP_COMMAND == SessionCommand::Open)
    transfer = connected && !FTP().RemoteFile().empty();
  else if (vrFTP_COMMAND == SessionCommand::Save)
    transfer = connected && !FTP().LocalFile().empty();
  b(kConnectButton).SetEnabled(!connected);
  b(kDisconnectButton).SetEnabled(connected);
  if (transfer) b(kTransferButton).SetEnabled(*transfer);
  items[kFileConnect].SetEnabled(!connected);
  items[kFileDisconnect].SetEnabled(connected);
  if (transfer) items[kFileTransfer].SetEnabled(*transfer);
}

void FrmFtpClient::cltDisconnect() {
  Attempt([&] { FTP().CloseConnection(); });
  Attempt([&] { RemotePWD->SetCaption(u""); });
  Attempt([&] {
    RemoteSystemDir().Nodes().Clear();
    // listParent_ is cleared together with the nodes it could point to.
    listParent_ = nullptr;
  });
  Attempt([&] { RemoteSystemFiles->ListItems().Clear(); });
  Attempt([&] { FtpLog->ListItems().Clear(); });
  Connected() = false;
  vrFTP_FILE_SAVED = false;
  // Only Open forgets the local file: in Save mode it names the file to upload and must last
  // through a reconnect.
  if (vrFTP_COMMAND == SessionCommand::Open) vrFTP_LOCALFILE.clear();
  Attempt([&] { cltRefreshToolbar(); });
}

void FrmFtpClient::ConnectionLost(bool beep) {
  if (beep) zforms::Beep();
  try {
    FTP().CloseConnection();
  } catch (const zcom::ComError&) {
  }
  // The message comes before the tree and list are emptied.
  ShowMessage(kAppTitle, Text(FtpText::MG_FTP_CONNECTION_LOST), zcom::services::kStyleExclamation);
  RemoteSystemDir().Nodes().Clear();
  listParent_ = nullptr;
  RemoteSystemFiles->ListItems().Clear();
  // The message says only that the connection is gone; the log keeps why, also when the loss came
  // in the first listing, before the window was shown.
  Connected() = false;
  vrFTP_FILE_SAVED = false;
  if (vrFTP_COMMAND == SessionCommand::Open) vrFTP_LOCALFILE.clear();
  cltRefreshToolbar();
}

void FrmFtpClient::Command(int button) {
  if (Busy()) return;  // one operation at a time; a click during one is dropped
  Handle([&] {
    BusyScope busy(*this);
    switch (button) {
      case kConnectButton:
        if (vrFTP_COMMAND == SessionCommand::Open) {
          // Starts a new session with blank host and credentials, keeping this window's download
          // folder or local file; the window is already visible, so that session does not show it
          // again.
          RunSingleFileSession(u"", u"", u"", vrDOWNLOAD_PATH, u"", SessionCommand::Open);
        } else if (vrFTP_COMMAND == SessionCommand::Save) {
          RunSingleFileSession(u"", u"", u"", u"", vrFTP_LOCALFILE, SessionCommand::Save);
        }
        break;
      case kDisconnectButton: cltDisconnect(); break;
      case kTransferButton:
        if (vrFTP_COMMAND == SessionCommand::Open)
          cltGetFile();
        else if (vrFTP_COMMAND == SessionCommand::Save)
          cltPutFile();
        break;
      case kExitButton:
        // Exit disconnects first, then hides, which ends the modal show without unloading the
        // window.
        cltDisconnect();
        Hide();
        break;
    }
  });
}

// ---- remote listing ----

void FrmFtpClient::ShowFirstRow() {
  // Once per listing: the rows are sorted once, after the last one arrived.
  if (RemoteSystemFiles->ListItems().Count() >= 1) RemoteSystemFiles->ListItems()(1).EnsureVisible();
}

void FrmFtpClient::cltRefreshRemote() {
  zforms::WaitCursor wait;
  try {
    auto& ftp = FTP();
    std::u16string text = RootText(ftp.RemoteHost(), ftp.RemoteDirectory());
    RemotePWD->SetCaption(text);
    // The root node has the key "Root"; entry handling and node clicks find it by that key.
    zc::Node& root = RemoteSystemDir().Nodes().Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"),
                                                   Variant(std::u16string_view(text)), Variant(u"NetHood"));
    if (!vrFTP_FIRST_TIME) {
      root.SetSorted(true);
      vrFTP_FIRST_TIME = true;
    }
    root.SetSelected(true);
    root.SetExpanded(true);
    // rootListing_ makes each incoming folder go under the node found by the "Root" key.
    rootListing_ = true;
    listParent_ = &root;
    ClearFileList();
    ftp.ListRemoteDirectory(u"*.*");
    ShowFirstRow();
  } catch (const zcom::ComError& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    if (e.Number() == zftp::kErrConnectionLost) {
      // A loss while listing the root is reported without a beep.
      ConnectionLost(false);
      return;
    }
  }
  cltRefreshToolbar();
}

void FrmFtpClient::cltGetRemoteDir(const std::u16string& lpRemoteFolder) {
  // The listing's folders go under whatever node is selected at the time of the call.
  GetRemoteDir(lpRemoteFolder, RemoteSystemDir().SelectedItem());
}

void FrmFtpClient::GetRemoteDir(const std::u16string& path, zc::Node* parent) {
  zforms::WaitCursor wait;
  try {
    auto& ftp = FTP();
    // PathFromCurrent resolves the path against the current directory; the caption then shows the
    // directory the server reports.
    ftp.SetRemoteDirectory(PathFromCurrent(path, ftp.RemoteDirectory()));
    RemotePWD->SetCaption(RootText(ftp.RemoteHost(), ftp.RemoteDirectory()));
    ClearFileList();
    rootListing_ = false;
    listParent_ = parent;
    ftp.ListRemoteDirectory(u"*.*");
    ShowFirstRow();
  } catch (const zcom::ComError& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    if (e.Number() == zftp::kErrConnectionLost) {
      ConnectionLost(true);
      return;
    }
  }
  cltRefreshToolbar();
}

void FrmFtpClient::FTP_NextDirectoryEntry(const std::u16string& FileName, std::int32_t Attributes,
                                          std::int64_t Length) {
  zforms::WaitCursor wait;
  try {
    // skipDirectories_ lets ClassifyEntry drop folders when the clicked node is not to be filled.
    switch (ClassifyEntry(Attributes, skipDirectories_)) {
      case EntryKind::Folder: {
        // "." and ".." are skipped so the tree never gets self or parent nodes.
        if (FileName == u"." || FileName == u"..") break;
        zc::TreeView& tree = RemoteSystemDir();
        zc::Node* parent = rootListing_ ? tree.Nodes().Find(u"Root") : listParent_;
        // With no parent node, for example after a disconnect emptied the tree, the folder is
        // dropped.
        if (!parent) break;
        zc::Node& node =
            tree.Nodes().Add(Variant(parent->Index()), Variant(std::int32_t{zc::tvwChild}), Variant::Missing(),
                             Variant(std::u16string_view(FileName)), Variant(u"Closed"));
        node.SetSelectedImage(Variant(std::int16_t{2}));
        break;
      }
      case EntryKind::File: {
        std::u16string type = ZRRfc1->GetContentType(FileName);
        // The extension is passed only for plain text, so the icon can tell text files apart;
        // other types go by type alone.
        std::u16string icon = FileIconKey(type, type == u"text/plain" ? FileExtensionOf(FileName) : std::u16string());
        zc::ListItem& row =
            RemoteSystemFiles->ListItems().Add(-1, u"", FileName, Variant(), Variant(std::u16string_view(icon)));
        row.SetSubItems(1, type);
        row.SetSubItems(2, Digits(Length));
        break;
      }
      case EntryKind::None: break;
    }
  } catch (const zcom::ComError& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    // A loss in the middle of a listing beeps and resets the window.
    if (e.Number() == zftp::kErrConnectionLost) ConnectionLost(true);
  }
}

void FrmFtpClient::RemoteSystemDir_NodeClick(zc::Node& node) {
  if (Busy()) return;
  BusyScope busy(*this);
  // The listing's folders go under this node whatever is selected when they arrive.
  zc::Node* target = &node;
  Attempt([&] { node.SetSelected(true); });
  rootListing_ = false;
  std::u16string path;
  Attempt([&] {
    // From the root's start directory, or from the login folder when the server gave no absolute one.
    const zc::Node* root = RemoteSystemDir().Nodes().Find(u"Root");
    const std::size_t host = FTP().RemoteHost().size();
    path = root ? RemotePathOfNode(node.FullPath(), host, root->Text()) : RemotePathOfNode(node.FullPath(), host);
  });
  // Folders are listed only for a node other than the first one added that has no children yet.
  // Example: a second click on a filled folder gives false, so only its files are listed and no
  // duplicate nodes appear.
  const bool listFolders = node.Index() > 1 && node.Children() == 0;
  if (!listFolders) Attempt([&] { ClearFileList(); });
  // A folder that cannot be opened says why, in one log line, and the click ends there: the reason
  // is the server's reply or the loss of the connection, never what a later step would meet.
  bool opened = false;
  try {
    FTP().SetRemoteDirectory(PathFromCurrent(path, FTP().RemoteDirectory()));
    opened = true;
  } catch (const zcom::ComError& e) {
    Attempt([&] { cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description())); });
    if (e.Number() == zftp::kErrConnectionLost) {
      Attempt([&] { ConnectionLost(true); });
      return;
    }
  }
  if (opened) {
    // Set just for this listing and reset right after it, so later listings include folders.
    skipDirectories_ = !listFolders;
    Attempt([&] { cltGetLogInfo(Text(FtpText::MG_FTP_LOG_CHDIR) + FTP().RemoteDirectory()); });
    Attempt([&] { GetRemoteDir(path, target); });
    skipDirectories_ = false;
  }
  Attempt([&] { cltRefreshToolbar(); });
}

void FrmFtpClient::RemoteSystemFiles_Click() {
  if (Busy()) return;
  // Only Open mode takes its remote file from the list's selection.
  if (vrFTP_COMMAND != SessionCommand::Open) return;
  Handle([&] {
    auto& list = *RemoteSystemFiles;
    zc::ListItem* item = list.SelectedItem();
    // A file is taken only when the list has rows and the returned item is actually selected;
    // otherwise the remote file is cleared.
    if (list.ListItems().Count() > 0 && item && item->Selected()) {
      FTP().SetRemoteFile(item->Text());
    } else {
      FTP().SetRemoteFile(u"");
    }
    cltRefreshToolbar();
  });
}

void FrmFtpClient::RemoteSystemFiles_ColumnClick(zc::ColumnHeader& column) {
  // Each header click flips the order, whatever the column: from 0 the first click sorts
  // ascending, the next descending. Column 1 maps to sort key 0.
  headerToggle_ = headerToggle_ == 0 ? 1 : 0;
  RemoteSystemFiles->SetSortKey(static_cast<std::int16_t>(column.Index() - 1));
  RemoteSystemFiles->SetSortOrder(headerToggle_ == 1 ? zc::lvwAscending : zc::lvwDescending);
}

// ---- transfers ----

bool FrmFtpClient::IsASCIIFile(const std::u16string& lpFile) { return IsAsciiFile(lpFile); }

void FrmFtpClient::cltGetFile() {
  try {
    auto& dlg = *cmDialog1;
    dlg.SetInitDir(vrDOWNLOAD_PATH);
    dlg.SetFlags(kSaveDialogFlags);
    dlg.SetDialogTitle(Text(FtpText::DG_FTP_TITLE));
    dlg.SetFilter(Text(FtpText::DG_FTP_FILTER));
    dlg.SetFilterIndex(1);
    // Only the entry's base name is proposed: a remote name never picks a path outside the folder.
    // Only the row selected in the list shown acts, whatever was picked before (in another folder,
    // or while an operation ran and the window took no clicks).
    zc::ListItem* row = RemoteSystemFiles->SelectedItem();
    if (!row || !row->Selected()) {
      FTP().SetRemoteFile(u"");
      cltRefreshToolbar();
      return;
    }
    FTP().SetRemoteFile(row->Text());
    dlg.SetFileName(ProposedDownloadName(FTP().RemoteFile()));
    dlg.ShowSave();
    // An empty name means the save dialog was left without a choice.
    if (dlg.FileName().empty()) return;
    const std::u16string path = dlg.FileName();
    auto& ftp = FTP();
    ftp.SetLocalFile(path);
    vrFTP_LOCALFILE = path;
    // Binary unless IsAsciiFile accepts the remote name.
    ftp.SetBinaryTransfer(!IsASCIIFile(ftp.RemoteFile()));
    cltGetLogInfo(Text(FtpText::MG_FTP_LOG_DOWNLOAD) + ftp.RemoteFile());
    ftp.DownloadFile();
    cltGetLogInfo(Text(FtpText::MG_FTP_DOWNLOAD_DONE));
    ShowMessage(kAppTitle, Text(FtpText::MG_FTP_DOWNLOAD_DONE), zcom::services::kStyleInformation);
    // Set before Hide so the driver, reading after the modal show ends, sees the result.
    vrFTP_FILE_SAVED = true;
    Hide();
  } catch (const zcom::ComError& e) {
    // Cancel in the file dialog ends the command silently, with nothing logged.
    if (e.Number() == zforms::cdlCancel) return;
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    if (e.Number() == zftp::kErrConnectionLost) {
      ConnectionLost(true);
      return;
    }
    // Any other failure forgets the chosen local file and marks the transfer as not done.
    vrFTP_LOCALFILE.clear();
    vrFTP_FILE_SAVED = false;
    cltRefreshToolbar();
  }
}

void FrmFtpClient::cltPutFile() {
  try {
    std::u16string name = zforms::InputBox(Text(FtpText::MG_FTP_ASK_REMOTE_FILENAME), Text(FtpText::DG_FTP_TITLE), u"");
    // An empty name, such as a cancelled input box, ends the command.
    if (name.empty()) return;
    // A name no server takes is not sent: the server would cut the command and answer its pieces.
    if (!FitsServerName(name)) {
      ShowMessage(kAppTitle, TooLongForServer(name), zcom::services::kStyleExclamation);
      return;
    }
    zcom::BStr checked(name);
    bool valid = false;
    // The string is handed to IsValidFileName by pointer and taken back, so whatever the service
    // leaves there is what gets uploaded as the remote name.
    zcom::BSTR raw = checked.Detach();
    zcom::HRESULT hr = Services().IsValidFileName(&raw, &valid);
    checked = zcom::BStr::Attach(raw);
    // A failed call becomes a ComError, which the handler below logs.
    if (zcom::Failed(hr)) throw zcom::ComError(hr, "IsValidFileName failed");
    if (!valid) {
      ShowMessage(kAppTitle, Text(FtpText::MG_FTP_INVALID_FILENAME), zcom::services::kStyleExclamation);
      return;
    }
    auto& ftp = FTP();
    ftp.SetRemoteFile(checked.Str());
    ftp.SetBinaryTransfer(!IsASCIIFile(ftp.LocalFile()));
    cltGetLogInfo(Text(FtpText::MG_FTP_LOG_UPLOAD) + ftp.LocalFile());
    ftp.UploadFile();
    cltGetLogInfo(Text(FtpText::MG_FTP_UPLOAD_DONE));
    // Marked saved before the message box, so the result is already set while the message is on
    // screen.
    vrFTP_FILE_SAVED = true;
    ShowMessage(kAppTitle, Text(FtpText::MG_FTP_UPLOAD_DONE), zcom::services::kStyleInformation);
    Hide();
  } catch (const zcom::ComError& e) {
    cltGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
    if (e.Number() == zftp::kErrConnectionLost) {
      ConnectionLost(true);
      return;
    }
    vrFTP_FILE_SAVED = false;
    cltRefreshToolbar();
  }
}

zforms::DefaultInstance<FrmFtpClient>& frmFTPClient() {
  // One instance, created on first use; RunSingleFile releases it after each session.
  static zforms::DefaultInstance<FrmFtpClient> instance;
  return instance;
}

}  // namespace zelmar::ftp
