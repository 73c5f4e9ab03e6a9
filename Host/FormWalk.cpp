#include "FormWalk.h"

#include <unordered_map>

#include "Command.h"
#include "Ftp/FtpListing.h"

namespace zhost {

namespace zc = zcontrols;

bool ClickNode(zc::TreeView& tree, zc::Node& node) {
  node.EnsureVisible();
  const float y = tree.RowCentre(node);
  if (y < 0) return false;
  tree.ClickAt(1.0f, y);
  return true;
}

namespace {
// Where each text stands among a node's children, as last read. A remembered place is used only
// while the child there still has that text; otherwise the node's children are read again (they
// changed), so nothing remembered is ever taken on trust.
using Places = std::unordered_map<std::u16string, std::size_t>;
std::unordered_map<const zc::Node*, Places>& PlacesByNode() {
  static std::unordered_map<const zc::Node*, Places> places;
  return places;
}
}  // namespace

zc::Node* ChildNamed(zc::Node* node, std::u16string_view text) {
  if (!node) return nullptr;
  const std::vector<zc::Node*>& children = node->ChildNodes();
  Places& places = PlacesByNode()[node];
  auto remembered = [&]() -> zc::Node* {
    auto it = places.find(std::u16string(text));
    if (it == places.end() || it->second >= children.size() || children[it->second]->Text() != text) return nullptr;
    return children[it->second];
  };
  if (zc::Node* child = remembered()) return child;
  places.clear();
  for (std::size_t i = children.size(); i-- > 0;) places[children[i]->Text()] = i;  // the first of equal texts
  return remembered();
}

zc::Node* NodeAtPath(zc::TreeView& tree, const std::vector<std::u16string>& names,
                     const std::function<bool(zc::Node&)>& open, std::size_t* stoppedAt,
                     zc::Node* (*childNamed)(zc::Node*, std::u16string_view)) {
  zc::Node* node = tree.Nodes().Find(u"Root");
  for (std::size_t i = 0; node && i < names.size(); ++i) {
    zc::Node* next = childNamed(node, names[i]);
    if (!next || (open && !open(*next))) {
      if (stoppedAt) *stoppedAt = i;
      return nullptr;
    }
    node = next;
  }
  if (!node && stoppedAt) *stoppedAt = 0;
  return node;
}

std::string Shown(std::u16string_view caption) { return "'" + Escape(zc::WithoutAccessKeys(caption)) + "'"; }

zc::ListItem* RowNamed(zc::ListView& list, std::u16string_view text) {
  return list.FindItemExact(std::u16string(text));
}

namespace {
// The name's bytes as the FTP client shows a name it lists: UTF-8 decoded, else read as Latin-1.
std::u16string ReadAsListed(std::u16string_view name) {
  return zftp::listing::DisplayName(zcom::Utf16ToUtf8Lossless(name));
}
}  // namespace

zc::Node* RemoteChild(zc::Node* node, std::u16string_view name) {
  zc::Node* child = ChildNamed(node, name);
  return child ? child : ChildNamed(node, ReadAsListed(name));
}

zc::ListItem* RemoteRow(zc::ListView& list, std::u16string_view name) {
  zc::ListItem* row = RowNamed(list, name);
  return row ? row : RowNamed(list, ReadAsListed(name));
}

}  // namespace zhost
