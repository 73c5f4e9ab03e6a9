/*
 * Picks a site file for a text box and turns it into a URL. PickSiteFile loads the picker and has
 * pmGetLocalDir add a root node for the base folder with its subfolders and list that folder's
 * files, filtered by kind. It then shows the picker modally and copies Fichier into the target on
 * OK. Clicking a folder node relists the files, or drops a node whose folder no longer exists. A
 * listing counter discards listings that are overtaken while events are pumped. OK joins the
 * selected node's path and row into a URL under the site root.
 */
#include "FrmSelectFile.h"

#include "ChannelWriter.h"
#include "Files/FileSystem.h"
#include "Forms/Driver.h"
#include "Forms/WaitCursor.h"
#include "ModCdf.h"
#include "Shared/ModCommonCtrls.h"
#include "Shared/ModFileSystem.h"

namespace zelmar::channel {

namespace zc = zcontrols;
using zcom::Variant;

namespace {
// Archive, normal or system: what a listed entry must carry.
constexpr std::uint32_t kListedAttributes = zfiles::kAttrArchive | zfiles::kAttrNormal | zfiles::kAttrSystem;
}  // namespace

zforms::DefaultInstance<FrmSelectFile>& frmSelectFile() {
  static zforms::DefaultInstance<FrmSelectFile> f;
  return f;
}

FrmSelectFile::FrmSelectFile() : HideOnCloseForm(u"frmSelectFile") {
  // The keys double as icon names: "MyComp" for the root, "Closed" for folders, "HtmlFile" or
  // "Pictures" for file rows.
  images_ = zc::ImageList::Create();
  for (const char16_t* key :
       {u"Closed", u"Open", u"NetHood", u"HtmlFile", u"Download", u"MyComp", u"TextFile", u"OtherFile", u"Pictures"})
    images_->Add(key, key);
  // With "/" as the path separator, FullPath joins node texts with "/". The root's text is the
  // base folder, so every FullPath starts with it, which cmdOk_Click relies on.
  tree_ = zc::TreeView::Create();
  tree_->SetImageList(images_.Get());
  tree_->SetPathSeparator(u"/");
  // The name registered here is the one the layout's Show call refers to.
  AddNamedObject(u"FolderList", tree_.Get());
  tree_->OnNodeClick([this](zc::Node& n) { FolderList_NodeClick(n); });
  tree_->OnMouseDown(
      [this](std::int16_t button, std::int16_t, float x, float y) { FolderList_MouseDown(button, x, y); });

  Frame1.Design().Hold(FileList.Design());
  auto& files = FileList.Design();
  files.SetView(zc::lvwSmallIcon);
  files.ColumnHeaders().Add(-1, u"", u"", 2 * 1440);
  // True only for the plain left button with no shift keys. FileList_ItemClick uses it up, so only
  // such a click picks a file at once.
  files.MouseDown = [this](std::int16_t button, std::int16_t shift, float, float) {
    LeftClickPending = button == 1 && shift == 0;
  };
  files.ItemClick = [this](zc::ListItem& item) { FileList_ItemClick(item); };
  // OK follows the selection however it is made (keys, type-ahead, the resting pointer).
  files.SelectionChanged = [this] {
    zc::ListItem* row = FileList->SelectedItem();
    // OK needs both a current row and that row being selected.
    cmdOk->SetEnabled(row && row->Selected());
  };
  cmdOk.Design().SetEnabled(false);
  cmdOk.Design().SetDefault(true);  // Enter picks the selected file
  cmdOk.Design().Click = [this] { cmdOk_Click(); };
  cmdCancel.Design().Click = [this] { Hide(); };

  // The frame holds the folder tree above the file list, both of its width; below the frame the
  // OK and Cancel buttons stand side by side, OK to the left.
  using zforms::Show;
  Layout().look = zforms::WindowLook{zforms::BorderStyle::Sizable, true, false, false, true};
  Layout().SetClientSize(3600, 5040);
  Layout().Arrange(zforms::TopToBottom({
      zforms::On(Frame1.Design(), zforms::TopToBottom({Show(*tree_, 1, u"FolderList"), Show(FileList.Design(), 1)}), 1),
      zforms::LeftToRight({zforms::Space(), Show(cmdOk.Design()), Show(cmdCancel.Design())}),
  }));
}

FrmSelectFile::~FrmSelectFile() = default;

zc::TreeView& FrmSelectFile::FolderList() {
  EnsureLoaded();
  return *tree_;
}

zc::ImageList& FrmSelectFile::FilesImages() {
  EnsureLoaded();
  return *images_;
}

void FrmSelectFile::Form_Load() {
  ApplyLibraryFont(*this);
  zelmar::shared::SetListViewExStyle(&FileList.Design(), zelmar::shared::LVS_EX_ONECLICKACTIVATE);
  zelmar::shared::SetListViewExStyle(&FileList.Design(), zelmar::shared::LVS_EX_TRACKSELECT);
  HitOk = false;
  CanUnload = false;
  cmdOk->SetCaption(Text(ChannelText::ID_CDF_BTN_OK));
  cmdCancel->SetCaption(Text(ChannelText::ID_CDF_BTN_CANCEL));
  SetCaption(Text(ChannelText::ID_CDF_SELECT_FILE));
}

void FrmSelectFile::Form_Activate() { DefaultPointer(); }

void FrmSelectFile::pmGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag, std::int16_t ExtFlag) {
  EnsureLoaded();
  // Declared before the listing so the busy pointer lasts through the whole listing.
  zforms::BusyPointer busy;
  // Set before listing, because PassesKind reads FileKind for every entry.
  FileKind = ExtFlag;
  if (RootFlag) {
    // The root has the key "Root", the base folder as its text and the "MyComp" icon.
    // FolderList_NodeClick looks it up by that key.
    zc::Node& root = tree_->Nodes().Add(Variant::Missing(), Variant::Missing(), Variant(u"Root"),
                                        Variant(std::u16string_view(lpLocalFolder)), Variant(u"MyComp"));
    root.SetExpanded(true);
    tree_->SetDropHighlight(&root);
    root.SetSelected(true);
    zelmar::shared::AddSubFolders(*tree_, root, Variant(u"Closed"), Variant(std::int32_t{2}));
  }
  pmGetLocalFiles(lpLocalFolder);
  ShowFirstRow();
}

void FrmSelectFile::pmGetLocalFiles(const std::u16string& lpLocalFolder) {
  // Each call takes the next number. If a click during DoEvents starts a newer listing, this one
  // sees the changed counter and returns. For example, call A takes 5, a click lists with 6, and A
  // stops because 6 is not 5.
  int mine = ++listing_;
  zforms::BusyPointer busy;
  zforms::DoEvents();
  if (mine != listing_) return;  // a click during the pause listed another folder
  std::u16string folder = AddBackslash(lpLocalFolder);
  std::vector<zfiles::FindData> entries;
  if (zfiles::ListFolder(folder, &entries)) {
    for (const auto& e : entries) {
      // The search read each entry's attributes from the file system already.
      if (e.attributes == zfiles::kAttrInvalid || !(e.attributes & kListedAttributes)) continue;
      AddLocalFileItem(e.name);
    }
  }
  ShowFirstRow();
}

// Pages and pictures are judged by the content type ZRRfc1 reports for the name, icons by the
// ".ico" extension. Any other kind matches nothing, which leaves the list empty.
bool FrmSelectFile::PassesKind(const std::u16string& name) {
  switch (FileKind) {
    case kPickPages: return ZRRfc1->GetContentType(name) == u"text/html";
    case kPickPictures: {
      std::u16string type = ZRRfc1->GetContentType(name);
      return type == u"image/gif" || type == u"image/jpeg";
    }
    case kPickIcons: return FileExtension(name) == u".ico";
    default: return false;
  }
}

void FrmSelectFile::AddLocalFileItem(const std::u16string& findName) {
  std::u16string name = zelmar::shared::StripNull(findName);
  // Drops the "." and ".." entries a folder search returns.
  if (name == u"." || name == u"..") return;
  if (!PassesKind(name)) return;
  const char16_t* icon = FileKind == kPickPages ? u"HtmlFile" : u"Pictures";
  FileList->ListItems().Add(-1, u"", name, Variant(), Variant(icon));
}

void FrmSelectFile::ShowFirstRow() {
  FileList->Refresh();
  // ListItems is 1-based, so (1) is the first row.
  if (FileList->ListItems().Count() > 0) FileList->ListItems()(1).EnsureVisible();
}

void FrmSelectFile::ListNode(zc::Node& node) {
  FileList->ListItems().Clear();
  // Clearing first keeps rows of the old folder from mixing into the new listing.
  cmdOk->SetEnabled(false);  // OK acts only on a row picked in the new list
  pmGetLocalFiles(node.FullPath());
}

void FrmSelectFile::FolderList_NodeClick(zc::Node& node) {
  node.SetSelected(true);
  zc::Node* listed = &node;
  // The root is never checked. For a vanished folder, the root is found before the node is removed
  // and then listed in its place. Without a root, the list is left as it was.
  if (node.Key() != u"Root" && !FolderExists(node.FullPath())) {
    zc::Node* root = tree_->Nodes().Find(u"Root");
    tree_->Nodes().Remove(node);
    if (!root) return;
    root->SetSelected(true);
    listed = root;
  }
  ListNode(*listed);
}

void FrmSelectFile::FolderList_MouseDown(std::int16_t button, float x, float y) {
  zc::Node* node = tree_->HitTest(x, y);
  tree_->SetDropHighlight(node);
  if (!node) return;
  node->SetSelected(true);
  // A left click leaves the listing to the NodeClick handler; any other button lists the folder
  // from here.
  if (button != 1) FolderList_NodeClick(*node);
}

void FrmSelectFile::FileList_ItemClick(zc::ListItem& item) {
  cmdOk->SetEnabled(item.Selected());
  // Keyboard and tracked selections only update OK. The pending left click is used once, and it
  // picks the file only if it left the row selected.
  if (!LeftClickPending) return;
  LeftClickPending = false;
  if (item.Selected()) cmdOk_Click();
}

void FrmSelectFile::cmdOk_Click() {
  zc::ListItem* row = FileList->SelectedItem();
  zc::Node* folder = tree_->SelectedItem();
  if (!row || !row->Selected() || !folder) return;
  HitOk = true;
  // The same address as the channel's base gets for a file there: one "/" after the root.
  const LibraryState& state = Library();
  std::u16string path = folder->FullPath();
  // LocalPathToUrl is tried first. For example, when it yields nothing for folder "C:\Site/img"
  // with base "C:\Site", the part after the base's 7 characters ("/img") is encoded and joined:
  // root + "/img" + "/" + the encoded file name. A file in the root folder gives root + "/" +
  // name.
  if (auto url = LocalPathToUrl(path + u"/" + row->Text(), state.gBaseFolder, state.gHttpRoot)) {
    Fichier = *url;
  } else {
    std::size_t baseLength = state.gBaseFolder.size();
    std::u16string folderPart = path.size() > baseLength ? path.substr(baseLength) : u"";
    Fichier = state.gHttpRoot + UrlPathText(folderPart) + u"/" + UrlPathText(row->Text());
  }
  Hide();
}

void PickSiteFile(std::int16_t kind, zc::TextBox& target, bool hourglass) {
  if (hourglass) Hourglass();
  auto& picker = frmSelectFile();
  // The guard is tied to this call's scope, so the picker is handled through it whichever way the
  // function leaves.
  zforms::UnloadAtExit<FrmSelectFile> unload(picker);
  picker->pmGetLocalDir(Library().gBaseFolder, true, kind);
  picker->Show(zforms::vbModal);
  // The target changes only on OK; Cancel or closing the picker leaves its text as it was.
  if (picker->HitOk) target.SetText(picker->Fichier);
}

}  // namespace zelmar::channel
