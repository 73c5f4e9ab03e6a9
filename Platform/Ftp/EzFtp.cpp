// EzFtp: the control's properties and methods over the client's units (FtpSession: the libcurl
// session and its messages; FtpReasons: the transfer library's failures in the client's words;
// FtpWaitingReplies: replies not read yet; FtpFolderListing and FtpListing: listings; FtpNameMap:
// shown names and the server's bytes; FtpTransfers: downloads and uploads).
#include "Ftp/EzFtp.h"

#include <algorithm>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Ftp/FtpFolderListing.h"
#include "Ftp/FtpListing.h"
#include "Ftp/FtpMessages.h"
#include "Ftp/FtpNameMap.h"
#include "Ftp/FtpPaths.h"
#include "Ftp/FtpSession.h"
#include "Ftp/FtpTransfers.h"

namespace zftp {
namespace {

using namespace paths;

// Every failure of the control leaves through here, as a zcom::ComError carrying the error number
// and the already worded message.
[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

std::string U8(std::u16string_view text) { return zcom::Utf16ToUtf8(text); }

// A name or path as a message shows it: a long one is cut.
std::string Shortened(const std::string& text) { return Quoted(listing::CleanReply(text, 60)); }

}  // namespace

// Holds the property values, the libcurl session and the name map; each public EzFtp member
// forwards to it, and the checks and server requests live in its methods.
struct EzFtp::Impl {
  // The session keeps a pointer to the owner's TransferProgress member rather than a copy of it,
  // so a handler assigned after construction is the one called.
  explicit Impl(EzFtp* self) : owner(self) { session.progressHandler = &owner->TransferProgress; }

  EzFtp* owner;
  Session session;
  // Maps names shown to the caller to the server's own bytes; Open clears it, since mappings
  // learned from an earlier server do not hold for the next.
  NameMap names;

  // properties
  std::u16string host, user, password, remoteDirectory, localFile, remoteFile;
  bool binary = false;
  std::int32_t modeFlag = 0;
  ListingLimits listingLimits;
  // Stays at the default until the property is set; each download order takes the value current at
  // that call.
  std::int64_t maxUnsizedDownload = kDefaultMaxUnsizedDownloadBytes;

  std::string folder;  // current remote folder, normalised, in the server's bytes
  // The folder the server put the user in after login; changing to an empty RemoteDirectory goes
  // back to it.
  std::string loginFolder;

  std::string Say(Message id, std::initializer_list<std::string> values = {}) const { return session.Say(id, values); }
  void CheckText(std::u16string_view text, Message subject) const { RefuseLineBreaks(text, session.language, subject); }

  // Checks that a request may be made and starts the operation's time limit.
  void StartOperation(std::int32_t limitSeconds = 0) {
    session.RequireConnected();
    session.StartOperation(limitSeconds);
  }

  // Resolves the value against the current folder, so a relative name lands inside
  // RemoteDirectory.
  std::string ServerPath(std::u16string_view value) const { return names.ServerPath(value, folder); }

  // The server's path for `value`, refused before anything is sent when one of its names, or the
  // whole path, is longer than a server takes (the command would be cut, and its pieces answered
  // one by one).
  std::string SendablePath(std::u16string_view value, Message subject) const {
    const std::string path = ServerPath(value);
    // Walks the names between slashes; "at <= size" makes the last name checked too, and min()
    // turns a failed find into the end of the path. For "/pub/a": the empty name before the first
    // "/" (0 bytes), then "pub" (3), then "a" (1); at becomes 7 and the loop stops.
    for (std::size_t at = 0; at <= path.size();) {
      const std::size_t end = std::min(path.find('/', at), path.size());
      // A name of 256 bytes fails here and one of 255 passes; the message shows the name shortened
      // to 60 characters.
      if (end - at > kMaxNameBytes)
        Fail(kErrInvalidArgument, Say(Message::NameTooLong, {Say(subject), Shortened(path.substr(at, end - at)),
                                                             std::to_string(end - at), std::to_string(kMaxNameBytes)}));
      at = end + 1;
    }
    // The whole path is checked after its names, so a path whose only fault is one overlong name
    // gets the more specific message.
    if (path.size() > kMaxPathBytes)
      Fail(kErrInvalidArgument,
           Say(Message::PathTooLong, {Shortened(path), std::to_string(path.size()), std::to_string(kMaxPathBytes)}));
    // The transfer library sends no control character in a path (and a listing shows no name
    // that holds one).
    if (std::any_of(path.begin(), path.end(), [](unsigned char c) { return c < 0x20; }))
      Fail(kErrInvalidArgument, Say(Message::ControlCharacter, {Say(subject), Shortened(path)}));
    return path;
  }

  // A user name or password the transfer library would not send (it would fail as out of memory),
  // named by its subject only: the password is never shown.
  void CheckLoginLength(const std::u16string& text, Message subject) const {
    // Measured in UTF-8 bytes, as sent: "é" counts as two bytes, so a password of 32,765 such
    // characters (65,530 bytes) is refused.
    const std::size_t bytes = U8(text).size();
    if (bytes > kMaxLoginBytes)
      Fail(kErrInvalidArgument,
           Say(Message::LoginTooLong, {Say(subject), std::to_string(bytes), std::to_string(kMaxLoginBytes)}));
  }

  // Every check runs before any session field is written, so a refused host or credential leaves
  // the previous server, user and password in the session.
  void Open() {
    if (!session.Usable()) Fail(kErrInternal, Say(Message::LibraryNotReady));
    if (session.Busy()) Fail(kErrBusy, Say(Message::Busy));
    const HostPort target = ParseHost(host, session.language);
    CheckText(user, Message::SubjectUserName);
    CheckText(password, Message::SubjectPassword);
    CheckLoginLength(user, Message::SubjectUserName);
    CheckLoginLength(password, Message::SubjectPassword);
    session.server = target;
    session.user = U8(user);
    session.password = U8(password);
    names.Clear();
    // Connect gives back the login folder in the server's bytes; the shown RemoteDirectory is
    // derived from it through the name map.
    loginFolder = session.Connect();
    folder = loginFolder;
    remoteDirectory = names.ShownPath(folder);
  }

  void ChangeDirectory(const std::u16string& value) {
    CheckText(value, Message::SubjectRemoteFolder);
    // While disconnected the value is only normalised and stored; the lossless conversion keeps
    // its characters as given.
    if (!session.Connected()) {
      remoteDirectory = zcom::Utf8ToUtf16(NormalizePath(zcom::Utf16ToUtf8Lossless(value)));
      return;
    }
    StartOperation();
    const std::string target = value.empty() ? loginFolder : SendablePath(value, Message::SubjectRemoteFolder);
    session.PrepareFolderRequest(target);
    const CURLcode rc = session.Perform(OpKind::Command);
    // A refused change of folder is reported as a missing folder, unless an abort or close stopped
    // it; that case, and every other failure, goes to CheckRequest.
    if (rc == CURLE_REMOTE_ACCESS_DENIED && !session.Interrupted())
      Fail(kErrRemoteNotFound, Say(Message::FolderMissing, {Quoted(target), session.Detail(rc)}));
    session.CheckRequest(rc, Say(Message::WhatChangeFolder, {Quoted(target)}));
    // The folder changes only after the server accepted it, so any failure above leaves
    // RemoteDirectory as it was.
    folder = target;
    remoteDirectory = names.ShownPath(folder);
  }

  void List(const std::u16string& mask) {
    CheckText(mask, Message::SubjectMask);
    StartOperation(listingLimits.seconds);
    // The folder is copied once, so fetching, naming and link checks all refer to the same folder.
    const std::string listedFolder = folder;
    const listing::ParsedListing parsed = listing::ParseListing(FetchListing(session, listedFolder, listingLimits));
    // A listing with no entries and no unreadable lines is an empty folder and raises no event;
    // only one whose every line was unreadable fails.
    if (parsed.entries.empty() && parsed.unreadableLines)
      Fail(kErrBadListing, Say(Message::Failed, {ListingWhat(session, listedFolder), Say(Message::ListingUnreadable)}));
    std::vector<ShownEntry> shown = ShowEntries(names, listedFolder, parsed.entries);
    // The link checks may turn a link's attributes into those of a folder before any entry is
    // delivered.
    ProbeLinks(session, listedFolder, parsed.entries, shown, listingLimits);
    for (const ShownEntry& entry : shown) {
      if (!MaskMatches(mask, entry.name)) continue;
      // The handler is copied for each entry, so a handler that replaces NextDirectoryEntry does
      // not destroy the function that is running; the new one takes effect from the next entry.
      auto handler = owner->NextDirectoryEntry;
      if (handler) handler(entry.name, entry.attributes, entry.length);
    }
  }

  // Refuses an empty RemoteFile and a path that names no file: the root, or one whose last name is
  // empty or "..".
  std::string RemoteTarget(Message noneSet) const {
    CheckText(remoteFile, Message::SubjectRemoteFileName);
    if (remoteFile.empty()) Fail(kErrInvalidArgument, Say(noneSet));
    const std::string path = SendablePath(remoteFile, Message::SubjectRemoteFileName);
    const std::string base = BaseName(path);
    if (base.empty() || base == ".." || path == "/")
      Fail(kErrInvalidArgument, Say(Message::NotAFileName, {Quoted(U8(remoteFile))}));
    return path;
  }

  std::string LocalTarget(Message noneSet) const {
    CheckText(localFile, Message::SubjectLocalFileName);
    if (localFile.empty()) Fail(kErrInvalidArgument, Say(noneSet));
    return zcom::Utf16ToUtf8Lossless(localFile);
  }

  void Download() {
    // The connection is checked before the names are, but the time limit starts only once the
    // order is built.
    session.RequireConnected();
    DownloadOrder order;
    order.remotePath = RemoteTarget(Message::NoRemoteFileForDownload);
    order.local = LocalTarget(Message::NoLocalFileForDownload);
    order.binary = binary;
    // The size from the last listing of the file's folder; it decides when the download is
    // complete.
    order.listedSize = names.ListedSize(order.remotePath);
    order.unsizedLimit = maxUnsizedDownload;
    session.StartOperation();
    zftp::Download(session, order);
  }

  void Upload() {
    session.RequireConnected();
    UploadOrder order;
    order.remotePath = RemoteTarget(Message::NoRemoteFileForUpload);
    order.local = LocalTarget(Message::NoLocalFileForUpload);
    order.binary = binary;
    session.StartOperation();
    zftp::Upload(session, order);
  }

  void RemoveDirectory(const std::u16string& path) {
    CheckText(path, Message::SubjectRemoteFolder);
    // The connection is checked before the path, so a disconnected object reports that first even
    // for an empty path.
    StartOperation();
    if (path.empty()) Fail(kErrInvalidArgument, Say(Message::NoFolderToRemove));
    const std::string target = SendablePath(path, Message::SubjectRemoteFolder);
    const std::string base = BaseName(target);
    if (target.empty() || target == "/" || base == "..")
      Fail(kErrInvalidArgument, Say(Message::FolderCannotBeRemoved, {Quoted(U8(path))}));
    const std::string parent = ParentPath(target);
    // RMD is sent from the parent folder with the bare name, like the commands of SimpleCommand.
    session.RunCommand(parent, "RMD " + base, Say(Message::WhatRemoveFolder, {Quoted(target)}));
    // Moves to the parent when the current folder is the removed one or lies inside it; the prefix
    // must be followed by "/", so removing "/pub" moves away from "/pub/a" but not from "/pubx".
    if (folder == target || (folder.size() > target.size() && folder.compare(0, target.size(), target) == 0 &&
                             folder[target.size()] == '/')) {
      folder = parent;
      remoteDirectory = names.ShownPath(folder);
    }
  }

  // Sends verb with the entry's bare name from its parent folder; noun names the value in messages
  // and action describes the request when it fails.
  void SimpleCommand(const std::u16string& name, const char* verb, Message noun, Message action) {
    CheckText(name, noun);
    StartOperation();
    if (name.empty()) Fail(kErrInvalidArgument, Say(Message::EmptyName, {Say(noun)}));
    const std::string target = SendablePath(name, noun);
    if (target.empty() || target == "/" || BaseName(target) == "..")
      Fail(kErrInvalidArgument, Say(Message::NotAnEntry, {Say(noun), Quoted(U8(name))}));
    session.RunCommand(ParentPath(target), std::string(verb) + " " + BaseName(target), Say(action, {Quoted(target)}));
  }
};

EzFtp::EzFtp() : impl_(std::make_unique<Impl>(this)) {}

// Closing in the destructor ends an open connection when the control goes away.
EzFtp::~EzFtp() { impl_->session.Close(); }

const std::u16string& EzFtp::RemoteHost() const { return impl_->host; }
void EzFtp::SetRemoteHost(const std::u16string& value) { impl_->host = value; }
const std::u16string& EzFtp::UserName() const { return impl_->user; }
void EzFtp::SetUserName(const std::u16string& value) { impl_->user = value; }
const std::u16string& EzFtp::UserPassword() const { return impl_->password; }
void EzFtp::SetUserPassword(const std::u16string& value) { impl_->password = value; }
const std::u16string& EzFtp::RemoteDirectory() const { return impl_->remoteDirectory; }
// Not a plain store: while connected this changes folder on the server and can fail.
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
// The flag lives in the session, where a running transfer checks it at its progress points.
void EzFtp::SetAbortTransfer(bool value) { impl_->session.abortRequested = value; }
std::int32_t EzFtp::ConnectTimeoutSeconds() const { return impl_->session.limits.connectTimeout; }
// Each limit below is clamped to at least 1, so 0 or -5 is stored as 1.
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
std::int32_t EzFtp::ListingTimeoutSeconds() const { return impl_->listingLimits.seconds; }
void EzFtp::SetListingTimeoutSeconds(std::int32_t value) { impl_->listingLimits.seconds = std::max(1, value); }
std::int32_t EzFtp::LinkCheckSeconds() const { return impl_->listingLimits.probeSeconds; }
void EzFtp::SetLinkCheckSeconds(std::int32_t value) { impl_->listingLimits.probeSeconds = std::max(1, value); }
std::int64_t EzFtp::MaxUnsizedDownloadBytes() const { return impl_->maxUnsizedDownload; }
void EzFtp::SetMaxUnsizedDownloadBytes(std::int64_t value) {
  impl_->maxUnsizedDownload = std::max<std::int64_t>(1, value);
}
// Only French reads back as 1; every other language reads back as 2.
std::int32_t EzFtp::MessageLanguage() const { return impl_->session.language == Language::French ? 1 : 2; }
void EzFtp::SetMessageLanguage(std::int32_t value) { impl_->session.language = LanguageOf(value); }
bool EzFtp::Connected() const { return impl_->session.Connected(); }

void EzFtp::OpenConnection() { impl_->Open(); }
void EzFtp::CloseConnection() { impl_->session.Close(); }
void EzFtp::ListRemoteDirectory(const std::u16string& mask) { impl_->List(mask); }
void EzFtp::DownloadFile() { impl_->Download(); }
void EzFtp::UploadFile() { impl_->Upload(); }
void EzFtp::DeleteRemoteFile(const std::u16string& name) {
  // DELE removes the named file from its parent folder.
  impl_->SimpleCommand(name, "DELE", Message::SubjectRemoteFileName, Message::WhatDeleteFile);
}
void EzFtp::MakeRemoteDirectory(const std::u16string& name) {
  // MKD creates the folder under its parent; a name with "/" in it is resolved like any path.
  impl_->SimpleCommand(name, "MKD", Message::SubjectRemoteFolderName, Message::WhatMakeFolder);
}
void EzFtp::RemoveRemoteDirectory(const std::u16string& path) { impl_->RemoveDirectory(path); }

}  // namespace zftp
