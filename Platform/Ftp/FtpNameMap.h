// The FTP client's table of names: how the server's bytes of a name are shown and how a shown
// name or path is turned back into the server's bytes, and the sizes of the last listing.
//
// A name that is UTF-8 is shown decoded and needs no entry. Any other name is shown decoded as
// Latin-1, or, when that text is already taken by a UTF-8 name of the same listing, with its
// undecodable bytes as lone surrogates; either way the table remembers which bytes it stands for,
// per parent folder, until Clear. Paths are "/" separated byte strings as in FtpPaths.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace zftp {

class NameMap {
 public:
  // Forgets every name and size (a new session).
  void Clear();

  // The text shown for entry `bytes` of folder `parent`. `utf8Names` holds the shown names of the
  // same listing that are UTF-8, which a Latin-1 reading must not imitate.
  std::u16string ShowName(const std::string& parent, const std::string& bytes,
                          const std::unordered_set<std::u16string>& utf8Names);

  // A path as the user gives it (shown names, "/" separated, relative to `folder` unless it starts
  // with "/") -> the normalised path in the server's bytes.
  std::string ServerPath(std::u16string_view value, const std::string& folder) const;
  // A path in the server's bytes -> its shown text.
  std::u16string ShownPath(const std::string& path) const;

  // Sizes announced by the last listing, by the entry's full path in the server's bytes.
  void ForgetSizes() { sizes_.clear(); }
  void RememberSize(const std::string& path, std::int64_t length) { sizes_[path] = length; }
  std::optional<std::int64_t> ListedSize(const std::string& path) const;

 private:
  static std::string Key(const std::string& parent, std::string_view name);

  // Keys: the parent folder's bytes, "\0", then the name's bytes (shownAs_) or the shown name in
  // lossless UTF-8 (bytesOf_).
  std::unordered_map<std::string, std::u16string> shownAs_;
  std::unordered_map<std::string, std::string> bytesOf_;
  std::unordered_map<std::string, std::int64_t> sizes_;
};

}  // namespace zftp
