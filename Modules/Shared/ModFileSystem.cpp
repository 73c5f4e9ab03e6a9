#include "ModFileSystem.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "Com/BStr.h"

#include "Text/Locale.h"

namespace zelmar::shared {

namespace zc = zcontrols;

std::u16string StripNull(std::u16string_view text) {
  auto nul = text.find(u'\0');
  return std::u16string(nul == std::u16string_view::npos ? text : text.substr(0, nul));
}

namespace {

// The folder a node stands for: the texts from the top node down, joined by "/", with "/"
// appended unless the path already ends with one.
std::u16string FolderPathOf(const zc::Node& node) {
  std::vector<const zc::Node*> chain;
  for (const zc::Node* n = &node; n; n = n->Parent()) chain.push_back(n);
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (it != chain.rbegin()) path += u'/';
    path += (*it)->Text();
  }
  if (path.empty() || path.back() != u'/') path += u'/';
  return path;
}

// The key of a sub-folder node: folder path, name and "Dir". The tree compares keys without case,
// so a sibling whose name differs only in case gets a numbered key ("...Dir#2") rather than a
// refusal; a key taken by exactly the same text is a node filled twice, and is refused as such.
std::u16string FreeKey(const zc::TreeView& tree, std::u16string key) {
  const zc::Node* taken = tree.Nodes().Find(key);
  if (!taken || taken->Key() == key) return key;
  for (int n = 2;; ++n) {
    std::u16string numbered = key + u"#" + zcom::Utf8ToUtf16(std::to_string(n));
    if (!tree.Nodes().Find(numbered)) return numbered;
  }
}

void Fill(zc::TreeView& tree, zc::Node& parent, std::u16string folder, const zcom::Variant& image,
          const zcom::Variant& selectedImage, bool collapse, const SubFolderLister& list) {
  // Read the whole level first: one folder search open at a time, however deep the tree. The
  // listing gives the folders without a look-up per entry.
  std::vector<std::u16string> names;
  list(folder, &names);

  const zcom::Variant relative = parent.Key().empty() ? zcom::Variant(static_cast<std::int32_t>(parent.Index()))
                                                      : zcom::Variant(std::u16string_view(parent.Key()));
  for (const auto& name : names) {
    std::u16string key = FreeKey(tree, folder + name + u"Dir");
    zc::Node& child = tree.Nodes().Add(relative, zcom::Variant(static_cast<std::int32_t>(zc::tvwChild)),
                                       zcom::Variant(std::u16string_view(key)),
                                       zcom::Variant(std::u16string_view(name)), image, selectedImage);
    Fill(tree, child, folder + name + u'/', image, selectedImage, collapse, list);
  }
  parent.SetSorted(true);
  if (collapse) parent.SetExpanded(false);
}
}  // namespace

void AddSubFolders(zc::TreeView& tree, zc::Node& parent, const zcom::Variant& image,
                   const zcom::Variant& selectedImage) {
  Fill(tree, parent, FolderPathOf(parent), image, selectedImage, false, zfiles::ListSubFolders);
}

void AddSubFolders(zc::TreeView& tree, zc::Node& parent, const SubFolderLister& list) {
  Fill(tree, parent, FolderPathOf(parent), zcom::Variant::Missing(), zcom::Variant::Missing(), true, list);
}

std::u16string FileDateText(const zfiles::FileTime& time) {
  zfiles::FileTime local = 0;  // a failed conversion leaves 1 January 1601
  ztext::FileTimeToLocalFileTime(time, &local);
  ztext::SystemTime st;
  if (!ztext::FileTimeToSystemTime(local, &st)) return u"";
  return ztext::FormatShortDate(st.year, st.month, st.day);
}

std::u16string FileSizeText(std::uint64_t bytes) {
  return ztext::FormatGroupedNumber(static_cast<double>(bytes) / 1000.0 + 0.5) + u" Ko";
}

bool LiesReallyInside(const std::u16string& path, const std::u16string& folder) {
  if (!zfiles::IsPathText(path) || !zfiles::IsPathText(folder)) return false;
  char* realPath = ::realpath(zcom::Utf16ToUtf8Lossless(path).c_str(), nullptr);
  char* realFolder = ::realpath(zcom::Utf16ToUtf8Lossless(folder).c_str(), nullptr);
  bool inside = false;
  if (realPath && realFolder) {
    std::string p(realPath), f(realFolder);
    if (f.size() > 1) f += '/';
    inside = (p + '/').compare(0, f.size(), f) == 0;
  }
  std::free(realPath);
  std::free(realFolder);
  return inside;
}

}  // namespace zelmar::shared
