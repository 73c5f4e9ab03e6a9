// The FTP library's rules that need no window: property normalisation, the argument rule of the
// save method, the connect dialog's enabling rule, remote entries and paths, file kinds and the
// local name proposed for a download.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmar::ftp {

// The server name as the FTPRoot property stores it: blanks only give ""; otherwise one leading
// "ftp://" (any case, only when something follows it) and then one trailing "/" are dropped.
// A value with blanks around it is otherwise kept as it is.
std::u16string NormaliseFtpRoot(std::u16string_view value);

// Connect is enabled when host, user ID and password are all non-empty (a blank counts).
bool ConnectEnabled(std::u16string_view host, std::u16string_view user, std::u16string_view password);

struct Credentials {
  std::u16string host;
  std::u16string user;
  std::u16string password;
};

// Who SaveFileOnFTP connects as. An argument that was not passed is nullopt. As soon as the host
// or the user argument is missing, both stored properties must be non-empty, else nothing is
// done (nullopt). Given arguments are used as they are, empty ones included.
std::optional<Credentials> ResolveSaveTarget(const std::optional<std::u16string>& hostArg,
                                             const std::optional<std::u16string>& userArg,
                                             const std::optional<std::u16string>& passwordArg,
                                             std::u16string_view storedRoot, std::u16string_view storedLogin,
                                             std::u16string_view storedPassword);

// What a remote directory entry becomes.
enum class EntryKind { None, Folder, File };
inline constexpr std::int32_t kAttrDirectory = 16;
inline constexpr std::int32_t kAttrNormal = 128;
// In a full listing a folder is bit 16 or the value 0, a file bit 128; while only the file rows of
// a folder are refreshed (skipDirectories) bit 128 alone decides. "." and ".." are left to the
// caller.
EntryKind ClassifyEntry(std::int32_t attributes, bool skipDirectories);

// Text of the remote tree's root node and of the path label: the host followed by the directory.
std::u16string RootText(std::u16string_view host, std::u16string_view directory);

// The remote directory a tree node stands for: its full path (node texts joined by "/") less as
// many leading characters as the host name has, with "/" put in front unless already there.
std::u16string RemotePathOfNode(std::u16string_view fullPath, std::size_t hostLength);
// The same when the tree's root (text `rootText`) stands for an absolute start directory. When the
// server gave no absolute start directory (no PWD reply, or a relative one), the node's directory
// is given relative to the login folder instead ("" for the root itself), never from "/": "/old"
// would be another folder than the login folder's "old".
std::u16string RemotePathOfNode(std::u16string_view fullPath, std::size_t hostLength, std::u16string_view rootText);
// A remote path as the server names it, for the log: each run of "/" as one ("//pub/sub", the
// path of a folder under a root that stands for "/", is "/pub/sub").
std::u16string ServerPath(std::u16string_view path);
// A path relative to the login folder as the FTP control takes it from `currentDirectory`, which
// resolves relative paths from the current directory: "../" once per segment of a relative
// current directory, then the path. Absolute paths and "" (the login folder) are kept.
std::u16string PathFromCurrent(std::u16string_view loginRelative, std::u16string_view currentDirectory);

// True when a name typed for the server (an upload's name, a new folder's) fits what a server takes:
// at most zftp::kMaxNameBytes bytes as UTF-8. Longer ones are refused before sending.
bool FitsServerName(std::u16string_view name);
// The name's length as sent (UTF-8 bytes).
std::size_t ServerNameBytes(std::u16string_view name);

// The name the download dialog proposes for a remote entry: its base name only, never a path.
// Separators ("/", "\") and what precedes them are dropped, the characters nobody sees removed
// (ztext::Unseen::Invisible: controls, line separators, bidirectional controls, which can disguise
// "x\u202Etxt.exe", zero widths, the byte-order mark); a name that leaves nothing usable ("", ".",
// "..") proposes nothing. Other names of dots or blanks
// ("...", " ") are file names like any other here, and are proposed.
std::u16string ProposedDownloadName(std::u16string_view remoteName);

// Transfer mode by content type: ASCII for text types, Perl scripts and channel files, binary for
// everything else (an empty type included).
bool IsAsciiContentType(std::u16string_view contentType);
// Transfer mode of a file by its name (a path or a remote name): ASCII when the content type the
// name gives (zrfc::ContentTypeOf, what the windows' ZRRfc1 tells) is an ASCII type above. The
// rule of both windows' IsASCIIFile.
bool IsAsciiFile(std::u16string_view fileName);

// Image key of a remote file row: "HtmlFile", "TextFile" or "OtherFile". `extension` is the
// name's extension with its dot, looked at only for "text/plain".
std::u16string FileIconKey(std::u16string_view contentType, std::u16string_view extension);

}  // namespace zelmar::ftp
