/*
 * Maps between the bytes of server names and the text shown for them, and keeps the file sizes of
 * the last listing. ShowName records non-UTF-8 names in both directions, keyed by parent path.
 * ServerPath and ShownPath walk a path part by part and use those records to turn shown text back
 * into server bytes, and the reverse.
 */
#include "Ftp/FtpNameMap.h"

#include "Com/BStr.h"
#include "Ftp/FtpListing.h"
#include "Ftp/FtpPaths.h"

namespace zftp {

using paths::JoinPath;
using paths::NormalizePath;

void NameMap::Clear() {
  shownAs_.clear();
  bytesOf_.clear();
  sizes_.clear();
}

// The zero byte separates parent from name, so parent "a" with name "bc" gives a different key
// from "ab" with "c".
std::string NameMap::Key(const std::string& parent, std::string_view name) { return parent + '\0' + std::string(name); }

std::u16string NameMap::ShowName(const std::string& parent, const std::string& bytes,
                                 const std::unordered_set<std::u16string>& utf8Names) {
  // UTF-8 names need no record, since their shown text converts back to the same bytes.
  if (listing::IsUtf8(bytes)) return zcom::Utf8ToUtf16(bytes);
  std::u16string shown = listing::DisplayName(bytes);
  if (utf8Names.count(shown)) shown = zcom::Utf8ToUtf16Lossless(bytes);
  shownAs_[Key(parent, bytes)] = shown;
  bytesOf_[Key(parent, zcom::Utf16ToUtf8Lossless(shown))] = bytes;
  return shown;
}

std::string NameMap::ServerPath(std::u16string_view value, const std::string& folder) const {
  // A value starting with '/' is taken from the root; any other value is relative to `folder`.
  std::string path = value.empty() || value.front() != u'/' ? folder : std::string("/");
  std::size_t pos = 0;
  while (pos <= value.size()) {
    std::size_t end = value.find(u'/', pos);
    if (end == std::u16string_view::npos) end = value.size();
    const std::u16string_view part = value.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      path = NormalizePath(path.empty() ? std::string("..") : path + "/..");
      continue;
    }
    const std::string lossless = zcom::Utf16ToUtf8Lossless(part);
    // Each part is looked up under the path built so far, so a part found in one folder is not
    // reused in another.
    const auto known = bytesOf_.find(Key(path, lossless));
    path = JoinPath(path, known != bytesOf_.end() ? known->second : lossless);
  }
  return NormalizePath(path);
}

std::u16string NameMap::ShownPath(const std::string& path) const {
  const bool absolute = !path.empty() && path.front() == '/';
  std::u16string out = absolute ? u"/" : u"";
  std::string parent = absolute ? "/" : "";
  std::size_t pos = parent.size();
  bool first = true;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(pos, end - pos);
    pos = end + 1;
    if (!first) out += u'/';
    first = false;
    // A part with no record is shown by its bytes, as UTF-8 or Latin-1.
    const auto known = shownAs_.find(Key(parent, part));
    out += known != shownAs_.end() ? known->second : listing::DisplayName(part);
    parent = JoinPath(parent, part);
  }
  return out;
}

std::optional<std::int64_t> NameMap::ListedSize(const std::string& path) const {
  const auto found = sizes_.find(path);
  if (found == sizes_.end()) return std::nullopt;
  return found->second;
}

}  // namespace zftp
