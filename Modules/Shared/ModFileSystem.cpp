#include "ModFileSystem.h"

#include <vector>

#include "Controls/Locale.h"

namespace zshared {

namespace zc = zcontrols;

std::u16string StripNull(std::u16string_view text) {
  auto nul = text.find(u'\0');
  return std::u16string(nul == std::u16string_view::npos ? text : text.substr(0, nul));
}

namespace {
void Fill(zc::TreeView& tree, zc::Node& parent, const zcom::Variant& image, const zcom::Variant& selectedImage,
          bool collapse) {
  std::u16string folder = parent.FullPath();
  if (folder.empty() || folder.back() != u'\\') folder += u'\\';

  // Read the whole level first: one folder search open at a time, however deep the tree.
  std::vector<std::u16string> names;
  names.reserve(200);
  std::vector<zc::fs::FindData> entries;
  if (zc::fs::ListFolder(folder, &entries)) {
    for (const auto& e : entries) {
      std::u16string name = StripNull(e.name);
      if (name == u"." || name == u"..") continue;
      if (e.attributes == zc::fs::kAttrInvalid || !(e.attributes & zc::fs::kAttrDirectory)) continue;
      names.push_back(std::move(name));
    }
  }

  const zcom::Variant relative = parent.Key().empty() ? zcom::Variant(static_cast<std::int32_t>(parent.Index()))
                                                      : zcom::Variant(std::u16string_view(parent.Key()));
  for (const auto& name : names) {
    std::u16string key = folder + name + u"Dir";
    zc::Node& child = tree.Nodes().Add(relative, zcom::Variant(static_cast<std::int32_t>(zc::tvwChild)),
                                       zcom::Variant(std::u16string_view(key)), zcom::Variant(std::u16string_view(name)),
                                       image, selectedImage);
    Fill(tree, child, image, selectedImage, collapse);
  }
  parent.SetSorted(true);
  if (collapse) parent.SetExpanded(false);
}
}  // namespace

void AddSubFolders(zc::TreeView& tree, zc::Node& parent, const zcom::Variant& image, const zcom::Variant& selectedImage) {
  Fill(tree, parent, image, selectedImage, false);
}

void AddSubFolders(zc::TreeView& tree, zc::Node& parent) {
  Fill(tree, parent, zcom::Variant::Missing(), zcom::Variant::Missing(), true);
}

std::u16string FileDateText(const zc::fs::FileTime& time) {
  zc::fs::FileTime local = 0;  // a failed conversion leaves 1 January 1601
  zc::FileTimeToLocalFileTime(time, &local);
  zc::SystemTime st;
  if (!zc::FileTimeToSystemTime(local, &st)) return u"";
  return zc::FormatShortDate(st.year, st.month, st.day);
}

std::u16string FileSizeText(std::uint64_t bytes) {
  return zc::FormatGroupedNumber(static_cast<double>(bytes) / 1000.0 + 0.5) + u" Ko";
}

}  // namespace zshared
