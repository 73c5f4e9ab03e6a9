// The site manager's local pane: the site folder's tree, read once when the connection opens, and
// the file list of the selected folder. It only reads the local disk.
#include <utility>

#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "FrmSiteManager.h"
#include "ModFtpManager.h"
#include "Shared/ModFileSystem.h"
#include "SiteRules.h"

namespace zelmar::ftp {

namespace zc = zcontrols;
using zcom::Variant;

std::u16string FrmSiteManager::LocalFolderPath(const std::u16string& folder) { return AddBackslash(folder); }

void FrmSiteManager::dmGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag) {
  zc::Screen::SetMousePointer(zc::kHourglass);
  LocalPWD->SetCaption(lpLocalFolder);
  if (RootFlag) {
    zc::TreeView& tree = LocalSystemDir();
    tree.Nodes().Clear();
    LocalSystemFiles->ListItems().Clear();
    zc::Node& root = tree.Nodes().Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"),
                                      Variant(std::u16string_view(lpLocalFolder)), Variant(u"MyComp"));
    root.SetSorted(true);
    root.SetExpanded(true);
    tree.SetDropHighlight(&root);
    root.SetSelected(true);
    shared::AddSubFolders(tree, root, Variant(u"Closed"), Variant(std::int16_t{2}));
    localListedKey_ = root.Key();
  }
  dmGetLocalFiles(lpLocalFolder);
  if (LocalSystemFiles->ListItems().Count() > 0) LocalSystemFiles->ListItems()(1).EnsureVisible();
}

void FrmSiteManager::dmGetLocalFiles(const std::u16string& lpLocalFolder) {
  zc::Screen::SetMousePointer(zc::kHourglass);
  LocalPWD->SetCaption(lpLocalFolder);
  const std::uint64_t ticket = ++localGeneration_;
  ++localListings_;
  try {
    zforms::DoEvents();
  } catch (...) {
    --localListings_;
    throw;
  }
  --localListings_;
  // A listing started while this one waited has taken the list: this one adds nothing.
  if (ticket != localGeneration_) return;
  const std::u16string folder = LocalFolderPath(lpLocalFolder);
  std::vector<zfiles::FindData> entries;
  if (zfiles::ListFolder(folder, &entries)) {
    // The listing's own attributes (links followed, as a look-up by name would): no second look-up.
    for (const auto& entry : entries)
      if (IsListedLocalFile(entry.attributes)) dmAddLocalFileItem(folder, entry);
  }
  if (LocalSystemFiles->ListItems().Count() > 0) LocalSystemFiles->ListItems()(1).EnsureVisible();
  zc::Screen::SetMousePointer(zc::kDefault);
}

void FrmSiteManager::dmAddLocalFileItem(const std::u16string&, const zfiles::FindData& entry) {
  const std::u16string name = shared::StripNull(entry.name);
  if (name == u"." || name == u"..") return;
  const std::u16string type = ZRRfc1->GetContentType(name);
  const std::u16string ext = type == u"text/plain" ? FileExtensionOf(name) : std::u16string();
  const std::u16string icon = SiteFileIconKey(type, ext);
  zc::ListItem& row = LocalSystemFiles->ListItems().Add(-1, u"", name, Variant(), Variant(std::u16string_view(icon)));
  row.SetSubItems(1, type);
  row.SetSubItems(2, shared::FileSizeText(entry.size));
  row.SetSubItems(3, shared::FileDateText(entry.creationTime));
}

void FrmSiteManager::dmOpenLocalNode() {
  zc::TreeView& tree = LocalSystemDir();
  zc::Node* node = tree.SelectedItem();
  if (!node) return;
  auto& list = *LocalSystemFiles;
  if (node->Index() > 1 && !FolderExists(node->FullPath())) {
    tree.Nodes().Remove(*node);
    zc::Node& root = tree.Nodes().Item(1);
    root.SetSelected(true);
    localListedKey_ = root.Key();
    list.ListItems().Clear();
    dmGetLocalFiles(root.FullPath());
    LocalSystemFiles_Click();
    return;
  }
  localListedKey_ = node->Key();
  list.ListItems().Clear();
  dmGetLocalFiles(node->FullPath());
  LocalSystemFiles_Click();
}

// A click that cannot be served puts the selection back on the folder whose files are listed.
void FrmSiteManager::RestoreLocalSelection() {
  zc::TreeView& tree = LocalSystemDir();
  if (zc::Node* listed = tree.Nodes().Find(localListedKey_)) tree.SetSelectedItem(listed);
}

// Clicks in the tree are served while nothing else runs, or while only a local listing waits
// (the later listing then overtakes it). Errors on this path are passed over.
bool FrmSiteManager::ServeLocalClick(const std::function<void()>& select) {
  if (busy_ > localListings_ || !IsLoaded()) return false;
  try {
    select();
    Operation op(*this);
    dmOpenLocalNode();
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const std::exception&) {
  }
  CarryOutHeld();
  return true;
}

void FrmSiteManager::LocalSystemDir_MouseDown(std::int16_t, std::int16_t, float x, float y) {
  localPressOpened_ = nullptr;
  zc::TreeView& tree = LocalSystemDir();
  if (tree.Nodes().Count() == 0) return;
  zc::Node* hit = nullptr;
  const bool served = ServeLocalClick([&] {
    hit = tree.HitTest(x, y);
    tree.SetDropHighlight(hit);
    if (hit) hit->SetSelected(true);
  });
  // Unless a later click overtook its listing.
  if (served && hit && tree.SelectedItem() == hit && localListedKey_ == hit->Key()) localPressOpened_ = hit;
}

void FrmSiteManager::LocalSystemDir_NodeClick(zc::Node& node) {
  // The press that came with this click has listed the folder already.
  if (std::exchange(localPressOpened_, nullptr) == &node) return;
  if (!ServeLocalClick([&] { node.SetSelected(true); })) RestoreLocalSelection();
}

void FrmSiteManager::LocalSystemFiles_Click() {
  auto& items = LocalSystemFiles->ListItems();
  bool selected = false;
  for (int i = 1; i <= items.Count() && !selected; ++i) selected = items(i).Selected();
  const bool on = Connected() && selected;
  ToRemote->SetEnabled(on);
  FtpToolbar->Buttons()(kButtonUpload).SetEnabled(on);
  (*mnuFileItem)[kFileUpload].SetEnabled(on);
}

void FrmSiteManager::LocalSystemFiles_ColumnClick(zc::ColumnHeader& column) {
  localSortToggle_ = localSortToggle_ == 0 ? 1 : 0;
  LocalSystemFiles->SetSortKey(static_cast<std::int16_t>(column.Index() - 1));
  LocalSystemFiles->SetSortOrder(localSortToggle_ == 1 ? zc::lvwAscending : zc::lvwDescending);
}

// Nothing can be dropped on the list: the pointer says so while something is dragged over it, and
// is the default one again once the drag leaves the list or ends there, refused.
void FrmSiteManager::LocalSystemFiles_DragOver(zc::Control*, float, float, std::int16_t State) {
  zc::Screen::SetMousePointer(State == zc::vbLeave ? zc::kDefault : zc::kNoDrop);
}

}  // namespace zelmar::ftp
