// Pure helpers of the FTP client: remote paths, their URL form, file masks and the server name.
// Remote paths are byte strings (the server's own bytes, normally UTF-8) with "/" as the only
// separator. Nothing here touches the network.
#pragma once

#include <string>
#include <string_view>

#include "Ftp/FtpMessages.h"

namespace zftp::paths {

// Collapses repeated "/", drops "." and resolves "..". A path that starts with "/" stays
// absolute ("/.." is "/"); any other path is relative to the login folder, and leading ".." are
// kept there. "" stays "".
std::string NormalizePath(std::string_view path);
// `name` inside `folder` (a name starting with "/" is absolute), normalised.
std::string JoinPath(const std::string& folder, const std::string& name);
// "/a/b" -> "/a", "/a" -> "/", "a" -> "".
std::string ParentPath(const std::string& path);
// The last segment: "/a/b" -> "b".
std::string BaseName(const std::string& path);

// URL path (after "ftp://host:port/") that makes the transfer library change to `folder`: it
// always ends in "/", or is empty for the login folder. An absolute folder starts with "%2F".
// Each segment keeps the unreserved URL characters; every other byte is percent-encoded.
std::string FolderUrlPath(const std::string& folder);
// URL path of a file: its folder's URL path, then the encoded base name.
std::string FileUrlPath(const std::string& path);

// File masks: "*" and "?", ASCII letters without regard to case; "", "*" and "*.*" match every
// name, and a mask ending in ".*" also matches names without a dot.
bool MaskMatches(std::u16string_view mask, std::u16string_view name);

// A server name "host", "host:port" or "[v6address]:port".
struct HostPort {
  std::string urlAuthority;  // host[:port] as it goes into a URL
  std::string display;       // as the user wrote it
  int port = 21;             // the port the control connection goes to
};
// Throws zcom::ComError(kErrInvalidArgument) for an empty or malformed name or port, with a
// message in `language`.
HostPort ParseHost(const std::u16string& value, Language language = Language::English);

// Throws zcom::ComError(kErrInvalidArgument) when `text` holds CR, LF or NUL; `subject` names the
// value in the message (Message::SubjectServerName).
void RefuseLineBreaks(std::u16string_view text, Language language, Message subject);

// `text` in double quotes, for messages.
std::string Quoted(const std::string& text);

}  // namespace zftp::paths
