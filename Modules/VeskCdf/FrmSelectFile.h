// The site file picker: the site's folders as a tree and, for the selected folder, its files of
// one kind (HTML pages, pictures or icons). Accepting a file sets Fichier to its address on the
// web server: the web root, the folder's path below the site folder, "/" and the file name.
// A hide-on-close dialog: the caller fills it with pmGetLocalDir, shows it modally, reads HitOk
// and Fichier, sets CanUnload and unloads it.
#pragma once
#include <cstdint>
#include <string>

#include "Com/Unknown.h"
#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/HideOnClose.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::channel {

// The kinds of files the picker lists.
inline constexpr std::int16_t kPickPages = 0;
inline constexpr std::int16_t kPickPictures = 1;
inline constexpr std::int16_t kPickIcons = 2;

class FrmSelectFile : public zforms::HideOnCloseForm {
 public:
  FrmSelectFile();
  ~FrmSelectFile() override;

  bool HitOk = false;
  std::u16string Fichier;

  zforms::Ctl<zcontrols::Frame> Frame1{this, u"Frame1"};
  zforms::Ctl<zcontrols::ListView> FileList{this, u"FileList"};
  zforms::Ctl<zcontrols::CommandButton> cmdOk{this, u"cmdOk"};
  zforms::Ctl<zcontrols::CommandButton> cmdCancel{this, u"cmdCancel"};
  zforms::Ctl<zrfc::ZRRfc> ZRRfc1{this, u"ZRRfc1"};

  // The folder tree (loads the form); hosts find it as the form's named object "FolderList".
  zcontrols::TreeView& FolderList();
  zcontrols::ImageList& FilesImages();

  // Remembers the kind, builds the folder tree rooted at the folder when RootFlag is True (once
  // per loaded picker), and lists the folder's files of the kind.
  void pmGetLocalDir(const std::u16string& lpLocalFolder, bool RootFlag, std::int16_t ExtFlag);
  // Appends the folder's files of the current kind to the file list.
  void pmGetLocalFiles(const std::u16string& lpLocalFolder);

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  bool PassesKind(const std::u16string& name);
  void AddLocalFileItem(const std::u16string& name);
  void ShowFirstRow();
  void ListNode(zcontrols::Node& node);
  void FolderList_NodeClick(zcontrols::Node& node);
  void FolderList_MouseDown(std::int16_t button, float x, float y);
  void FileList_ItemClick(zcontrols::ListItem& item);
  void cmdOk_Click();

  zcom::ComPtr<zcontrols::TreeView> tree_;
  zcom::ComPtr<zcontrols::ImageList> images_;
  std::int16_t FileKind = 0;
  bool LeftClickPending = false;
  int listing_ = 0;  // the listing running now; an older one stops after its message pause
};

zforms::DefaultInstance<FrmSelectFile>& frmSelectFile();

// The picture buttons of the channel and item dialogs: the picker on the site folder with that
// kind; when the user accepts a file, the target takes its address, otherwise it stays as it was.
// The channel dialog shows the busy pointer first (`hourglass`); the item dialog leaves that to
// the picker.
void PickSiteFile(std::int16_t kind, zcontrols::TextBox& target, bool hourglass);

}  // namespace zelmar::channel
