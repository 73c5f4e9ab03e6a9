/*
 * Builds a list of the site's folders and HTML pages, each shown as a path from the site's base
 * beginning with "/". The person confirms it with Make, which sets HitOk, or leaves with Cancel.
 * The folder tree on the left fills the file list on the right with the selected folder's files.
 * Every selection event, and every press of Disallow or Delete, recomputes which buttons are
 * enabled. listed_ keeps the full paths already in the list, so a path cannot be offered twice.
 * Form_Load resets HitOk, the mode and listed_ before each showing.
 */
#include "FrmWizRobot.h"

#include <vector>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Files/FileSystem.h"
#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "ModVeskRobot.h"
#include "VeskRobot.h"
#include "RobotFile.h"
#include "RobotPaths.h"
#include "Shared/ModCommonCtrls.h"
#include "Shared/ModFileSystem.h"

namespace zelmar::robot {

namespace zc = zcontrols;
namespace fs = zfiles;

// One form instance for all callers, made on the first call by the function-local static.
zforms::DefaultInstance<FrmWizRobot>& frmWizRobot() {
  static zforms::DefaultInstance<FrmWizRobot> instance;
  return instance;
}

// Picks the image key for a content type: "text/html" gives HtmlFile, "image/png" gives Pictures
// by the "image/" search, "text/x-foo" gives TextFile, and "application/pdf" gives OtherFile.
std::u16string FileIconKey(const std::u16string& type) {
  for (const char16_t* html : {u"text/html", u"text/css", u"text/asp", u"text/javascript", u"text/vbscript",
                               u"text/xsl", u"application/x-cdf", u"application/x-perl", u"text/tcl"})
    if (type == html) return u"HtmlFile";
  if (type == u"text/plain") return u"TextFile";
  if (type == u"image/gif" || type == u"image/jpeg") return u"Pictures";
  if (type.find(u"image/") != std::u16string::npos) return u"Pictures";
  if (type.find(u"text/") != std::u16string::npos) return u"TextFile";
  return u"OtherFile";
}

FrmWizRobot::FrmWizRobot() : HideOnCloseForm(u"frmWizRobot") {
  for (zc::Control* c : std::initializer_list<zc::Control*>{
           &FolderView.Design(), &FileView.Design(), &CmdDisallow.Design(), &FolderList.Design(), &CmdDelete.Design()})
    Frame1.Design().Hold(*c);

  // These keys are the ones FileIconKey returns and the tree nodes use ("MyComp", "Closed"), so
  // each must be added here.
  images_ = zc::ImageList::Create();
  for (const char16_t* key :
       {u"Closed", u"Open", u"NetHood", u"HtmlFile", u"Download", u"MyComp", u"TextFile", u"OtherFile", u"Pictures"})
    images_->Add(key);
  zc::TreeView& tree = FolderView.Design().Tree();
  tree.SetImageList(images_.Get());
  tree.SetPathSeparator(u"/");
  tree.OnNodeClick([this](zc::Node& node) { FolderViewNodeClick(node); });
  tree.OnMouseDown([this](std::int16_t button, std::int16_t, float x, float y) { FolderViewMouseDown(button, x, y); });
  // A press sets or clears pressRemovedNode_, and the node click that follows reads it; a plain
  // click clears it so that a later node click is not swallowed.
  tree.OnClick([this] { pressRemovedNode_ = false; });

  zc::ListView& files = FileView.Design();
  files.SetView(zc::lvwReport);
  files.ColumnHeaders().Add(-1, u"", u"Filename");
  // Every way of changing the file selection recomputes Disallow, so the button always matches
  // what is selected.
  files.Click = [this] { SetDisallowState(); };
  files.ItemClick = [this](zc::ListItem& item) {
    item.SetSelected(true);
    SetDisallowState();
  };
  files.MouseDown = [this](std::int16_t, std::int16_t, float, float) { SetDisallowState(); };
  // However the person selects a file (a key, type-ahead, the resting pointer), Disallow follows.
  files.SelectionChanged = [this] { SetDisallowState(); };

  zc::ListView& list = FolderList.Design();
  list.SetView(zc::lvwReport);
  list.ColumnHeaders().Add(-1, u"", u"Folder name");
  list.Click = [this] { SetDeleteState(); };
  list.ItemClick = [this](zc::ListItem&) { SetDeleteState(); };
  list.MouseDown = [this](std::int16_t, std::int16_t, float, float) { SetDeleteState(); };
  list.SelectionChanged = [this] { SetDeleteState(); };

  // The buttons start disabled: Disallow and Delete until a selection allows them, Make until the
  // list has a row.
  CmdDisallow.Design().SetEnabled(false);
  CmdDelete.Design().SetEnabled(false);
  CmdMake.Design().SetEnabled(false);
  CmdDisallow.Design().Click = [this] { DisallowClick(); };
  CmdDelete.Design().Click = [this] { DeleteClick(); };
  // The form is only hidden, so its caller can still read HitOk and the list afterwards.
  CmdMake.Design().Click = [this] {
    HitOk = true;
    Hide();
  };
  CmdCancel.Design().Click = [this] { Hide(); };
  TextToSave.Design().SetVisible(false);

  // Positions in twips; the tree, the two lists and the Disallow and Delete buttons relative to
  // the frame.
  auto& layout = Layout();
  layout.look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, true, false, false, true};
  layout.SetClientSize(7695, 6060);
  layout.Place(Frame1.Design(), 120, 0, 7455, 5535);
  layout.Place(FolderView.Design(), 120, 240, 3495, 2415);
  layout.Place(FileView.Design(), 3720, 240, 3615, 2415);
  layout.Place(CmdDisallow.Design(), 120, 2760, 7215, 300);
  layout.Place(FolderList.Design(), 120, 3120, 7215, 1935);
  layout.Place(CmdDelete.Design(), 120, 5160, 7215, 300);
  layout.Place(CmdMake.Design(), 5280, 5640, 1095, 300);
  layout.Place(CmdCancel.Design(), 6480, 5640, 1095, 300);
}

FrmWizRobot::~FrmWizRobot() {
  // Someone may still hold the tree: its events must not reach this form any more.
  zc::TreeView& tree = FolderView.Design().Tree();
  tree.OnNodeClick({});
  tree.OnMouseDown({});
  tree.OnClick({});
}

void FrmWizRobot::Form_Load() {
  SetTextLanguage(Strings().Language() == zrFrench ? zforms::Language::kFrench : zforms::Language::kEnglish);
  zcom::IUnknown* target = FontTarget();
  zcom::BStr font(Library().gFontName);
  zcom::HRESULT hr = Services().ApplyFont(&target, font.Get());
  // A failed font call throws, so the form's state below is not reset.
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "ApplyFont failed");
  for (zc::ListView* list : {&*FileView, &*FolderList}) {
    zelmar::shared::SetListViewExStyle(list, zelmar::shared::LVS_EX_ONECLICKACTIVATE);
    zelmar::shared::SetListViewExStyle(list, zelmar::shared::LVS_EX_TRACKSELECT);
  }
  CanUnload = false;
  HitOk = false;
  fileMode_ = false;
  listed_.clear();
  SetCaption(std::u16string(kWizardTitle));
  CmdDisallow->SetCaption(Text(RobotText::ID_ROBOT_BTN_DISALLOW));
  CmdDelete->SetCaption(Text(RobotText::ID_ROBOT_BTN_DELETE));
  CmdMake->SetCaption(Text(RobotText::ID_ROBOT_BTN_MAKE));
  CmdCancel->SetCaption(Text(RobotText::ID_ROBOT_BTN_CANCEL));
}

void FrmWizRobot::Form_Activate() { zc::Screen::SetMousePointer(zc::kDefault); }

// ---- the folder tree and the file list

void FrmWizRobot::yrGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag) {
  // With RootFlag, the root node is added with the full folder path as its text, which is what
  // FolderPathOf builds every path from. It is sorted, expanded, selected and given its
  // subfolders, and then its files are listed.
  zc::Screen::SetMousePointer(zc::kHourglass);
  if (RootFlag) {
    zc::TreeView& tree = Tree();
    zc::Node& root = tree.Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"Root"),
                                      zcom::Variant(std::u16string_view(lpLocalFolder)), zcom::Variant(u"MyComp"));
    root.SetSorted(true);
    root.SetExpanded(true);
    tree.SetDropHighlight(&root);
    tree.SetSelectedItem(&root);
    zelmar::shared::AddSubFolders(tree, root, zcom::Variant(u"Closed"), zcom::Variant(static_cast<std::int32_t>(2)));
  }
  yrGetLocalFiles(lpLocalFolder);
}

void FrmWizRobot::yrGetLocalFiles(const std::u16string& lpLocalFolder) {
  zc::Screen::SetMousePointer(zc::kHourglass);
  // A generation count: DoEvents may run another press that starts a newer listing, and only the
  // newest one fills the list.
  const unsigned listing = ++listings_;
  zforms::DoEvents();
  // A press on another folder while events ran has listed that folder, which the tree now
  // selects: its rows stand, and this folder's would be added after them.
  if (listing != listings_) return;
  const std::u16string folder = AddBackslash(lpLocalFolder);
  std::vector<fs::FindData> entries;
  if (fs::ListFolder(folder, &entries)) {
    for (const auto& e : entries) {
      std::u16string name = zelmar::shared::StripNull(e.name);
      // A fresh look at the entry: regular files (and entries that cannot be examined) are listed.
      if (fs::GetFileAttributes(folder + name) & (fs::kAttrArchive | fs::kAttrNormal | fs::kAttrSystem))
        AddLocalFileItem(name);
    }
  }
  zc::Screen::SetMousePointer(zc::kDefault);
}

void FrmWizRobot::AddLocalFileItem(const std::u16string& name) {
  // Dot entries are skipped, and the icon comes from the content type of the file name.
  if (name == u"." || name == u"..") return;
  std::u16string icon = FileIconKey(ZRRfc1->GetContentType(name));
  FileView->ListItems().Add(-1, u"", name, zcom::Variant(), zcom::Variant(std::u16string_view(icon)));
}

// Walks from the node up to the root. The root's text goes through AddBackslash, and then each
// lower node's text is added with a "/" after it, so for root, docs, img the path is the root's
// path, then "docs/img/".
std::u16string FrmWizRobot::FolderPathOf(const zc::Node& node) const {
  std::vector<const zc::Node*> chain;
  for (const zc::Node* n = &node; n; n = n->Parent()) chain.push_back(n);
  std::u16string path = AddBackslash(chain.back()->Text());
  for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) path += (*it)->Text() + u"/";
  return path;
}

void FrmWizRobot::ShowRoot() {
  zc::TreeView& tree = Tree();
  // The tree's items count from 1, and item 1 is the root. With no nodes, the selection is cleared
  // and the file list stays empty.
  zc::Node* root = tree.Nodes().Count() > 0 ? &tree.Nodes().Item(1) : nullptr;
  tree.SetSelectedItem(root);
  FileView->ListItems().Clear();
  if (root) yrGetLocalFiles(root->Text());
}

void FrmWizRobot::OpenFolderNode(zc::Node& node) {
  zc::TreeView& tree = Tree();
  tree.SetSelectedItem(&node);
  // The root's text is already a full path and is listed as it is. Only lower folders are checked
  // on the disk.
  if (node.Index() == 1) {
    FileView->ListItems().Clear();
    yrGetLocalFiles(node.Text());
  } else {
    std::u16string path = FolderPathOf(node);
    if (!FolderExists(path)) {
      // The folder went from the disk after the tree was read.
      tree.Nodes().Remove(node);
      ShowRoot();
      // The node click that ends this same press must not reopen a node that has just been
      // removed.
      pressRemovedNode_ = true;
    } else {
      FileView->ListItems().Clear();
      yrGetLocalFiles(path);
    }
  }
  SetDisallowState();
}

void FrmWizRobot::FolderViewMouseDown(std::int16_t, float x, float y) {
  zc::TreeView& tree = Tree();
  pressRemovedNode_ = false;
  zc::Node* node = tree.HitTest(x, y);
  tree.SetDropHighlight(node);
  // A press on a node opens it. A press on empty space keeps the folder and only updates Disallow.
  if (node)
    OpenFolderNode(*node);
  else
    SetDisallowState();
}

void FrmWizRobot::FolderViewNodeClick(zc::Node& node) {
  if (pressRemovedNode_) {
    // The press took its folder out of the tree and showed the root: keep it so.
    pressRemovedNode_ = false;
    ShowRoot();
    SetDisallowState();
    return;
  }
  OpenFolderNode(node);
}

// ---- the Disallow list

bool FrmWizRobot::Listed(const std::u16string& path) const { return listed_.count(path) != 0; }

// Disallow is disabled with no folder, or with the root and no file, so the site folder itself is
// never listed. It is also disabled when the folder is already listed, and that covers its files
// too. A selected HTML file is allowed unless folder+name is listed, and it sets file mode. Any
// other selected file disables it, and a folder with no file selected is allowed. For example,
// with docs/ listed, selecting docs/a.html leaves the button disabled.
void FrmWizRobot::SetDisallowState() {
  zc::Node* folder = Tree().SelectedItem();
  zc::ListItem* row = FileView->SelectedItem();
  const bool fileSelected = row && row->Selected();
  bool enabled = false;
  bool fileMode = false;
  if (!folder || (folder->Index() == 1 && !fileSelected)) {
    enabled = false;
  } else if (std::u16string path = FolderPathOf(*folder); Listed(path)) {
    enabled = false;
  } else if (fileSelected && ZRRfc1->GetContentType(row->Text()) == u"text/html") {
    enabled = !Listed(path + row->Text());
    fileMode = true;
  } else {
    enabled = !fileSelected;
  }
  CmdDisallow->SetEnabled(enabled);
  // DisallowClick reads this to decide whether to add the file or the folder.
  fileMode_ = fileMode;
}

void FrmWizRobot::SetDeleteState() {
  zc::ListItem* row = FolderList->SelectedItem();
  // Delete needs a row that is really selected, not only focused.
  CmdDelete->SetEnabled(FolderList->ListItems().Count() > 0 && row && row->Selected());
}

void FrmWizRobot::DisallowClick() {
  // The rule is read again from what is selected now: a press that comes after the selection
  // moved adds nothing the rule refuses (the site folder, a listed path, a page that is not HTML).
  SetDisallowState();
  zc::Node* folder = Tree().SelectedItem();
  if (!folder || !CmdDisallow->Enabled()) return;
  const std::u16string base = AddBackslash(Library().gBasePath);
  std::u16string path = FolderPathOf(*folder);
  zcom::Variant icon(u"Closed");
  if (fileMode_) {
    zc::ListItem* row = FileView->SelectedItem();
    if (!row || !row->Selected()) return;
    path += row->Text();
    icon = row->SmallIcon();
  }
  // The visible text is relative to the base path, while the tag keeps the full path so that
  // DeleteClick can find its count.
  zc::ListItem& added = FolderList->ListItems().Add(-1, u"", u"/" + RelativeUrlPath(base, path), zcom::Variant(), icon);
  added.SetTag(path);
  ++listed_[path];
  CmdMake->SetEnabled(FolderList->ListItems().Count() > 0);
  SetDisallowState();
}

void FrmWizRobot::DeleteClick() {
  zc::ListItem* row = FolderList->SelectedItem();
  if (row && row->Selected()) {
    // The count drops, and the entry is erased at zero so that Listed turns false and the path can
    // be added again.
    if (auto it = listed_.find(row->Tag()); it != listed_.end() && --it->second == 0) listed_.erase(it);
    FolderList->ListItems().Remove(row->Index());
  }
  CmdMake->SetEnabled(FolderList->ListItems().Count() > 0);
  SetDeleteState();
  // Removing a row may make the current tree or file selection listable again.
  SetDisallowState();
}

}  // namespace zelmar::robot
