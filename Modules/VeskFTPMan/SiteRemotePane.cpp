// The site manager's remote pane: the server's directories as a tree, read one level each time a
// node is first opened, and the current directory's files as a list, both filled from the
// directory entries of the FTP control.
#include <utility>

#include "Controls/Screen.h"
#include "Forms/WaitCursor.h"
#include "FrmSiteManager.h"
#include "FtpRules.h"
#include "ModFtpManager.h"
#include "SiteRules.h"
#include "WindowSteps.h"

namespace zelmar::ftp {

namespace zc = zcontrols;
using zcom::Variant;

namespace {

// Only the first root built after the library is loaded is marked sorted.
bool g_remoteRootSorted = false;

void DefaultPointer() { zc::Screen::SetMousePointer(zc::kDefault); }

}  // namespace

// Lists the current remote directory into the list; its directories go under `target` (nullptr:
// none are added).
void FrmSiteManager::ListRemote(zc::Node* target) {
  remoteTarget_ = target;
  try {
    FTP().ListRemoteDirectory(u"*.*");
  } catch (...) {
    remoteTarget_ = nullptr;
    throw;
  }
  remoteTarget_ = nullptr;
}

// The directory a node stands for, from the root's start directory (or the login folder when the
// server gave no absolute one).
std::u16string FrmSiteManager::RemotePathOf(const zc::Node& node) {
  const zc::Node* root = RemoteSystemDir().Nodes().Find(u"Root");
  const std::size_t host = FTP().RemoteHost().size();
  return root ? RemotePathOfNode(node.FullPath(), host, root->Text()) : RemotePathOfNode(node.FullPath(), host);
}

// A directory node: no key, the "Closed" picture and "Open" when selected, children sorted.
zc::Node& FrmSiteManager::AddRemoteFolderNode(zc::Node& parent, const std::u16string& name) {
  zc::Node& node =
      RemoteSystemDir().Nodes().Add(Variant(parent.Index()), Variant(std::int32_t{zc::tvwChild}), Variant::Missing(),
                                    Variant(std::u16string_view(name)), Variant(u"Closed"));
  node.SetSelectedImage(Variant(std::int16_t{2}));
  node.SetSorted(true);
  return node;
}

void FrmSiteManager::dmRefreshRemote() {
  zforms::BusyPointer busy;
  try {
    auto& ftp = FTP();
    zc::TreeView& tree = RemoteSystemDir();
    tree.Nodes().Clear();
    remoteTarget_ = remoteCurrent_ = nullptr;
    const std::u16string text = RootText(ftp.RemoteHost(), ftp.RemoteDirectory());
    RemotePWD->SetCaption(text);
    zc::Node& root = tree.Nodes().Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"),
                                      Variant(std::u16string_view(text)), Variant(u"NetHood"));
    if (!g_remoteRootSorted) {
      root.SetSorted(true);
      g_remoteRootSorted = true;
    }
    root.SetSelected(true);
    root.SetExpanded(true);
    tree.SetDropHighlight(&root);
    remoteCurrent_ = &root;
    rootListing_ = true;
    RemoteSystemFiles->ListItems().Clear();
    ListRemote(&root);
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    if (LogError(e)) return;
  }
}

void FrmSiteManager::dmGetRemoteDir(const std::u16string& lpRemoteFolder) {
  zforms::BusyPointer busy;
  try {
    auto& ftp = FTP();
    zc::Node* asking = RemoteSystemDir().SelectedItem();
    ftp.SetRemoteDirectory(PathFromCurrent(lpRemoteFolder, ftp.RemoteDirectory()));
    remoteCurrent_ = asking;
    RemotePWD->SetCaption(RootText(ftp.RemoteHost(), ftp.RemoteDirectory()));
    RemoteSystemFiles->ListItems().Clear();
    rootListing_ = false;
    ListRemote(skipDirectories_ ? nullptr : asking);
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    if (LogError(e)) return;
  }
}

void FrmSiteManager::dmOpenRemoteNode() {
  rootListing_ = false;
  zc::TreeView& tree = RemoteSystemDir();
  zc::Node* node = tree.SelectedItem();
  if (!node) return;
  const bool listDirectories = node->Index() > 1 && node->Children() == 0;
  try {
    if (!listDirectories) {
      RemoteSystemFiles->ListItems().Clear();
      skipDirectories_ = true;
    }
    auto& ftp = FTP();
    const std::u16string path = RemotePathOf(*node);
    ftp.SetRemoteDirectory(PathFromCurrent(path, ftp.RemoteDirectory()));
    remoteCurrent_ = node;
    dmGetLogInfo(Text(FtpText::MG_FTP_LOG_CHDIR) + ftp.RemoteDirectory());
    dmGetRemoteDir(path);
  } catch (const zc::ScriptAbort&) {
    skipDirectories_ = false;
    throw;
  } catch (const zcom::ComError& e) {
    skipDirectories_ = false;
    if (!LogError(e)) DefaultPointer();
    return;
  }
  skipDirectories_ = false;
  RemoteSystemDir_Click();
  DefaultPointer();
}

void FrmSiteManager::FTP_NextDirectoryEntry(const std::u16string& FileName, std::int32_t Attributes,
                                            std::int64_t Length) {
  zforms::BusyPointer busy;
  try {
    switch (ClassifyEntry(Attributes, skipDirectories_)) {
      case EntryKind::Folder: {
        if (FileName == u"." || FileName == u"..") break;
        zc::TreeView& tree = RemoteSystemDir();
        // The directories go under the node that asked for the listing, whatever is selected now.
        zc::Node* parent = rootListing_ ? tree.Nodes().Find(u"Root") : remoteTarget_;
        if (!parent) break;
        AddRemoteFolderNode(*parent, FileName).SetExpanded(true);
        break;
      }
      case EntryKind::File: {
        const std::u16string type = ZRRfc1->GetContentType(FileName);
        const std::u16string icon =
            SiteFileIconKey(type, type == u"text/plain" ? FileExtensionOf(FileName) : std::u16string());
        zc::ListItem& row =
            RemoteSystemFiles->ListItems().Add(-1, u"", FileName, Variant(), Variant(std::u16string_view(icon)));
        row.SetSubItems(1, type);
        row.SetSubItems(2, RemoteSizeText(Length));
        break;
      }
      case EntryKind::None: break;
    }
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    if (LogError(e)) return;
  }
}

void FrmSiteManager::RemoteSystemDir_Click() {
  auto& files = RemoteSystemFiles->ListItems();
  bool filesSelected = false;
  for (int i = 1; i <= files.Count() && !filesSelected; ++i) filesSelected = files(i).Selected();
  zc::TreeView& tree = RemoteSystemDir();
  const bool hasNodes = tree.Nodes().Count() > 0;
  zc::Node* selected = tree.SelectedItem();
  const bool canRemove = hasNodes && selected && selected->Index() > 1;
  (*mnuRemoteFilesItem)[kFilesDelete].SetEnabled(filesSelected);
  (*mnuRemoteFilesPopupItem)[kFilesDelete].SetEnabled(filesSelected);
  (*mnuRemoteDirItem)[kDirNew].SetEnabled(hasNodes);
  (*mnuRemoteDirPopupItem)[kDirNew].SetEnabled(hasNodes);
  (*mnuRemoteDirItem)[kDirDelete].SetEnabled(canRemove);
  (*mnuRemoteDirPopupItem)[kDirDelete].SetEnabled(canRemove);
}

// A click that cannot be served puts the selection back on the node whose directory is listed.
void FrmSiteManager::RestoreRemoteSelection() {
  if (remoteCurrent_) RemoteSystemDir().SetSelectedItem(remoteCurrent_);
}

void FrmSiteManager::RemoteSystemDir_MouseDown(std::int16_t Button, std::int16_t, float x, float y) {
  pressOpened_ = nullptr;
  if (Busy()) return;
  zc::TreeView& tree = RemoteSystemDir();
  {
    Operation op(*this);
    if (tree.Nodes().Count() > 0) {
      Attempt([&] {
        zc::Node* hit = tree.HitTest(x, y);
        tree.SetDropHighlight(hit);
        if (hit) hit->SetSelected(true);
      });
    }
    if (Button == 1 && tree.Nodes().Count() > 0) {
      pressOpened_ = tree.SelectedItem();
      Attempt([&] { dmOpenRemoteNode(); });
      Attempt([&] { RemoteSystemDir_Click(); });
    }
  }
  CarryOutHeld();
  // The directory menu opens on the left button, once the folder is listed.
  if (Button == 1 && IsLoaded()) Attempt([&] { PopupMenu(*mnuRemoteDirPopup); });
}

void FrmSiteManager::RemoteSystemDir_NodeClick(zc::Node& node) {
  if (Busy()) {
    RestoreRemoteSelection();
    return;
  }
  // The press that came with this click has listed the node already: one listing is enough.
  const bool listed = std::exchange(pressOpened_, nullptr) == &node;
  RunCommand([&] {
    node.SetSelected(true);
    RemoteSystemDir_Click();
    if (!listed) dmOpenRemoteNode();
  });
}

void FrmSiteManager::RemoteSystemFiles_Click() {
  if (Busy()) return;
  RemoteSystemDir_Click();
}

void FrmSiteManager::RemoteSystemFiles_MouseDown(std::int16_t Button, std::int16_t, float, float) {
  if (Busy()) return;
  RemoteSystemDir_Click();
  if (Button == 2) PopupMenu(*mnuRemoteFilesPopup);
}

void FrmSiteManager::RemoteSystemFiles_ColumnClick(zc::ColumnHeader& column) {
  remoteSortToggle_ = remoteSortToggle_ == 0 ? 1 : 0;
  RemoteSystemFiles->SetSortKey(static_cast<std::int16_t>(column.Index() - 1));
  RemoteSystemFiles->SetSortOrder(remoteSortToggle_ == 1 ? zc::lvwAscending : zc::lvwDescending);
}

}  // namespace zelmar::ftp
