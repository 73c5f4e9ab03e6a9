/*
 * Pure helpers for the FTP client's paths and server names. Remote paths are normalised and split
 * on '/' as byte strings, then turned into the URL paths given to the transfer library;
 * FileUrlPath builds on FolderUrlPath, ParentPath and BaseName. File masks go through a
 * backtracking glob that folds only ASCII case. ParseHost checks a typed server name and builds
 * its URL authority and port, throwing zcom::ComError with kErrInvalidArgument and a message in
 * the caller's language.
 */
#include "Ftp/FtpPaths.h"

#include <string>
#include <vector>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Files/FileSystem.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpMessages.h"
#include "Text/PercentEncode.h"

namespace zftp::paths {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void RefuseLineBreaks(std::u16string_view text, Language language, Message subject) {
  // Besides what IsPathText refuses, any CR or LF is refused; the message wraps the subject's own
  // text, said in the same language.
  if (!zfiles::IsPathText(text) || text.find_first_of(u"\r\n") != std::u16string_view::npos)
    throw zcom::ComError(kErrInvalidArgument, Say(language, Message::LineBreak, {Say(language, subject)}));
}

namespace {
[[noreturn]] void ThrowPlain(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

// One segment of a URL path: every byte but the unreserved URL characters percent-encoded.
std::string EncodeSegment(std::string_view text) { return ztext::PercentEncodeBytes(text, ztext::IsUrlUnreserved); }
}  // namespace

// ---- remote paths (UTF-8) ----

// Collapses repeated '/', drops "." and resolves "..". A path that starts with '/' stays absolute;
// any other path is relative to the login folder, and leading ".." are kept there.
std::string NormalizePath(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(pos, end - pos);
    // Empty parts (from "//" or from the trailing '/' that the `<=` loop bound yields) and "."
    // vanish: "/a//./b/../c" becomes "/a/c", and "" stays "".
    if (part.empty() || part == ".") {
    } else if (part == "..") {
      // ".." pops only a real name; with none left, an absolute path stays at its root ("/.."
      // gives "/") while a relative one keeps it ("a/../.." gives "..").
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!absolute)
        parts.push_back(part);
    } else {
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty folder is the login folder, so the name is normalised alone, without a leading '/'.
  if (!name.empty() && name.front() == '/') return NormalizePath(name);
  if (folder.empty()) return NormalizePath(name);
  return NormalizePath(folder + "/" + name);
}

std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// URL path (after "ftp://host:port/") that makes the transfer library change to `folder`;
// it always ends in '/', or is empty for the login folder.
std::string FolderUrlPath(const std::string& folder) {
  if (folder.empty()) return "";
  std::string out;
  const bool absolute = folder.front() == '/';
  // "%2F" stands for the leading '/', and empty segments are dropped: "/pub//docs" gives
  // "%2Fpub/docs/".
  if (absolute) out = "%2F";
  std::size_t pos = absolute ? 1 : 0;
  bool any = false;
  while (pos < folder.size()) {
    std::size_t end = folder.find('/', pos);
    if (end == std::string::npos) end = folder.size();
    if (end > pos) {
      out += EncodeSegment(std::string_view(folder).substr(pos, end - pos));
      out += '/';
      any = true;
    }
    pos = end + 1;
  }
  // The root alone has no segment, so "/" gives "%2F/" and the result still ends in '/'.
  if (absolute && !any) out += '/';
  return out;
}

std::string FileUrlPath(const std::string& path) {
  // "/pub/x" gives "%2Fpub/" + "x"; a bare "x" has parent "" and stays "x".
  return FolderUrlPath(ParentPath(path)) + EncodeSegment(BaseName(path));
}

// ---- masks ----

namespace {
char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// On a mismatch after a '*', that star takes one more character of the name and matching restarts
// just after it: "*.txt" against "a.b.txt" retries at each later position until ".txt" lines up.
bool Glob(std::u16string_view pattern, std::u16string_view name) {
  std::size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (p < pattern.size() && (pattern[p] == u'?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++p;
      ++n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace

bool MaskMatches(std::u16string_view mask, std::u16string_view name) {
  if (mask.empty() || mask == u"*" || mask == u"*.*") return true;
  if (Glob(mask, name)) return true;
  // A name without a dot is tried against the mask minus ".*": "readme.*" fails on "readme" in
  // Glob but matches here.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == u".*" && name.find(u'.') == std::u16string_view::npos)
    return Glob(mask.substr(0, mask.size() - 2), name);
  return false;
}

// ---- host ----

HostPort ParseHost(const std::u16string& value, Language language) {
  RefuseLineBreaks(value, language, Message::SubjectServerName);
  const std::string text = zcom::Utf16ToUtf8Lossless(value);
  if (text.empty()) ThrowPlain(kErrInvalidArgument, Say(language, Message::NoServerName));
  const std::string invalid = Say(language, Message::BadServerName, {Quoted(text)});
  std::string host, port;
  // A bracketed IPv6 literal such as "[::1]:2121" keeps its brackets for the URL authority, and
  // anything after ']' must start with ':'.
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos) ThrowPlain(kErrInvalidArgument, invalid);
    host = text.substr(1, close - 1);
    std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') ThrowPlain(kErrInvalidArgument, invalid);
      port = rest.substr(1);
    }
    if (host.empty() || host.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
      ThrowPlain(kErrInvalidArgument, invalid);
    host = "[" + host + "]";
  } else {
    // Only the first ':' splits, so an unbracketed IPv6 address is refused, as an empty host or a
    // bad port.
    const std::size_t colon = text.find(':');
    host = text.substr(0, colon);
    if (colon != std::string::npos) port = text.substr(colon + 1);
    if (host.empty()) ThrowPlain(kErrInvalidArgument, invalid);
    for (unsigned char c : host) {
      // Bytes from 0x80 up pass, so a UTF-8 host name is accepted as typed.
      const bool ok = c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_';
      if (!ok) ThrowPlain(kErrInvalidArgument, invalid);
    }
  }
  // A trailing ':' with nothing after it is a bad port, as is anything outside 1..65535; at most
  // five digits keeps stol in range, and to_string drops leading zeros ("00021" becomes "21").
  if (!port.empty() || text.back() == ':') {
    const bool digits = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos;
    const long number = digits ? std::stol(port) : 0;
    if (number < 1 || number > 65535) ThrowPlain(kErrInvalidArgument, Say(language, Message::BadPort, {Quoted(text)}));
    port = std::to_string(number);
  }
  HostPort out;
  out.urlAuthority = port.empty() ? host : host + ":" + port;
  out.display = text;
  // Without a port, the authority carries none and the control connection keeps the default of 21.
  if (!port.empty()) out.port = std::stoi(port);
  return out;
}

}  // namespace zftp::paths
