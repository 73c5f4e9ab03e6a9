// How zhost's built-in users find their way in a window: controls by name through the forms
// engine's own lookup (so that the host needs no window's header), tree nodes by path and list
// rows by their exact text, as a person reads them on the screen.
//
//   zc::Node* folder = NodeAtPath(tree, {u"docs", u"old"}, [&](zc::Node& n) { return ClickNode(tree, n); });
//   zc::ListItem* row = RowNamed(files, u"index.htm");   // not "Index.htm"
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Controls/ListView.h"
#include "Controls/TreeView.h"
#include "Forms/Form.h"

namespace zhost {

// The form's control of that name and type (inside frames too), or nullptr.
template <class T>
T* FindControl(zforms::Form& f, std::u16string_view name) {
  return f.FindControl<T>(name);
}

// Clicks the node's row, as a person would (scrolling it into view first); false when it has no row.
bool ClickNode(zcontrols::TreeView& tree, zcontrols::Node& node);

// The child of `node` whose text is exactly `text` (a folder seen on the screen), or nullptr (also
// for a null node); from the places of the node's children by text, read once while they stay as
// they are, so at a constant cost however many siblings it has.
zcontrols::Node* ChildNamed(zcontrols::Node* node, std::u16string_view text);

// Walks from the tree's root node (key "Root") down `names`, each the exact text of a child of the
// node before, and gives the last node. `open`, when given, is called on each node on the way, as a
// person opens the folder to see its children (it gives false to stop). nullptr when a name is not
// found or `open` stopped; *stoppedAt (when given) is then the index of that name.
// `childNamed` finds each name among a node's children (ChildNamed, or RemoteChild for the server's
// folders).
zcontrols::Node* NodeAtPath(zcontrols::TreeView& tree, const std::vector<std::u16string>& names,
                            const std::function<bool(zcontrols::Node&)>& open = {}, std::size_t* stoppedAt = nullptr,
                            zcontrols::Node* (*childNamed)(zcontrols::Node*, std::u16string_view) = ChildNamed);

// A caption as the window shows it, quoted and escaped as Escape does, for messages that name a
// button or a menu command in the window's own words and language: "&Supprimer le dossier..." gives
// "'Supprimer le dossier...'" ("&&" is one "&").
std::string Shown(std::u16string_view caption);

// The first row whose text is exactly `text` (letter case counts: "index.htm" never finds
// "Index.htm"), or nullptr; from the list's own index, so at a constant cost however long the list.
zcontrols::ListItem* RowNamed(zcontrols::ListView& list, std::u16string_view text);

// The child or row of an FTP window's remote tree or list for a name given on the command line
// (its bytes as PathArgument keeps them, a byte that is not UTF-8 as U+DC80..U+DCFF): the FTP
// client lists the server's name of those bytes so, or, when they are not UTF-8, read as Latin-1
// (zftp::listing::DisplayName); the first of the two found.
zcontrols::Node* RemoteChild(zcontrols::Node* node, std::u16string_view name);
zcontrols::ListItem* RemoteRow(zcontrols::ListView& list, std::u16string_view name);

}  // namespace zhost
