// The robots wizard: the site's folders as a tree, the files of the selected folder, and the
// Disallow list of the folders and HTML pages that robots must not visit, each as a URL path
// below the site folder. A hide-on-close dialog: the caller builds the tree (yrGetLocalDir),
// shows it modally, reads HitOk and FolderList, sets CanUnload and unloads it.
//
// Buttons: Disallow adds the selected folder, or the selected "text/html" page, unless the root
// (without a page), the folder or the page is already listed; Delete removes the selected row of
// the list; Make (enabled while the list holds a row) accepts; Cancel leaves. The rules of
// Disallow and Delete follow the selection however the person makes it (click, keys,
// type-ahead, the resting pointer), and each button reads its rule again when it is pressed.
#pragma once
#include <string>
#include <unordered_map>

#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/RichTextBox.h"
#include "Controls/TreeView.h"
#include "Forms/HideOnClose.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::robot {

class FrmWizRobot : public zforms::HideOnCloseForm {
 public:
  FrmWizRobot();
  ~FrmWizRobot() override;

  // True once the user pressed Make.
  bool HitOk = false;

  zforms::Ctl<zcontrols::Frame> Frame1{this, u"Frame1"};
  zforms::Ctl<zcontrols::TreeViewControl> FolderView{this, u"FolderView"};
  zforms::Ctl<zcontrols::ListView> FileView{this, u"FileView"};
  zforms::Ctl<zcontrols::CommandButton> CmdDisallow{this, u"CmdDisallow"};
  zforms::Ctl<zcontrols::ListView> FolderList{this, u"FolderList"};
  zforms::Ctl<zcontrols::CommandButton> CmdDelete{this, u"CmdDelete"};
  zforms::Ctl<zcontrols::CommandButton> CmdMake{this, u"CmdMake"};
  zforms::Ctl<zcontrols::CommandButton> CmdCancel{this, u"CmdCancel"};
  zforms::Ctl<zcontrols::RichTextBox> TextToSave{this, u"TextToSave"};
  zforms::Ctl<zrfc::ZRRfc> ZRRfc1{this, u"ZRRfc1"};

  // The folder tree (reaching it loads the form) and its images.
  zcontrols::TreeView& Tree() { return FolderView->Tree(); }
  zcontrols::ImageList& FilesImages() { return *images_; }

  // Builds the folder tree from the folder when RootFlag is true, then lists the folder's files.
  void yrGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag);
  // Appends the folder's files to FileView (the list is not cleared).
  void yrGetLocalFiles(const std::u16string& lpLocalFolder);

  // What Disallow adds at the last evaluation of its rule: the selected page (true) or the
  // selected folder (false).
  bool FileMode() const { return fileMode_; }
  // The folder a node stands for, ending with "/": the site folder, then the names down to it.
  std::u16string FolderPathOf(const zcontrols::Node& node) const;

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  void AddLocalFileItem(const std::u16string& name);
  void OpenFolderNode(zcontrols::Node& node);
  void FolderViewMouseDown(std::int16_t button, float x, float y);
  void FolderViewNodeClick(zcontrols::Node& node);
  // Lists the root folder again after the selected folder vanished.
  void ShowRoot();
  // Whether a row of the Disallow list has exactly this path as its tag (constant time: the
  // tags are counted in listed_ as rows come and go).
  bool Listed(const std::u16string& path) const;
  // The rules that enable Disallow (and set FileMode) and Delete.
  void SetDisallowState();
  void SetDeleteState();
  void DisallowClick();
  void DeleteClick();

  zcom::ComPtr<zcontrols::ImageList> images_;
  // The tags of the Disallow list's rows, each with its number of rows.
  std::unordered_map<std::u16string, int> listed_;
  bool fileMode_ = false;
  // Set when a mouse press opened a folder that had gone from the disk: the node-click that
  // follows the press must not open what now stands in its row.
  bool pressRemovedNode_ = false;
  // Counts the folder listings begun: a listing that lets events run and finds that a later one
  // began meanwhile (a press on another folder) leaves the list to it.
  unsigned listings_ = 0;
};

// The wizard's default instance (module state: see Forms/Form.h).
zforms::DefaultInstance<FrmWizRobot>& frmWizRobot();

// The file icon rule: the small icon key of a file row from the file's content type.
std::u16string FileIconKey(const std::u16string& contentType);

}  // namespace zelmar::robot
