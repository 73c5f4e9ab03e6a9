// EzFtp: the control's properties and methods over the client's units (FtpSession: the libcurl
// session and its messages; FtpFolderListing and FtpListing: listings; FtpNameMap: shown names and
// the server's bytes; FtpTransfers: downloads and uploads).
#include "Ftp/EzFtp.h"

#include <algorithm>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Ftp/FtpFolderListing.h"
#include "Ftp/FtpNameMap.h"
#include "Ftp/FtpPaths.h"
#include "Ftp/FtpSession.h"
#include "Ftp/FtpTransfers.h"

namespace zftp {
namespace {

using namespace paths;

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

std::string U8(std::u16string_view text) { return zcom::Utf16ToUtf8(text); }

void CheckText(std::u16string_view text, const char* what) { RefuseLineBreaks(text, what); }

}  // namespace

struct EzFtp::Impl {
  explicit Impl(EzFtp* self) : owner(self) { session.progressHandler = &owner->TransferProgress; }

  EzFtp* owner;
  Session session;
  NameMap names;

  // properties
  std::u16string host, user, password, remoteDirectory, localFile, remoteFile;
  bool binary = false;
  std::int32_t modeFlag = 0;
  ListingLimits listingLimits;

  std::string folder;  // current remote folder, normalised, in the server's bytes
  std::string loginFolder;

  // Checks that a request may be made and starts the operation's time limit.
  void StartOperation() {
    session.RequireConnected();
    session.StartOperation();
  }

  std::string ServerPath(std::u16string_view value) const { return names.ServerPath(value, folder); }

  void Open() {
    if (!session.Usable()) Fail(kErrInternal, "The transfer library could not be initialised.");
    if (session.Busy()) Fail(kErrBusy, "Another FTP operation is in progress.");
    const HostPort target = ParseHost(host);
    CheckText(user, "The user name");
    CheckText(password, "The password");
    session.server = target;
    session.user = U8(user);
    session.password = U8(password);
    names.Clear();
    loginFolder = session.Connect();
    folder = loginFolder;
    remoteDirectory = names.ShownPath(folder);
  }

  void ChangeDirectory(const std::u16string& value) {
    CheckText(value, "The remote folder");
    if (!session.Connected()) {
      remoteDirectory = zcom::Utf8ToUtf16(NormalizePath(zcom::Utf16ToUtf8Lossless(value)));
      return;
    }
    StartOperation();
    const std::string target = value.empty() ? loginFolder : ServerPath(value);
    session.Prepare(FolderUrlPath(target));
    curl_easy_setopt(session.Handle(), CURLOPT_NOBODY, 1L);
    const CURLcode rc = session.Perform(OpKind::Command);
    if (rc == CURLE_REMOTE_ACCESS_DENIED && !session.Interrupted())
      Fail(kErrRemoteNotFound,
           "The remote folder " + Quoted(target) + " does not exist or cannot be opened: " + session.Detail(rc));
    session.CheckRequest(rc, "Changing to the remote folder " + Quoted(target));
    folder = target;
    remoteDirectory = names.ShownPath(folder);
  }

  void List(const std::u16string& mask) {
    CheckText(mask, "The file mask");
    StartOperation();
    const std::string listedFolder = folder;
    const listing::ParsedListing parsed = listing::ParseListing(FetchListing(session, listedFolder, listingLimits));
    if (parsed.entries.empty() && parsed.unreadableLines)
      Fail(kErrBadListing, "Listing " +
                               (listedFolder.empty() ? std::string("the login folder") : Quoted(listedFolder)) +
                               " failed: the server's folder listing is in a format that cannot be read.");
    std::vector<ShownEntry> shown = ShowEntries(names, listedFolder, parsed.entries);
    ProbeLinks(session, listedFolder, parsed.entries, shown);
    for (const ShownEntry& entry : shown) {
      if (!MaskMatches(mask, entry.name)) continue;
      auto handler = owner->NextDirectoryEntry;
      if (handler) handler(entry.name, entry.attributes, entry.length);
    }
  }

  std::string RemoteTarget(const char* what) const {
    CheckText(remoteFile, "The remote file name");
    if (remoteFile.empty()) Fail(kErrInvalidArgument, std::string("No remote file is set for the ") + what + ".");
    const std::string path = ServerPath(remoteFile);
    const std::string base = BaseName(path);
    if (base.empty() || base == ".." || path == "/")
      Fail(kErrInvalidArgument, "The remote file name " + Quoted(U8(remoteFile)) + " does not name a file.");
    return path;
  }

  std::string LocalTarget(const char* what) const {
    CheckText(localFile, "The local file name");
    if (localFile.empty()) Fail(kErrInvalidArgument, std::string("No local file is set for the ") + what + ".");
    return zcom::Utf16ToUtf8Lossless(localFile);
  }

  void Download() {
    session.RequireConnected();
    DownloadOrder order;
    order.remotePath = RemoteTarget("download");
    order.local = LocalTarget("download");
    order.binary = binary;
    order.listedSize = names.ListedSize(order.remotePath);
    session.StartOperation();
    zftp::Download(session, order);
  }

  void Upload() {
    session.RequireConnected();
    UploadOrder order;
    order.remotePath = RemoteTarget("upload");
    order.local = LocalTarget("upload");
    order.binary = binary;
    session.StartOperation();
    zftp::Upload(session, order);
  }

  void RemoveDirectory(const std::u16string& path) {
    CheckText(path, "The remote folder");
    StartOperation();
    if (path.empty()) Fail(kErrInvalidArgument, "No remote folder is given to remove.");
    const std::string target = ServerPath(path);
    const std::string base = BaseName(target);
    if (target.empty() || target == "/" || base == "..")
      Fail(kErrInvalidArgument, "The remote folder " + Quoted(U8(path)) + " cannot be removed.");
    const std::string parent = ParentPath(target);
    session.RunCommand(parent, "RMD " + base, "Removing the remote folder " + Quoted(target));
    if (folder == target || (folder.size() > target.size() && folder.compare(0, target.size(), target) == 0 &&
                             folder[target.size()] == '/')) {
      folder = parent;
      remoteDirectory = names.ShownPath(folder);
    }
  }

  void SimpleCommand(const std::u16string& name, const char* verb, const char* noun, const char* action) {
    CheckText(name, noun);
    StartOperation();
    if (name.empty()) Fail(kErrInvalidArgument, std::string(noun) + " is empty.");
    const std::string target = ServerPath(name);
    if (target.empty() || target == "/" || BaseName(target) == "..")
      Fail(kErrInvalidArgument, std::string(noun) + " " + Quoted(U8(name)) + " does not name an entry.");
    session.RunCommand(ParentPath(target), std::string(verb) + " " + BaseName(target),
                       std::string(action) + " " + Quoted(target));
  }
};

EzFtp::EzFtp() : impl_(std::make_unique<Impl>(this)) {}

EzFtp::~EzFtp() { impl_->session.Close(); }

const std::u16string& EzFtp::RemoteHost() const { return impl_->host; }
void EzFtp::SetRemoteHost(const std::u16string& value) { impl_->host = value; }
const std::u16string& EzFtp::UserName() const { return impl_->user; }
void EzFtp::SetUserName(const std::u16string& value) { impl_->user = value; }
const std::u16string& EzFtp::UserPassword() const { return impl_->password; }
void EzFtp::SetUserPassword(const std::u16string& value) { impl_->password = value; }
const std::u16string& EzFtp::RemoteDirectory() const { return impl_->remoteDirectory; }
void EzFtp::SetRemoteDirectory(const std::u16string& value) { impl_->ChangeDirectory(value); }
const std::u16string& EzFtp::LocalFile() const { return impl_->localFile; }
void EzFtp::SetLocalFile(const std::u16string& value) { impl_->localFile = value; }
const std::u16string& EzFtp::RemoteFile() const { return impl_->remoteFile; }
void EzFtp::SetRemoteFile(const std::u16string& value) { impl_->remoteFile = value; }
bool EzFtp::BinaryTransfer() const { return impl_->binary; }
void EzFtp::SetBinaryTransfer(bool value) { impl_->binary = value; }
std::int32_t EzFtp::ModeFlag() const { return impl_->modeFlag; }
void EzFtp::SetModeFlag(std::int32_t value) { impl_->modeFlag = value; }
bool EzFtp::AbortTransfer() const { return impl_->session.abortRequested; }
void EzFtp::SetAbortTransfer(bool value) { impl_->session.abortRequested = value; }
std::int32_t EzFtp::ConnectTimeoutSeconds() const { return impl_->session.limits.connectTimeout; }
void EzFtp::SetConnectTimeoutSeconds(std::int32_t value) { impl_->session.limits.connectTimeout = std::max(1, value); }
std::int32_t EzFtp::ResponseTimeoutSeconds() const { return impl_->session.limits.responseTimeout; }
void EzFtp::SetResponseTimeoutSeconds(std::int32_t value) {
  impl_->session.limits.responseTimeout = std::max(1, value);
}
std::int32_t EzFtp::TotalTimeoutSeconds() const { return impl_->session.limits.totalTimeout; }
void EzFtp::SetTotalTimeoutSeconds(std::int32_t value) { impl_->session.limits.totalTimeout = std::max(1, value); }
std::int32_t EzFtp::LowSpeedLimit() const { return impl_->session.limits.lowSpeedLimit; }
void EzFtp::SetLowSpeedLimit(std::int32_t value) { impl_->session.limits.lowSpeedLimit = std::max(1, value); }
std::int32_t EzFtp::LowSpeedTimeSeconds() const { return impl_->session.limits.lowSpeedTime; }
void EzFtp::SetLowSpeedTimeSeconds(std::int32_t value) { impl_->session.limits.lowSpeedTime = std::max(1, value); }
std::int32_t EzFtp::MaxListingEntries() const { return impl_->listingLimits.maxEntries; }
void EzFtp::SetMaxListingEntries(std::int32_t value) { impl_->listingLimits.maxEntries = std::max(1, value); }
std::int64_t EzFtp::MaxListingBytes() const { return impl_->listingLimits.maxBytes; }
void EzFtp::SetMaxListingBytes(std::int64_t value) { impl_->listingLimits.maxBytes = std::max<std::int64_t>(1, value); }
bool EzFtp::Connected() const { return impl_->session.Connected(); }

void EzFtp::OpenConnection() { impl_->Open(); }
void EzFtp::CloseConnection() { impl_->session.Close(); }
void EzFtp::ListRemoteDirectory(const std::u16string& mask) { impl_->List(mask); }
void EzFtp::DownloadFile() { impl_->Download(); }
void EzFtp::UploadFile() { impl_->Upload(); }
void EzFtp::DeleteRemoteFile(const std::u16string& name) {
  impl_->SimpleCommand(name, "DELE", "The remote file name", "Deleting the remote file");
}
void EzFtp::MakeRemoteDirectory(const std::u16string& name) {
  impl_->SimpleCommand(name, "MKD", "The remote folder name", "Creating the remote folder");
}
void EzFtp::RemoveRemoteDirectory(const std::u16string& path) { impl_->RemoveDirectory(path); }

}  // namespace zftp
