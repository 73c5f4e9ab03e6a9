// The converter's three windows: the please-wait window that drives the scan, the message
// window, and the conversion window. Each has one default instance (Forms/Form.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Com/Unknown.h"
#include "Controls/ImageList.h"
#include "Controls/Intrinsic.h"
#include "Controls/ListView.h"
#include "Controls/ProgressBar.h"
#include "Controls/TreeView.h"
#include "FileRewrite.h"
#include "FolderScan.h"
#include "Forms/Form.h"
#include "Rfc/ZRRfc.h"

namespace zelmar::converter {

// The library's list-header procedure: flips the header between push buttons and flat.
void ToggleHeaderButtons(zcontrols::ListView& list);

// Please-wait window: its first activation scans the folder into the hidden conversion window.
class FrmMessage : public zforms::Form {
 public:
  FrmMessage();
  zforms::Ctl<zcontrols::Label> Label1{this, u"Label1"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(std::int16_t& Cancel) override;

 private:
  bool firstActivation_ = false;
};

// Message window with an OK button; the caller sets Label1 before showing it.
class FrmMessage2 : public zforms::Form {
 public:
  FrmMessage2();
  zforms::Ctl<zcontrols::Label> Label1{this, u"Label1"};
  zforms::Ctl<zcontrols::CommandButton> cmdOk{this, u"cmdOk"};

 protected:
  void Form_Load() override;
  void Form_Activate() override;
};

// What one run of ConvertFiles did.
struct ConvertCounts {
  int converted = 0;
  int unchanged = 0;  // left as they were: already at the target, no line end to change, not text
  int failed = 0;
};

class FrmConvert : public zforms::Form {
 public:
  FrmConvert();

  zforms::Ctl<zcontrols::Frame> Frame1{this, u"Frame1"};
  zforms::Ctl<zcontrols::Label> Label1{this, u"Label1"};
  zforms::Ctl<zcontrols::TextBox> CPlatform{this, u"CPlatform"};
  zforms::Ctl<zcontrols::ListView> lvFiles{this, u"lvFiles"};
  zforms::Ctl<zcontrols::ProgressBar> pgFiles{this, u"pgFiles"};
  zforms::Ctl<zcontrols::ProgressBar> pgText{this, u"pgText"};
  zforms::Ctl<zcontrols::CommandButton> cmdConvert{this, u"cmdConvert"};
  zforms::Ctl<zcontrols::CommandButton> cmdClose{this, u"cmdClose"};
  zforms::Ctl<zrfc::ZRRfc> ZRRfc1{this, u"ZRRfc1"};

  // The hidden folder tree the scan walks (loads the window).
  zcontrols::TreeView& lvFolders();
  zcontrols::ImageList& ImageList1();

  void pmGetLocalDir(const std::u16string& lpLocalFolder);
  ConvertCounts ConvertFiles();
  const ConvertCounts& LastCounts() const { return counts_; }
  // What the scan left out, summed over the folders listed so far.
  ScanCounts& Scanned() { return scanned_; }
  FileConverter& Files() { return files_; }
  // What the scan learnt of each listed file, in the order of the list's rows.
  std::vector<KnownFile>& Known() { return known_; }

 protected:
  void Form_Load() override;
  void Form_Activate() override;
  void Form_Unload(std::int16_t& Cancel) override;

 private:
  void ConvertClick();
  zcom::ComPtr<zcontrols::TreeView> folders_;
  zcom::ComPtr<zcontrols::ImageList> images_;
  std::int32_t headerFont_ = 0;
  ConvertCounts counts_;
  ScanCounts scanned_;
  FileConverter files_;
  std::vector<KnownFile> known_;
};

// Appends to the conversion window's list a row for each text file of that one folder whose
// line ends differ from the target.
void ListFilesToConvert(const std::u16string& folder);

// The end-of-conversion message, with the number of files that could not be converted, of folders
// that could not be read and of files converted without protection against other programs.
std::u16string EndMessage(int failed, int unreadFolders = 0, int unprotected = 0);
// The message when nothing needs converting, with the number of files that could not be read and
// of folders that could not be read.
std::u16string NothingToConvertMessage(int failed, int unreadFolders = 0);
// The system's type name of a file for the second column, in the window's language: the shared
// MIME database's name of its content type.
std::u16string TypeName(const std::u16string& path, const std::u16string& contentType);

zforms::DefaultInstance<FrmMessage>& frmMessage();
zforms::DefaultInstance<FrmMessage2>& frmMessage2();
zforms::DefaultInstance<FrmConvert>& frmConvert();

}  // namespace zelmar::converter
