// EzFtp: a stateful FTP client object with the members of the EZFTP control.
//
// Properties are plain getters and setters, methods run synchronously on the caller's thread, and
// the two events are std::function members called on that same thread. Every failure throws
// zcom::ComError(number, description); the numbers are listed in zftp::ErrorNumber below. The
// description never contains the password: the object puts it into no text of its own, and a
// server reply that echoes it is masked with "***" before it is cleaned or cut (a password
// shorter than four characters only where it stands as a whole word).
//
// Paths
//   RemoteDirectory reads back the folder the object works in. OpenConnection sets it to the
//   folder the server puts the user in after login (as the server reports it, normally an absolute
//   path such as "/" or "/home/user"). Setting it while connected changes directory: the folder is
//   checked on the server and a missing one raises kErrRemoteNotFound and leaves the value as it
//   was. A path beginning with "/" is absolute, any other path is taken relative to the current
//   RemoteDirectory. The stored value is normalised: repeated "/" are collapsed, "." segments and
//   a trailing "/" dropped and ".." resolved, so "//pub/" reads back as "/pub". Setting it while
//   not connected only stores it; the next OpenConnection replaces it with the login folder.
//   RemoteFile, and the names given to DeleteRemoteFile and MakeRemoteDirectory, are taken inside
//   RemoteDirectory (a name beginning with "/" is absolute); RemoveRemoteDirectory takes a path
//   resolved the same way.
//
// Transfers
//   DownloadFile writes to an unnamed file in LocalFile's folder and puts it in place of LocalFile
//   only when the whole file has arrived: a failed or aborted download, or a killed process, leaves
//   no partial file and keeps an existing LocalFile intact. A LocalFile that exists keeps its
//   permission bits (read, write, execute; the new content gets the old file's), as a copy over it
//   would; a new one gets those of the process's file-mode creation mask. A LocalFile that is a
//   folder, a named pipe, a socket or a device is refused (kErrLocalFile) as what it is, and so is a
//   name longer than the local file system allows, before anything is fetched.
//   A download is complete only when exactly the file's size arrived, and that size is the one the
//   last listing of the file's folder showed: neither the server's SIZE reply nor the size it
//   announces when the transfer opens cuts the download or decides it. When the listing did not
//   show the file (not listed, or listed as a link), the size is the server's SIZE reply, asked for
//   with the download; when the server gives none, the download stops and fails past
//   MaxUnsizedDownloadBytes. Fewer bytes, or more, fail (kErrTransferFailed) with both numbers in
//   the message; the transfer stops as soon as one byte too many arrives.
//   UploadFile stores LocalFile straight under RemoteFile with one STOR, as the server's own store
//   does: the server keeps the file's mode, a symbolic link's target is written, and an account that
//   may store but not rename can upload. An upload that fails once the server has opened the
//   transfer, once bytes went out, or once the server answered the STOR out of turn (see Replies),
//   says that the remote file may be incomplete; one refused before (a "421" to the STOR, say) does
//   not. A LocalFile that is no plain file is refused as what it is. BinaryTransfer false means text
//   mode, for files whose type is text. A download still moves
//   in binary, then, when the content is text, each CR LF becomes LF (a lone CR stays); other content
//   keeps its bytes. Content is text when it has no NUL byte, no UTF-16 or UTF-32 byte-order mark and
//   at most one control byte (other than TAB, LF, FF, CR) in a hundred. An upload goes in ASCII mode
//   (LF and CR LF in the local file both go out as CR LF, and the server stores its own line ends)
//   when the first 64 KiB of the local content are text, else in binary; should a later part of the
//   file not be text, the store in ASCII mode is ended (its end told, its final reply read) and the
//   upload is sent again in binary. An upload fails (kErrLocalFile) when the bytes read differ from
//   the file's size, at the start or at the end of the upload (the file changed meanwhile).
//   TransferProgress(bytesTransferred, totalBytes) is raised while a file moves: whenever the byte
//   count changes and, while the transfer waits on the server (for a reply, or for it to take or
//   send bytes), again about every tenth of a second, so that a caller's window can repaint and
//   take clicks throughout. bytesTransferred stays below a known totalBytes until the server has
//   confirmed the whole file; a last event then gives bytesTransferred == totalBytes. It never
//   decreases. totalBytes is 0 while the size is unknown. For uploads the counts are bytes of the
//   local file that the server has taken: bytes handed to the system's socket but not yet
//   acknowledged by the server do not count, so the count moves as the server takes them.
//   OpenConnection raises it too, as (0, 0), about every tenth of a second while the server is
//   reached, greets and logs the user in, and so does a listing while it waits on the server, so
//   that a window can take a cancel meanwhile.
//   Setting AbortTransfer to true stops the running transfer (or listing, or connection attempt) at
//   its next progress point with kErrTransferAborted; each new operation starts with AbortTransfer
//   false. A connection attempt stopped so, or by CloseConnection, leaves the object disconnected.
//
// Names
//   A remote name longer than kMaxNameBytes bytes, or a remote path longer than kMaxPathBytes, is
//   refused (kErrInvalidArgument) before anything is sent: servers cut longer commands and answer
//   each piece, which would put every later reply out of step.
//   A user name or password longer than kMaxLoginBytes bytes is refused (kErrInvalidArgument)
//   before connecting: the transfer library sends no longer command.
//
// Replies
//   Every reply stays matched to its request. When the server has sent replies nobody asked for
//   (two answers to one command), or answered a command with "500" (a command it may have taken in
//   pieces), the next request goes out on a new connection, logged in again; so it does after a
//   reply of the wrong kind in the middle of a request, which fails that request with a message
//   that says so (kErrTransferFailed for a transfer or listing, kErrRemoteRefused for another
//   command) and leaves the object connected. A store answered with a reply that opens no transfer
//   ("331", "200", a "226" or a "211" of several lines) is such a reply: the upload fails at once,
//   naming it, and its connection is closed. The store is never sent again: the server's own answer
//   may still come, and the store still go on (over what a second store would write), so the
//   message says that the remote file may be incomplete. A preliminary reply or a greeting again
//   taken for a store's answer lets the upload go, and the server's own answer decides. A "421" found
//   waiting on the connection is the reason given for its loss. A store is followed by a NOOP on the
//   same connection: a reply to it other than NOOP's own is the server's late answer to the store
//   (after a success it sent before all the bytes were in), and that answer is the upload's
//   outcome. A refusal ("4xx", "5xx", "421" included) or a reply of the wrong kind that comes while
//   a transfer's data still moves (bytes still to send, or waiting in the system's socket buffers;
//   a download's or listing's bytes still to come), or the server closing the control connection
//   then, ends the transfer at once with that reply quoted; a success sent before all the bytes
//   are in does not end an upload (see the NOOP above). A success that confirms no store ("200",
//   "213", anything but "226" and "250") ends no upload wherever it comes: the store's own final
//   reply is awaited, within the response timeout, and decides. A server that resets the data connection
//   and then refuses (one that cannot write or read the file) is quoted too: its reply is awaited
//   for up to two seconds after the reset. A refusal other than "421" leaves the object connected.
//
// Waits
//   Every wait ends: reaching the server, its greeting and the login within the connect timeout;
//   the data connection within the connect timeout too, counted from the start of its request;
//   each reply (a command's, a transfer's last one, the NOOP's after a store) within the response
//   timeout; the data of a transfer or listing, and an upload's wait for the server to take what
//   the socket buffers hold, at the low-speed limit; the server's reply after it reset a transfer's
//   data connection within two seconds (and the response timeout); a listing within
//   ListingTimeoutSeconds; every operation within TotalTimeoutSeconds.
//
// Messages
//   Error descriptions are in MessageLanguage (1 French, 2 English, the default). What the server
//   replied appears in them as it was written; every failure the transfer library reports, and the
//   system's reason it passes on for a connection (a reset, a refusal), is said in the client's own
//   words in that language. A local file's system reason appears as the system gives it.
//
// Listing
//   ListRemoteDirectory(mask) reads the whole listing of RemoteDirectory, then raises
//   NextDirectoryEntry(name, attributes, length) for every entry whose name matches the mask, in
//   the server's order, before it returns. Unix and DOS style listings are read. Attributes are
//   kAttrDirectory (16) for a folder and for a symbolic link the server lets the client change
//   into, kAttrNormal (128) for anything else (files, other links, special entries). "." and ".."
//   and names that could not be a plain entry of the folder (containing "/", a control character
//   such as a lone CR) are left out, each alone, and so are lines that cannot be read (the entries
//   around them stay); a listing of which no line can be read fails with kErrBadListing. A listing
//   the server does not open, whatever its reply ("450" too, or one of the wrong kind), fails
//   (kErrTransferFailed) with that reply: it is never an empty folder.
//   A listing ends within
//   ListingTimeoutSeconds (default 120; kErrConnectionLost after, as for every time limit); the checks of its links
//   (which of them open as folders) take LinkCheckSeconds (default 20) at most, together, and the links not checked
//   by then are given as files. Names keep their blanks. A
//   name is given as UTF-8 text when its bytes are UTF-8, else read as Latin-1; names and paths given back
//   (RemoteDirectory, RemoteFile, the names of the commands) are sent as the server's own bytes. The mask uses "*" and
//   "?", ignores ASCII letter case, and a mask ending in ".*" also matches names without a dot, so "*.*" (and
//   "*" or an empty mask) matches every entry, folders included.
//
// Events and re-entry
//   Handlers may read and set properties. A handler that calls another method while a transfer is
//   running gets kErrBusy, except CloseConnection, which stops the transfer (the transfer then
//   fails with kErrTransferAborted) and closes the connection once the transfer has ended. Listing
//   entries are delivered after the listing has been read, so NextDirectoryEntry handlers may call
//   any method. An exception thrown by a handler stops the operation (a download in progress is
//   discarded) and reaches the caller of the method unchanged; the object stays usable. The
//   object must not be destroyed from inside one of its own handlers.
//
// ModeFlag is stored and read back; it does not change how the object transfers (transfers always
// use passive mode).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zftp {

// Error numbers carried by the zcom::ComError that every failing member throws.
enum ErrorNumber : std::int32_t {
  kErrInvalidArgument = 1001,  // empty or malformed value; CR, LF or NUL in a name, path or credential
  kErrBusy = 1003,             // a method called from an event handler while a transfer is running
  kErrConnectFailed = 1010,    // the server cannot be reached, does not answer in time, or is not FTP
  kErrLoginFailed = 1011,      // the server refused the user name or password
  kErrRemoteNotFound = 1020,   // the remote folder or file does not exist (or cannot be opened)
  kErrRemoteRefused = 1021,    // the server refused a command (rights, name in use, folder not empty)
  kErrTransferFailed = 1022,   // a transfer or listing failed for another reason reported by the server
  kErrTransferAborted = 1023,  // stopped by AbortTransfer or by CloseConnection during the transfer
  kErrLocalFile = 1024,        // the local file cannot be read, written, or put in place
  kErrBadListing = 1025,       // the server's folder listing is in a format that cannot be read
  // The connection is lost or not open: the server went away, stopped answering, closed the
  // connection (421), or a method that needs a connection was called without one. Callers answer
  // it by returning to their disconnected state.
  kErrConnectionLost = 1031,
  kErrInternal = 1099,  // unexpected failure of the transfer library
};

// The longest remote name and path the object sends.
inline constexpr std::size_t kMaxNameBytes = 255;
inline constexpr std::size_t kMaxPathBytes = 1024;
// The longest user name and password the object sends: the transfer library sends a command of
// 65,535 bytes at most, "USER " or "PASS " and CR LF included.
inline constexpr std::size_t kMaxLoginBytes = 65528;
// How many bytes a download of a file whose size nobody gave may bring, by default (4 GiB).
inline constexpr std::int64_t kDefaultMaxUnsizedDownloadBytes = std::int64_t{4} << 30;

// Attribute bits given by NextDirectoryEntry.
inline constexpr std::int32_t kAttrDirectory = 16;
inline constexpr std::int32_t kAttrNormal = 128;

class EzFtp {
 public:
  EzFtp();
  ~EzFtp();  // closes the connection; never throws
  EzFtp(const EzFtp&) = delete;
  EzFtp& operator=(const EzFtp&) = delete;

  // "host" or "host:port" (an IPv6 address in brackets, "[::1]:2121"); port 21 by default.
  // Reads back exactly as set; checked by OpenConnection.
  const std::u16string& RemoteHost() const;
  void SetRemoteHost(const std::u16string& value);
  // Empty UserName logs in anonymously.
  const std::u16string& UserName() const;
  void SetUserName(const std::u16string& value);
  const std::u16string& UserPassword() const;
  void SetUserPassword(const std::u16string& value);
  const std::u16string& RemoteDirectory() const;
  void SetRemoteDirectory(const std::u16string& value);  // changes directory when connected
  const std::u16string& LocalFile() const;
  void SetLocalFile(const std::u16string& value);
  const std::u16string& RemoteFile() const;
  void SetRemoteFile(const std::u16string& value);
  bool BinaryTransfer() const;  // false (ASCII) initially
  void SetBinaryTransfer(bool value);
  std::int32_t ModeFlag() const;  // 0 initially
  void SetModeFlag(std::int32_t value);
  bool AbortTransfer() const;
  void SetAbortTransfer(bool value);

  // Settings. Connect timeout bounds reaching the server and logging in, and the opening of each
  // data connection, counted from the start of its request (default 30 s); response
  // timeout bounds the wait for each server reply and any stall of a transfer (default 60 s; a
  // stall is noticed up to about six seconds after the timeout, as the rate is averaged).
  // Values below 1 are taken as 1.
  std::int32_t ConnectTimeoutSeconds() const;
  void SetConnectTimeoutSeconds(std::int32_t value);
  std::int32_t ResponseTimeoutSeconds() const;
  void SetResponseTimeoutSeconds(std::int32_t value);
  // Limits that keep a slow or hostile server from holding the caller: every operation ends with
  // kErrConnectionLost after TotalTimeoutSeconds (default 21600, six hours; a listing and the
  // checks of its links count as one operation), and a download or upload when, over every span
  // that ends now and starts LowSpeedTimeSeconds (default 60) to twice that ago, it moved fewer
  // than LowSpeedLimit bytes per second of the span (default 1024): one steadily slower than the
  // limit ends after LowSpeedTimeSeconds, one that stops moving within twice that of its last
  // bytes; the message says which limit ended it. A listing longer than MaxListingEntries lines
  // (default 200,000) or MaxListingBytes (default 64 MiB) stops with kErrBadListing. Values below 1
  // are taken as 1.
  std::int32_t TotalTimeoutSeconds() const;
  void SetTotalTimeoutSeconds(std::int32_t value);
  std::int32_t LowSpeedLimit() const;
  void SetLowSpeedLimit(std::int32_t bytesPerSecond);
  std::int32_t LowSpeedTimeSeconds() const;
  void SetLowSpeedTimeSeconds(std::int32_t value);
  std::int32_t MaxListingEntries() const;
  void SetMaxListingEntries(std::int32_t value);
  std::int64_t MaxListingBytes() const;
  void SetMaxListingBytes(std::int64_t value);
  // A listing, and the checks of its links, end within these times (see Listing above).
  std::int32_t ListingTimeoutSeconds() const;
  void SetListingTimeoutSeconds(std::int32_t value);
  std::int32_t LinkCheckSeconds() const;
  void SetLinkCheckSeconds(std::int32_t value);
  // The bound of a download whose size neither the listing nor the server gave.
  std::int64_t MaxUnsizedDownloadBytes() const;
  void SetMaxUnsizedDownloadBytes(std::int64_t value);
  // The language of the error descriptions: 1 French, every other value English (read back as 2).
  std::int32_t MessageLanguage() const;
  void SetMessageLanguage(std::int32_t value);

  bool Connected() const;

  // Connects to RemoteHost and logs in; an open connection is closed first.
  void OpenConnection();
  // Ends the connection; does nothing when none is open.
  void CloseConnection();
  void ListRemoteDirectory(const std::u16string& mask);
  // RemoteFile of RemoteDirectory to LocalFile.
  void DownloadFile();
  // LocalFile to RemoteFile in RemoteDirectory; an existing remote file is replaced.
  void UploadFile();
  void DeleteRemoteFile(const std::u16string& name);
  void MakeRemoteDirectory(const std::u16string& name);
  // Removes a folder; when RemoteDirectory is that folder or inside it, RemoteDirectory becomes
  // the removed folder's parent.
  void RemoveRemoteDirectory(const std::u16string& path);

  std::function<void(const std::u16string& fileName, std::int32_t attributes, std::int64_t length)> NextDirectoryEntry;
  std::function<void(std::int64_t bytesTransferred, std::int64_t totalBytes)> TransferProgress;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zftp
