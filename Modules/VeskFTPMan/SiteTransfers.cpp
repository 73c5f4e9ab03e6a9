// The site manager's commands that change the server: upload of the selected local files, delete
// of the selected remote files, new and remove directory; the transfer-mode model.
#include <cstring>

#include <sys/stat.h>

#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "FrmSiteManager.h"
#include "FtpNotes.h"
#include "FtpRules.h"
#include "ModFtpManager.h"
#include "Shared/FileBeneath.h"
#include "SiteRules.h"

namespace zelmar::ftp {

namespace zc = zcontrols;
using zcom::Variant;

bool FrmSiteManager::IsASCIIFile(const std::u16string& lpFile) { return IsAsciiFile(lpFile); }

void FrmSiteManager::CAuto_Click() {
  const bool automatic = CAuto->Value() == zc::vbChecked;
  BinaryMode->SetEnabled(!automatic);
  ASCIIMode->SetEnabled(!automatic);
  autoMode_ = automatic;
  if (!automatic) FTP().SetBinaryTransfer(BinaryMode->Value());
}

void FrmSiteManager::ASCIIMode_Click() {
  if (ASCIIMode->Value()) FTP().SetBinaryTransfer(false);
}

void FrmSiteManager::BinaryMode_Click() {
  if (BinaryMode->Value()) FTP().SetBinaryTransfer(true);
}

void FrmSiteManager::FTP_TransferProgress(std::int64_t BytesTransferred, std::int64_t TotalBytes) {
  auto& bar = *ProgressBar;
  bar.SetVisible(true);
  const ProgressRange r = ProgressOf(BytesTransferred, TotalBytes);
  bar.SetValue(0);
  bar.SetMax(r.max);
  bar.SetValue(r.value);
  if (r.finished) bar.SetVisible(false);
  zforms::DoEvents();
}

namespace {

// What a local entry that is no regular file is ("a named pipe"), in the library's language.
std::u16string KindOf(const std::u16string& local) {
  struct stat info {};
  if (::stat(zcom::Utf16ToUtf8Lossless(local).c_str(), &info) != 0) return ClientText(zftp::Message::KindOther);
  if (S_ISDIR(info.st_mode)) return ClientText(zftp::Message::KindFolder);
  if (S_ISFIFO(info.st_mode)) return ClientText(zftp::Message::KindPipe);
  if (S_ISSOCK(info.st_mode)) return ClientText(zftp::Message::KindSocket);
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return ClientText(zftp::Message::KindDevice);
  return ClientText(zftp::Message::KindOther);
}

// Why a selected file is not sent, naming it as the list shows it.
std::string NotSentReason(const shared::FileBeneath& file, const std::u16string& local) {
  using Problem = shared::FileBeneath::Problem;
  std::u16string why;
  switch (file.Why()) {
    case Problem::None: return "";
    case Problem::Missing: why = Note(FtpNote::Gone); break;
    case Problem::Outside: why = Note(FtpNote::Outside); break;
    case Problem::NotRegular: why = Note(FtpNote::NotRegular, {KindOf(local)}); break;
    case Problem::Unreadable:
      why = Note(FtpNote::Unreadable, {zcom::Utf8ToUtf16Lossless(std::strerror(file.Error()))});
      break;
  }
  return zcom::Utf16ToUtf8(Note(FtpNote::NotSent, {local, why}));
}

// The upload reads the opened file through its descriptor's name: messages name the file itself.
std::string NamedAsListed(std::string text, const std::u16string& procPath, const std::u16string& local) {
  const std::string from = zcom::Utf16ToUtf8(procPath);
  const std::string to = zcom::Utf16ToUtf8(local);
  for (std::size_t at = text.find(from); !from.empty() && at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

void FrmSiteManager::dmUploadFiles() {
  zc::Screen::SetMousePointer(zc::kHourglass);
  // What to send is read once: the folder of the tree's selected node and the selected rows.
  zc::Node* folderNode = LocalSystemDir().SelectedItem();
  std::vector<std::u16string> names;
  auto& rows = LocalSystemFiles->ListItems();
  for (int i = 1; i <= rows.Count(); ++i)
    if (rows(i).Selected()) names.push_back(rows(i).Text());
  const std::u16string folder = folderNode && !names.empty() ? LocalFolderPath(folderNode->FullPath()) : u"";
  auto& ftp = FTP();
  try {
    for (const auto& name : names) {
      if (held_ != Held::None) break;  // a close or disconnection is waiting: no file is started
      const std::u16string local = folder + name;
      // What the site folder lists is what may leave it, opened once and sent from that opening:
      // not a file a symbolic link leads to elsewhere, nor a pipe or device that would never end.
      const shared::FileBeneath file(iFTPBase, local);
      if (!file.IsOpen()) throw zcom::ComError(zftp::kErrLocalFile, NotSentReason(file, local));
      if (autoMode_) ftp.SetBinaryTransfer(!IsASCIIFile(name));  // text mode sends text content only
      ftp.SetLocalFile(file.ProcPath());
      ftp.SetRemoteFile(name);
      dmGetLogInfo(Text(FtpText::MG_FTP_LOG_UPLOAD) + ftp.RemoteFile());
      uploading_ = true;
      try {
        ftp.UploadFile();
      } catch (const zcom::ComError& e) {
        const std::string why = NamedAsListed(e.Description(), file.ProcPath(), local);
        if (held_ != Held::None) interrupted_ = zcom::Utf8ToUtf16Lossless(why);
        throw zcom::ComError(e.Number(), why);
      }
      uploading_ = false;
      ftp.SetLocalFile(local);
      dmGetLogInfo(name + u" " + Text(FtpText::MG_FTP_UPLOAD_DONE));
    }
  } catch (const zc::ScriptAbort&) {
    uploading_ = false;
    throw;
  } catch (const zcom::ComError& e) {
    // The error's text names the remote file and says when it may be incomplete.
    uploading_ = false;
    ProgressBar->SetVisible(false);
    if (LogError(e)) return;
    zc::Screen::SetMousePointer(zc::kDefault);
    // The list shows what the server holds now, the files sent before the failure included.
    if (held_ == Held::None) dmOpenRemoteNode();
    return;
  }
  zc::Screen::SetMousePointer(zc::kDefault);
  if (held_ == Held::None) dmOpenRemoteNode();
}

void FrmSiteManager::dmDeleteRemoteFiles() {
  std::vector<std::u16string> names;
  auto& rows = RemoteSystemFiles->ListItems();
  for (int i = 1; i <= rows.Count(); ++i)
    if (rows(i).Selected()) names.push_back(rows(i).Text());
  for (const auto& name : names) {
    try {
      dmGetLogInfo(Text(FtpText::MG_FTP_LOG_DELETE_FILE) + name);
      FTP().DeleteRemoteFile(name);
    } catch (const zc::ScriptAbort&) {
      throw;
    } catch (const zcom::ComError& e) {
      if (LogError(e)) return;
    }
  }
  dmOpenRemoteNode();
}

void FrmSiteManager::dmNewRemoteDir() {
  const std::u16string name = zforms::InputBox(Text(FtpText::MG_FTP_ASK_DIR_NAME), std::u16string(kManagerTitle), u"");
  if (name.empty()) return;
  if (!IsSendableDirectoryName(name)) {
    ShowMessage(kAppTitle, Text(FtpText::MG_FTP_INVALID_FILENAME), zcom::services::kStyleExclamation);
    return;
  }
  // A name no server takes is not sent: the server would cut the command and answer its pieces.
  if (!FitsServerName(name)) {
    ShowMessage(kAppTitle, TooLongForServer(name), zcom::services::kStyleExclamation);
    return;
  }
  try {
    auto& ftp = FTP();
    // The folder as the control names it: below the login folder when the server gave no absolute
    // one, and then without a leading "/".
    const std::u16string folder = ftp.RemoteDirectory();
    dmGetLogInfo(Text(FtpText::MG_FTP_LOG_MAKE_DIR) +
                 (folder.empty() ? name : folder + (folder.ends_with(u'/') ? u"" : u"/") + name));
    ftp.MakeRemoteDirectory(name);
    // The directory was made in the current directory: its node goes under that directory's node.
    zc::TreeView& tree = RemoteSystemDir();
    zc::Node* parent = remoteCurrent_ ? remoteCurrent_ : tree.SelectedItem();
    if (!parent) return;
    AddRemoteFolderNode(*parent, name);
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    LogError(e);
  }
}

void FrmSiteManager::dmDeleteRemoteDir() {
  zc::TreeView& tree = RemoteSystemDir();
  zc::Node* node = tree.SelectedItem();
  // Never the root; the path is the selected node's own, whatever the current directory is.
  if (!node || node->Index() <= 1 || !node->Parent()) return;
  try {
    auto& ftp = FTP();
    const std::u16string path = RemotePathOf(*node);
    dmGetLogInfo(Text(FtpText::MG_FTP_LOG_REMOVE_DIR) + ServerPath(path));
    ftp.RemoveRemoteDirectory(PathFromCurrent(path, ftp.RemoteDirectory()));
    zc::Node* parent = node->Parent();
    parent->SetSelected(true);
    for (zc::Node* n = remoteCurrent_; n; n = n->Parent())
      if (n == node) remoteCurrent_ = parent;
    tree.Nodes().Remove(*node);
  } catch (const zc::ScriptAbort&) {
    throw;
  } catch (const zcom::ComError& e) {
    LogError(e);
    return;
  }
  dmOpenRemoteNode();
}

}  // namespace zelmar::ftp
