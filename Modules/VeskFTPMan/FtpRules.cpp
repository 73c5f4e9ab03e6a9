/*
 * Holds the site manager's stateless rules for stored settings, listing entries, remote paths,
 * local names, name length and transfer mode. They take only strings and numbers and return
 * values, so each can be checked apart from the window. Remote paths are either absolute from the
 * server root or relative to the login folder, depending on whether the root text below the host
 * starts with a slash.
 */
#include "FtpRules.h"

#include <array>

#include "Com/BStr.h"
#include "Ftp/EzFtp.h"
#include "Rfc/ZRRfc.h"
#include "Text/Unseen.h"

namespace zelmar::ftp {

namespace {
bool IsBlank(char16_t c) { return c == u' '; }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }
}  // namespace

std::u16string NormaliseFtpRoot(std::u16string_view value) {
  bool blank = true;
  for (char16_t c : value)
    if (!IsBlank(c)) blank = false;
  if (blank) return {};
  std::u16string v(value);
  static constexpr std::u16string_view kScheme = u"ftp://";
  // The scheme is stripped only when something follows it.
  if (v.size() > kScheme.size()) {
    bool scheme = true;
    for (std::size_t i = 0; i < kScheme.size(); ++i)
      if (Lower(v[i]) != kScheme[i]) scheme = false;
    if (scheme) v.erase(0, kScheme.size());
  }
  if (!v.empty() && v.back() == u'/') v.pop_back();
  return v;
}

bool ConnectEnabled(std::u16string_view host, std::u16string_view user, std::u16string_view password) {
  return !host.empty() && !user.empty() && !password.empty();
}

std::optional<Credentials> ResolveSaveTarget(const std::optional<std::u16string>& hostArg,
                                             const std::optional<std::u16string>& userArg,
                                             const std::optional<std::u16string>& passwordArg,
                                             std::u16string_view storedRoot, std::u16string_view storedLogin,
                                             std::u16string_view storedPassword) {
  // Each field falls back to its stored value on its own. There is no target only when host or
  // user is missing and the stored root or login is empty; an empty password is accepted.
  if ((!hostArg || !userArg) && (storedRoot.empty() || storedLogin.empty())) return std::nullopt;
  Credentials c;
  c.host = hostArg ? *hostArg : std::u16string(storedRoot);
  c.user = userArg ? *userArg : std::u16string(storedLogin);
  c.password = passwordArg ? *passwordArg : std::u16string(storedPassword);
  return c;
}

EntryKind ClassifyEntry(std::int32_t attributes, bool skipDirectories) {
  // When directories are skipped, only entries with the normal bit count, and then as files.
  if (skipDirectories) return (attributes & kAttrNormal) ? EntryKind::File : EntryKind::None;
  // The directory bit is tested before the normal bit, and zero attributes also mean a folder.
  if ((attributes & kAttrDirectory) || attributes == 0) return EntryKind::Folder;
  if (attributes & kAttrNormal) return EntryKind::File;
  return EntryKind::None;
}

std::u16string RootText(std::u16string_view host, std::u16string_view directory) {
  std::u16string t(host);
  t += directory;
  return t;
}

// Example: full path "host/www" with host length 4 gives "/www". A path no longer than the host
// gives "/".
std::u16string RemotePathOfNode(std::u16string_view fullPath, std::size_t hostLength) {
  std::u16string p(hostLength < fullPath.size() ? fullPath.substr(hostLength) : std::u16string_view());
  if (p.empty() || p.front() != u'/') p.insert(p.begin(), u'/');
  return p;
}

// Example with the login folder at the root, "host": the path "host/img" gives "img", and the root
// node itself gives the empty path.
std::u16string RemotePathOfNode(std::u16string_view fullPath, std::size_t hostLength, std::u16string_view rootText) {
  const std::u16string_view start = hostLength < rootText.size() ? rootText.substr(hostLength) : std::u16string_view();
  if (start.starts_with(u'/')) return RemotePathOfNode(fullPath, hostLength);
  std::u16string_view below =
      rootText.size() < fullPath.size() ? fullPath.substr(rootText.size()) : std::u16string_view();
  while (below.starts_with(u'/')) below.remove_prefix(1);
  return std::u16string(below);
}

// Runs of slashes collapse to one: "a//b///c" becomes "a/b/c".
std::u16string ServerPath(std::u16string_view path) {
  std::u16string out;
  for (char16_t c : path)
    if (c != u'/' || !out.ends_with(u'/')) out += c;
  return out;
}

// Climbs one "../" for each non-empty part that is not "." in the current directory. Example:
// current "a/./b" and path "x" give "../../x".
std::u16string PathFromCurrent(std::u16string_view loginRelative, std::u16string_view currentDirectory) {
  if (loginRelative.empty() || loginRelative.starts_with(u'/') || currentDirectory.starts_with(u'/'))
    return std::u16string(loginRelative);
  std::u16string path;
  std::size_t pos = 0;
  while (pos < currentDirectory.size()) {
    std::size_t end = currentDirectory.find(u'/', pos);
    if (end == std::u16string_view::npos) end = currentDirectory.size();
    const std::u16string_view part = currentDirectory.substr(pos, end - pos);
    if (part == u"..") return std::u16string(loginRelative);  // not below the login folder: cannot say
    if (!part.empty() && part != u".") path += u"../";
    pos = end + 1;
  }
  return path + std::u16string(loginRelative);
}

// Keeps the part after the last slash or backslash and drops invisible characters. An empty result
// for "." or ".." means there is no usable name.
std::u16string ProposedDownloadName(std::u16string_view remoteName) {
  auto sep = remoteName.find_last_of(u"/\\");
  if (sep != std::u16string_view::npos) remoteName.remove_prefix(sep + 1);
  std::u16string name = ztext::WithoutUnseen(remoteName, ztext::Unseen::Invisible);
  if (name == u"." || name == u"..") return {};
  return name;
}

// Example: "é" counts as 2 bytes.
std::size_t ServerNameBytes(std::u16string_view name) { return zcom::Utf16ToUtf8Lossless(name).size(); }

bool FitsServerName(std::u16string_view name) { return ServerNameBytes(name) <= zftp::kMaxNameBytes; }

bool IsAsciiContentType(std::u16string_view type) {
  // "text/" may appear anywhere in the type.
  return type == u"application/x-perl" || type.find(u"text/") != std::u16string_view::npos ||
         type == u"application/x-cdf";
}

bool IsAsciiFile(std::u16string_view fileName) { return IsAsciiContentType(zrfc::ContentTypeOf(fileName)); }

std::u16string FileIconKey(std::u16string_view type, std::u16string_view extension) {
  static constexpr std::array<std::u16string_view, 9> kHtmlTypes = {
      u"text/html", u"text/asp",          u"text/javascript", u"text/vbscript",     u"text/tcl",
      u"text/xsl",  u"application/x-cdf", u"text/css",        u"application/x-perl"};
  for (auto t : kHtmlTypes)
    if (type == t) return u"HtmlFile";
  // A plain-text ".htx" file gets the HTML icon.
  if (type == u"text/plain") return extension == u".htx" ? u"HtmlFile" : u"TextFile";
  return u"OtherFile";
}

}  // namespace zelmar::ftp
