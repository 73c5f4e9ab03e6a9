/*
 * The site manager window: a local pane and a remote pane, each with a path label, a folder tree
 * and a file list, plus a log, a toolbar, menus and a status bar. The constructor creates the
 * trees, image lists and FTP control as owned objects, routes their events to the handlers, builds
 * the menus and arranges the window. Commands from the toolbar, the menus and ToRemote pass
 * through Command and RunCommand, which run one operation at a time. A disconnect or close that
 * arrives during an operation is recorded by Hold and carried out by CarryOutHeld once the
 * operation has unwound. ConnectSession connects and lists both panes; CloseSession returns
 * everything to the disconnected state.
 */
#include "FrmSiteManager.h"

#include "ConnectionProcedures.h"

#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "FrmFtpConnect.h"
#include "ModFtpManager.h"
#include "Shared/ModCommonCtrls.h"
#include "WindowSteps.h"

namespace zelmar::ftp {

namespace zc = zcontrols;
using zcom::Variant;

namespace {

// Sizes are in twips: 1440 twips make an inch, so the column widths below are written as inches
// times this.
constexpr double kInch = 1440;

// The fold expression calls Hold once for each control, in argument order.
template <class... C>
void HoldAll(zc::ControlContainer& box, C&... controls) {
  (box.Hold(controls), ...);
}

}  // namespace

FrmSiteManager::FrmSiteManager() : Form(u"frmDadIzodAdezira") {
  filesImages_ = zc::ImageList::Create();
  // Each image is added with its name as both arguments.
  for (const char16_t* key :
       {u"Closed", u"Open", u"NetHood", u"HtmlFile", u"Download", u"MyComp", u"TextFile", u"OtherFile", u"Pictures"})
    filesImages_->Add(key, key);
  toolbarImages_ = zc::ImageList::Create();
  // These images have empty keys, so the buttons refer to them by position: Connect, Disconnect
  // and Upload use images 5, 6 and 7, which are connect, disconnect and upload here.
  for (const char16_t* pic : {u"new", u"open", u"save", u"cut", u"connect", u"disconnect", u"upload"})
    toolbarImages_->Add(u"", pic);

  localTree_ = zc::TreeView::Create();
  localTree_->SetImageList(filesImages_.Get());
  // Node full paths are joined with "/".
  localTree_->SetPathSeparator(u"/");
  localTree_->OnMouseDown(
      [this](std::int16_t b, std::int16_t s, float x, float y) { LocalSystemDir_MouseDown(b, s, x, y); });
  localTree_->OnNodeClick([this](zc::Node& n) { LocalSystemDir_NodeClick(n); });

  remoteTree_ = zc::TreeView::Create();
  remoteTree_->SetImageList(filesImages_.Get());
  remoteTree_->SetPathSeparator(u"/");
  remoteTree_->OnMouseDown(
      [this](std::int16_t b, std::int16_t s, float x, float y) { RemoteSystemDir_MouseDown(b, s, x, y); });
  remoteTree_->OnNodeClick([this](zc::Node& n) { RemoteSystemDir_NodeClick(n); });
  remoteTree_->OnClick([this] { RemoteSystemDir_Click(); });

  // These names match the ones ArrangeWindow passes to Show for the trees.
  AddNamedObject(u"LocalSystemDir", localTree_.Get());
  AddNamedObject(u"RemoteSystemDir", remoteTree_.Get());

  ftp_ = std::make_unique<zftp::EzFtp>();
  ftp_->NextDirectoryEntry = [this](const std::u16string& name, std::int32_t attributes, std::int64_t length) {
    FTP_NextDirectoryEntry(name, attributes, length);
  };
  ftp_->TransferProgress = [this](std::int64_t done, std::int64_t total) { FTP_TransferProgress(done, total); };

  auto& tb = FtpToolbar.Design();
  // Command receives the clicked button's Index, so the kButton constants must follow this order,
  // separators included.
  tb.Buttons().Add(-1, u"", u"", zc::tbrSeparator);
  tb.Buttons().Add(-1, u"Connect", u"", zc::tbrDefault, Variant(std::int32_t{5}));
  tb.Buttons().Add(-1, u"Disconnect", u"", zc::tbrDefault, Variant(std::int32_t{6}));
  tb.Buttons().Add(-1, u"Upload", u"", zc::tbrDefault, Variant(std::int32_t{7}));
  tb.Buttons().Add(-1, u"", u"", zc::tbrSeparator);
  tb.ButtonClick = [this](zc::ToolbarButton& b) { Command(b.Index()); };

  HoldAll(PicSite.Design(), LocalSystem.Design(), RemoteSystem.Design(), ToRemote.Design(), FtpLog.Design(),
          ProgressBar.Design(), BinaryMode.Design(), ASCIIMode.Design(), CAuto.Design(), ToLocal.Design());
  HoldAll(LocalSystem.Design(), LocalPWD.Design(), LocalSystemFiles.Design());
  HoldAll(RemoteSystem.Design(), RemotePWD.Design(), RemoteSystemFiles.Design());

  auto& local = LocalSystemFiles.Design();
  local.SetView(zc::lvwReport);
  local.SetMultiSelect(true);
  local.ColumnHeaders().Add(-1, u"", u"Filename", 1 * kInch, zc::lvwColumnLeft);
  local.ColumnHeaders().Add(-1, u"", u"Content-Type", 1 * kInch, zc::lvwColumnLeft);
  local.ColumnHeaders().Add(-1, u"", u"Length", 0.5 * kInch, zc::lvwColumnRight);
  local.ColumnHeaders().Add(-1, u"", u"Date", 1 * kInch, zc::lvwColumnCenter);
  local.SetSortKey(0);
  local.SetSortOrder(zc::lvwAscending);
  local.SetSorted(true);
  local.Click = [this] { LocalSystemFiles_Click(); };
  local.ItemClick = [this](zc::ListItem&) { LocalSystemFiles_Click(); };
  // A mouse press on the list re-checks the commands as well, not only a click.
  local.MouseDown = [this](std::int16_t, std::int16_t, float, float) { LocalSystemFiles_Click(); };
  // The commands enabled by a row click follow the selection however it is made (keys,
  // type-ahead, the resting pointer), also while an operation runs.
  local.SelectionChanged = [this] { LocalSystemFiles_Click(); };
  local.ColumnClick = [this](zc::ColumnHeader& c) { LocalSystemFiles_ColumnClick(c); };
  local.DragOver = [this](zc::Control* s, float x, float y, std::int16_t st) {
    LocalSystemFiles_DragOver(s, x, y, st);
  };

  auto& remote = RemoteSystemFiles.Design();
  remote.SetView(zc::lvwReport);
  remote.SetMultiSelect(true);
  remote.ColumnHeaders().Add(-1, u"", u"Filename", 1.5 * kInch, zc::lvwColumnLeft);
  remote.ColumnHeaders().Add(-1, u"", u"Content-Type", 1 * kInch, zc::lvwColumnLeft);
  remote.ColumnHeaders().Add(-1, u"", u"Length", 0.5 * kInch, zc::lvwColumnRight);
  remote.SetSortKey(0);
  remote.SetSortOrder(zc::lvwAscending);
  remote.SetSorted(true);
  remote.Click = [this] { RemoteSystemFiles_Click(); };
  remote.MouseDown = [this](std::int16_t b, std::int16_t s, float x, float y) {
    RemoteSystemFiles_MouseDown(b, s, x, y);
  };
  remote.ColumnClick = [this](zc::ColumnHeader& c) { RemoteSystemFiles_ColumnClick(c); };
  remote.SelectionChanged = [this] { RemoteSystemDir_Click(); };

  FtpLog.Design().SetView(zc::lvwReport);
  FtpLog.Design().ColumnHeaders().Add(-1, u"", u"");

  ToRemote.Design().SetPicture(u"ToRemote");
  ToRemote.Design().Click = [this] { Command(kButtonUpload); };
  ProgressBar.Design().SetVisible(false);
  CAuto.Design().SetCaption(u"Auto");
  CAuto.Design().SetValue(zc::vbChecked);
  CAuto.Design().SetVisible(false);
  CAuto.Design().Click = [this] { CAuto_Click(); };
  ASCIIMode.Design().SetCaption(u"ASCII");
  ASCIIMode.Design().SetValue(true);
  ASCIIMode.Design().SetEnabled(false);
  ASCIIMode.Design().SetVisible(false);
  ASCIIMode.Design().Click = [this] { ASCIIMode_Click(); };
  BinaryMode.Design().SetCaption(u"Binary");
  BinaryMode.Design().SetEnabled(false);
  BinaryMode.Design().SetVisible(false);
  BinaryMode.Design().Click = [this] { BinaryMode_Click(); };
  ToLocal.Design().SetCaption(u"<--");
  ToLocal.Design().SetVisible(false);

  auto& status = StatusBar.Design();
  status.AddPanel(u"", u"Zelmar Vesk.FTP Manager 1.2");
  status.AddPanel(u"", u"", zc::sbrDate);
  status.AddPanel(u"", u"", zc::sbrTime);

  // Menus: each title holds its items. Enabled at load as the window's states table says.
  auto addItems = [](zc::Menu& title, zc::ControlArray<zc::Menu>& items,
                     std::initializer_list<std::pair<const char16_t*, bool>> captions) {
    // Items are indexed from 0 in the order given, separators included, so the kFile constants
    // count the separators.
    std::int16_t i = 0;
    for (auto [caption, visible] : captions) {
      auto& item = items.Add(i++);
      item.SetCaption(caption);
      item.SetVisible(visible);
      title.Hold(item);
    }
  };
  mnuFile.Design().SetCaption(u"&File");
  addItems(mnuFile.Design(), mnuFileItem.Design(),
           {{u"&Connect...", true},
            {u"&Disconnect", true},
            {u"-", true},
            {u"&Upload File(s)", true},
            {u"-", true},
            {u"E&xit", true}});
  // Disconnect and Upload start disabled because no session exists at construction.
  mnuFileItem.Design()[kFileDisconnect].SetEnabled(false);
  mnuFileItem.Design()[kFileUpload].SetEnabled(false);
  mnuFileItem.Design().Click = [this](std::int16_t i) { MenuFile(i); };

  mnuLocal.Design().SetCaption(u"&Local System");
  mnuLocal.Design().SetVisible(false);
  addItems(mnuLocal.Design(), mnuLocalItem.Design(), {{u"&Post to Web...", true}});
  mnuLocalItem.Design()[0].SetEnabled(false);

  mnuRemote.Design().SetCaption(u"&Remote System");
  addItems(mnuRemote.Design(), mnuRemoteDirItem.Design(),
           {{u"&New Directory...", true}, {u"&Rename Directory...", false}, {u"&Delete Directory", true}});
  // This separator is a single menu, not part of either item array, so the two arrays keep their
  // own indexes.
  mnuRemoteItem.Design().SetCaption(u"-");
  mnuRemote.Design().Hold(mnuRemoteItem.Design());
  addItems(mnuRemote.Design(), mnuRemoteFilesItem.Design(),
           {{u"Rename &File(s)...", false}, {u"&Delete File(s)", true}});
  mnuRemoteDirItem.Design().ForEach([](zc::Menu& m) { m.SetEnabled(false); });
  mnuRemoteFilesItem.Design().ForEach([](zc::Menu& m) { m.SetEnabled(false); });
  mnuRemoteDirItem.Design().Click = [this](std::int16_t i) { MenuRemoteDir(i); };
  mnuRemoteFilesItem.Design().Click = [this](std::int16_t i) { MenuRemoteFiles(i); };

  // The popup titles are hidden from the menu bar.
  mnuRemoteDirPopup.Design().SetCaption(u"RemoteDirPopup");
  mnuRemoteDirPopup.Design().SetVisible(false);
  addItems(mnuRemoteDirPopup.Design(), mnuRemoteDirPopupItem.Design(),
           {{u"&New Directory...", true}, {u"&Rename Directory...", false}, {u"&Delete Directory", true}});
  // The popup items use the same handlers as the Remote System items, so both sets must keep the
  // same index order.
  mnuRemoteDirPopupItem.Design().Click = [this](std::int16_t i) { MenuRemoteDir(i); };
  mnuRemoteFilesPopup.Design().SetCaption(u"RemoteFilesPopup");
  mnuRemoteFilesPopup.Design().SetVisible(false);
  addItems(mnuRemoteFilesPopup.Design(), mnuRemoteFilesPopupItem.Design(),
           {{u"Rename &File(s)...", false}, {u"&Delete File(s)", true}});
  mnuRemoteFilesPopupItem.Design().Click = [this](std::int16_t i) { MenuRemoteFiles(i); };

  ArrangeWindow();
}

// The toolbar runs across the top and the status bar along the bottom; the caption-less frame
// PicSite fills the space between them. In PicSite, from top to bottom: the two panes side by
// side, the local pane narrower than the remote one, with the upload button ToRemote in the gap
// between them, level with the file lists; the log across the whole width; the bottom row, where
// the progress bar shows during a transfer and the mode controls BinaryMode, ASCIIMode and CAuto
// stand left to right. In each pane, from top to bottom and all of one width: the path label (one
// line), the tree, the file list (the tree somewhat taller than the list).
void FrmSiteManager::ArrangeWindow() {
  using zforms::Show;
  using zforms::TopToBottom;
  // room gives empty space weighted by the stretch it is passed.
  auto room = [](int stretch) {
    zforms::Arrangement a = zforms::Space();
    a.stretch = stretch;
    return a;
  };
  // Within a pane the tree and the list share height in the ratio 4 to 3.
  constexpr int kTree = 4, kList = 3;
  auto pane = [&](zc::Frame& frame, zc::Label& path, zc::TreeView& tree, const char16_t* treeName, zc::ListView& list,
                  int stretch) {
    return zforms::On(frame, TopToBottom({Show(path), Show(tree, kTree, treeName), Show(list, kList)}), stretch);
  };
  // The gap's column: room for the tree and half the list above the button, half the list below.
  auto gap = TopToBottom({room(2 * kTree + kList), Show(ToRemote.Design()), Show(ToLocal.Design()), room(kList)});
  // 11520 by 7920 twips is 8 by 5.5 inches.
  Layout().SetClientSize(11520, 7920);
  Layout().Arrange(TopToBottom({
      Show(FtpToolbar.Design()),
      zforms::On(PicSite.Design(),
                 TopToBottom({
                     zforms::LeftToRight({pane(LocalSystem.Design(), LocalPWD.Design(), *localTree_, u"LocalSystemDir",
                                               LocalSystemFiles.Design(), 2),
                                          gap,
                                          pane(RemoteSystem.Design(), RemotePWD.Design(), *remoteTree_,
                                               u"RemoteSystemDir", RemoteSystemFiles.Design(), 3)},
                                         5),
                     Show(FtpLog.Design(), 2),
                     zforms::LeftToRight({Show(ProgressBar.Design(), 1), Show(BinaryMode.Design()),
                                          Show(ASCIIMode.Design()), Show(CAuto.Design())}),
                 }),
                 1),
      Show(StatusBar.Design()),
  }));
}

FrmSiteManager::~FrmSiteManager() = default;

// Each accessor loads the window first, so reaching a tree, the image list or the FTP control runs
// Form_Load when it has not run yet.
zc::TreeView& FrmSiteManager::LocalSystemDir() {
  EnsureLoaded();
  return *localTree_;
}

zc::TreeView& FrmSiteManager::RemoteSystemDir() {
  EnsureLoaded();
  return *remoteTree_;
}

zc::ImageList& FrmSiteManager::FilesImages() {
  EnsureLoaded();
  return *filesImages_;
}

zftp::EzFtp& FrmSiteManager::FTP() {
  EnsureLoaded();
  return *ftp_;
}

// ---- loading, activation, closing

void FrmSiteManager::Form_Load() {
  SetCaption(u"Zelmar Vesk.FTP Manager");
  ApplyLibraryFont(*this);
  // The header font handles kept here are freed in Form_Unload.
  shared::SetListViewHeaderFont(&*LocalSystemFiles, localHeaderFont_, true, 0, 0, 0);
  shared::SetListViewHeaderFont(&*RemoteSystemFiles, remoteHeaderFont_, true, 0, 0, 0);
  for (zc::ListView* list : {&*LocalSystemFiles, &*RemoteSystemFiles}) {
    shared::SetListViewExStyle(list, shared::LVS_EX_ONECLICKACTIVATE);
    shared::SetListViewExStyle(list, shared::LVS_EX_TRACKSELECT);
  }
  shared::SetFlatToolbar(*FtpToolbar);
  // This is reset on each load, so Form_Activate lets events run once after every load, not once
  // per lifetime.
  firstActivation_ = false;
  autoMode_ = true;
  ftp_->SetMessageLanguage(Strings().Language());
  ftp_->SetBinaryTransfer(false);
  ftp_->SetModeFlag(0);
  // The next listing is treated as a root listing.
  rootListing_ = true;
  skipDirectories_ = false;

  mnuFile->SetCaption(Text(FtpText::ID_FTP_MNU_FILE));
  auto& file = *mnuFileItem;
  file[kFileConnect].SetCaption(Text(FtpText::ID_FTP_MNU_CONNECT));
  file[kFileDisconnect].SetCaption(Text(FtpText::ID_FTP_MNU_DISCONNECT));
  file[kFileUpload].SetCaption(Text(FtpText::ID_FTP_MNU_UPLOAD));
  file[kFileExit].SetCaption(Text(FtpText::ID_FTP_MNU_EXIT));
  mnuRemote->SetCaption(Text(FtpText::ID_FTP_MNU_REMOTE));
  for (auto* dir : {&*mnuRemoteDirItem, &*mnuRemoteDirPopupItem}) {
    (*dir)[kDirNew].SetCaption(Text(FtpText::ID_FTP_MNU_NEW_DIR));
    (*dir)[kDirDelete].SetCaption(Text(FtpText::ID_FTP_MNU_DELETE_DIR));
  }
  (*mnuRemoteFilesItem)[kFilesDelete].SetCaption(Text(FtpText::ID_FTP_MNU_DELETE_FILES));
  (*mnuRemoteFilesPopupItem)[kFilesDelete].SetCaption(Text(FtpText::ID_FTP_MNU_DELETE_FILES));
  LocalSystem->SetCaption(Text(FtpText::ID_FTP_LOCAL_SYSTEM));
  RemoteSystem->SetCaption(Text(FtpText::ID_FTP_REMOTE_SYSTEM));
  BinaryMode->SetCaption(Text(FtpText::ID_FTP_BINARY));
  auto& b = FtpToolbar->Buttons();
  b(kButtonConnect).SetToolTipText(Text(FtpText::ID_FTP_TBR_CONNECT));
  b(kButtonDisconnect).SetToolTipText(Text(FtpText::ID_FTP_TBR_DISCONNECT));
  b(kButtonUpload).SetToolTipText(Text(FtpText::ID_FTP_TBR_UPLOAD));
  // Column headers are indexed from 1: 1 is Filename and 3 is Length. Column 2 (Content-Type) and
  // the local column 4 (Date) keep their constructor texts.
  for (zc::ListView* list : {&*LocalSystemFiles, &*RemoteSystemFiles}) {
    list->ColumnHeaders()(1).SetText(Text(FtpText::ID_FTP_LV_FILENAME));
    list->ColumnHeaders()(3).SetText(Text(FtpText::ID_FTP_LV_LENGTH));
  }
}

void FrmSiteManager::Form_Activate() {
  // Pending events run only on the first activation after a load.
  if (!firstActivation_) {
    firstActivation_ = true;
    zforms::DoEvents();
  }
  zc::Screen::SetMousePointer(zc::kDefault);
}

void FrmSiteManager::Form_QueryUnload(std::int16_t& Cancel, std::int16_t) {
  if (Busy()) {
    // Nothing is torn down under a running operation: the close waits for it to unwind.
    Cancel = 1;
    Hold(Held::Close);
    return;
  }
  // A session still open when the window closes is shut down here, before Form_Unload.
  if (Connected()) CloseSession();
}

void FrmSiteManager::Form_Unload(std::int16_t&) {
  // Each cleanup step runs in Attempt, so one failure does not skip the rest, and Connected ends
  // false in every case.
  Attempt([&] { shared::DeleteFontHandle(localHeaderFont_); });
  Attempt([&] { shared::DeleteFontHandle(remoteHeaderFont_); });
  Attempt([&] { ftp_->CloseConnection(); });
  Connected() = false;
}

// ---- one operation at a time

void FrmSiteManager::Hold(Held what) {
  // A close always replaces what is held; a disconnect is recorded only when nothing is held, so a
  // held close is never lowered. Disconnect then Close leaves Close; Close then Disconnect also
  // leaves Close.
  if (what == Held::Close || held_ == Held::None) held_ = what;
  // A running upload is told to abort, so the operation holding the request unwinds sooner.
  if (uploading_) ftp_->SetAbortTransfer(true);
}

void FrmSiteManager::RunCommand(const std::function<void()>& body) {
  if (Busy() || !IsLoaded()) return;  // an event still on its way after the window unloaded does nothing
  {
    // The operation's scope ends before CarryOutHeld, which does nothing while Busy() is still
    // true.
    Operation op(*this);
    body();
  }
  CarryOutHeld();
}

void FrmSiteManager::CarryOutHeld() {
  // Nothing happens while an enclosing operation still runs; the outermost one carries the request
  // out.
  if (Busy() || held_ == Held::None) return;
  const Held what = std::exchange(held_, Held::None);
  // The upload the close or the disconnection stopped, named in the log with what may have become
  // of its file on the server: the log stays, and a window that closes says it once more.
  const std::u16string interrupted = std::exchange(interrupted_, std::u16string());
  // A held close shows the interrupted-upload note once more and unloads. A held disconnect closes
  // the session and keeps the log when an upload was interrupted, so its note stays readable.
  if (what == Held::Close) {
    if (!interrupted.empty()) Attempt([&] { ShowMessage(kAppTitle, interrupted, zcom::services::kStyleExclamation); });
    if (IsLoaded()) Unload();
  } else if (Connected()) {
    CloseSession(interrupted.empty() ? KeepLog::No : KeepLog::Yes);
  }
}

// ---- the log

void FrmSiteManager::dmGetLogInfo(std::u16string_view ErrDescription) {
  // Empty text, or text made only of spaces, is not logged.
  if (ErrDescription.find_first_not_of(u' ') == std::u16string_view::npos) return;
  auto& log = *FtpLog;
  zc::ListItem& line = log.ListItems().Add(-1, u"", std::u16string(ErrDescription), Variant(), Variant(u"Download"));
  log.Refresh();
  line.EnsureVisible();
  // Listeners of LogLineAdded, when set, get the text of each line added.
  if (LogLineAdded) LogLineAdded(line.Text());
}

bool FrmSiteManager::LogError(const zcom::ComError& e) {
  dmGetLogInfo(zcom::Utf8ToUtf16Lossless(e.Description()));
  // Only a lost connection tears the session down; the return value tells the caller whether that
  // happened.
  if (e.Number() != zftp::kErrConnectionLost) return false;
  ConnectionLost();
  return true;
}

void FrmSiteManager::ConnectionLost() {
  zforms::Beep();
  ShowMessage(kAppTitle, Text(FtpText::MG_FTP_CONNECTION_LOST), zcom::services::kStyleExclamation);
  // The message says only that the connection is gone; the log keeps why, also when the loss came
  // in the first listing, before the window was shown.
  CloseSession(KeepLog::Yes);
  zc::Screen::SetMousePointer(zc::kDefault);
}

// ---- commands

void FrmSiteManager::Command(int button) {
  // While busy, only Disconnect is remembered; every other command is dropped.
  if (Busy()) {
    if (button == kButtonDisconnect) Hold(Held::Disconnect);
    return;
  }
  RunCommand([&] {
    switch (button) {
      // Connect reuses the folder, host, login and password that the last ConnectSession stored.
      case kButtonConnect: OpenSiteManagerSession(iFTPBase, iFTPRoot, iFTPLogin, iFTPPassword); break;
      case kButtonDisconnect: CloseSession(); break;
      case kButtonUpload: dmUploadFiles(); break;
    }
  });
}

void FrmSiteManager::MenuFile(std::int16_t index) {
  switch (index) {
    case kFileConnect: Command(kButtonConnect); break;
    case kFileDisconnect: Command(kButtonDisconnect); break;
    case kFileUpload: Command(kButtonUpload); break;
    // Exit calls RequestClose directly instead of going through Command, so it is not dropped
    // while an operation runs.
    case kFileExit: RequestClose(zforms::vbFormCode); break;
  }
}

void FrmSiteManager::MenuRemoteDir(std::int16_t index) {
  // Menu commands go through RunCommand, so they are ignored while busy and once the window has
  // unloaded.
  RunCommand([&] {
    if (index == kDirNew)
      dmNewRemoteDir();
    else if (index == kDirDelete)
      dmDeleteRemoteDir();
  });
}

void FrmSiteManager::MenuRemoteFiles(std::int16_t index) {
  RunCommand([&] {
    if (index == kFilesDelete) dmDeleteRemoteFiles();
  });
}

// Upload is not changed here; it stays as it was.
void FrmSiteManager::ShowConnectedCommands() {
  auto& b = FtpToolbar->Buttons();
  b(kButtonConnect).SetEnabled(false);
  b(kButtonDisconnect).SetEnabled(true);
  (*mnuFileItem)[kFileConnect].SetEnabled(false);
  (*mnuFileItem)[kFileDisconnect].SetEnabled(true);
}

void FrmSiteManager::ShowDisconnectedCommands() {
  auto& file = *mnuFileItem;
  file[kFileConnect].SetEnabled(true);
  file[kFileDisconnect].SetEnabled(false);
  file[kFileUpload].SetEnabled(false);
  for (auto* items : {&*mnuRemoteDirItem, &*mnuRemoteDirPopupItem, &*mnuRemoteFilesItem, &*mnuRemoteFilesPopupItem})
    items->ForEach([](zc::Menu& m) { m.SetEnabled(false); });
  ToRemote->SetEnabled(false);
  auto& b = FtpToolbar->Buttons();
  b(kButtonConnect).SetEnabled(true);
  b(kButtonDisconnect).SetEnabled(false);
  b(kButtonUpload).SetEnabled(false);
}

// ---- the session

void FrmSiteManager::ConnectSession(const std::u16string& baseFolder, const std::u16string& host,
                                    const std::u16string& login, const std::u16string& password,
                                    ConnectAttempt* attempt) {
  // The connect counts as an operation of its own, so commands and close requests that arrive
  // while it waits are held or ignored.
  Operation op(*this);
  try {
    // The values are stored before connecting, so a later Connect retries with them even after
    // this attempt fails.
    iFTPBase = baseFolder;
    iFTPRoot = host;
    iFTPLogin = login;
    iFTPPassword = password;
    auto& ftp = FTP();
    ftp.SetMessageLanguage(Strings().Language());
    ftp.SetRemoteHost(host);
    ftp.SetUserName(login);
    ftp.SetUserPassword(password);
    dmGetLogInfo(Text(FtpText::MG_FTP_LOG_CONNECT) + ftp.RemoteHost());
    // The connect dialog stays until the first listing is in too.
    if (attempt) {
      // With an attempt, the first listing runs while the connect dialog is still shown, so a
      // cancel during it ends the attempt.
      attempt->Open(ftp, [&] { dmRefreshRemote(); });
    } else {
      ftp.OpenConnection();
      dmRefreshRemote();
    }
    if (!ftp.Connected()) return;  // lost while listing: handled there, the window is disconnected
    dmGetLocalDir(iFTPBase, true);
    Connected() = true;
    ShowConnectedCommands();
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const std::exception& e) {
    // A ComError's description is logged in preference to what().
    const auto* com = dynamic_cast<const zcom::ComError*>(&e);
    dmGetLogInfo(zcom::Utf8ToUtf16Lossless(com ? com->Description() : std::string(e.what())));
    Attempt([&] { ftp_->CloseConnection(); });
    zc::Screen::SetMousePointer(zc::kDefault);
    Connected() = false;
    ShowDisconnectedCommands();
    // Nothing half-built stays behind: a later Connect builds both panes afresh.
    Attempt([&] { RemoteSystemDir().Nodes().Clear(); });
    Attempt([&] { RemoteSystemFiles->ListItems().Clear(); });
    Attempt([&] { LocalSystemDir().Nodes().Clear(); });
    Attempt([&] { LocalSystemFiles->ListItems().Clear(); });
    // Pointers to nodes of the trees just cleared are reset, so none dangle.
    remoteTarget_ = remoteCurrent_ = nullptr;
    localListedKey_.clear();
  }
}

void FrmSiteManager::CloseSession(KeepLog keepLog) {
  // Each step runs in Attempt, so one failing control does not keep the rest of the window
  // connected-looking.
  Attempt([&] { FTP().CloseConnection(); });
  Attempt([&] { RemotePWD->SetCaption(u""); });
  Attempt([&] { RemoteSystemDir().Nodes().Clear(); });
  // These point into the remote tree just cleared, so they are reset right after it.
  remoteTarget_ = remoteCurrent_ = nullptr;
  Attempt([&] { RemoteSystemFiles->ListItems().Clear(); });
  Attempt([&] { LocalPWD->SetCaption(u""); });
  Attempt([&] { LocalSystemDir().Nodes().Clear(); });
  localListedKey_.clear();
  ++localGeneration_;  // a local listing still waiting adds nothing
  Attempt([&] { LocalSystemFiles->ListItems().Clear(); });
  Attempt([&] { ToRemote->SetEnabled(false); });
  // The log is emptied unless the caller asks to keep it, as ConnectionLost and an interrupted
  // upload do.
  if (keepLog == KeepLog::No) Attempt([&] { FtpLog->ListItems().Clear(); });
  Attempt([&] {
    auto& b = FtpToolbar->Buttons();
    b(kButtonConnect).SetEnabled(true);
    b(kButtonDisconnect).SetEnabled(false);
    b(kButtonUpload).SetEnabled(false);
  });
  Attempt([&] {
    (*mnuFileItem)[kFileConnect].SetEnabled(true);
    (*mnuFileItem)[kFileDisconnect].SetEnabled(false);
    (*mnuFileItem)[kFileUpload].SetEnabled(false);
  });
  Attempt([&] {
    for (auto* items : {&*mnuRemoteDirItem, &*mnuRemoteDirPopupItem, &*mnuRemoteFilesItem, &*mnuRemoteFilesPopupItem})
      items->ForEach([](zc::Menu& m) { m.SetEnabled(false); });
  });
  // The session is marked closed last, after every view has been reset.
  Connected() = false;
}

// The default instance is a function-local static, created on the first call.
zforms::DefaultInstance<FrmSiteManager>& frmDadIzodAdezira() {
  static zforms::DefaultInstance<FrmSiteManager> instance;
  return instance;
}

}  // namespace zelmar::ftp
