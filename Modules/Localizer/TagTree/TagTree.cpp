#include "TagTree.h"

#include <new>
#include <span>
#include <string>
#include <utility>

#include "Com/ComError.h"
#include "Controls/Screen.h"
#include "Controls/TreeView.h"
#include "TagTree/TagTreeRows.h"

namespace zelmar::localizer {

namespace {

using tagtree::Row;
using zcom::Variant;
using zcontrols::Node;
using zcontrols::TreeView;

constexpr std::int32_t kFrench = 1;

// The driver's own nodes: the "Html" root, added before the HTML and math branches, and the
// "Script" root with its three commands, added after them.
constexpr Row kHtmlRoot[] = {
    {nullptr, u"Html", u"Html", nullptr, u"Ferme", 0, tagtree::kExpandedImage6 | tagtree::kExpanded},
};
constexpr Row kScriptRoot[] = {
    {nullptr, u"Script", u"Script", nullptr, u"Ferme", 0, tagtree::kExpandedImage6 | tagtree::kExpanded},
    {u"Script", nullptr, u"Quillet", nullptr, u"ScriptObject", 144, 0},
    {u"Script", nullptr, u"Script : Option pour Navigateurs Incompatibles", u"NoScript", u"ScriptObject", 131, 0},
    {u"Script", nullptr, u"Server", nullptr, u"ScriptObject", 143, 0},
};
std::span<const Row> HtmlRoot() { return kHtmlRoot; }
std::span<const Row> ScriptRoot() { return kScriptRoot; }

enum class Only { Both, French, English };

struct Step {
  std::span<const Row> (*rows)();
  Only only;
};

// The fill, in order. The branch builders after the "Script" root run in both languages; the
// extra-tags step at the end adds nothing and has no row here.
constexpr Step kFill[] = {
    {HtmlRoot, Only::Both},
    {tagtree::HtmlTagsFr, Only::French},
    {tagtree::HtmlTagsEn, Only::English},
    {tagtree::MathTags, Only::Both},
    {ScriptRoot, Only::Both},
    {tagtree::HtmlObjectModel, Only::Both},
    {tagtree::NetscapeObjects, Only::Both},
    {tagtree::JavaScriptTags, Only::Both},
    {tagtree::VBScriptHead, Only::Both},
    {tagtree::VBScriptCategoriesFr, Only::French},
    {tagtree::VBScriptCategoriesEn, Only::English},
    {tagtree::VBScriptTail, Only::Both},
    {tagtree::SsiTags, Only::Both},
    {tagtree::AspTags, Only::Both},
};

Variant TextOf(const char16_t* s) { return s ? Variant(s) : Variant::Missing(); }

// Adds the rows under the error rule: a refused node is skipped with its own settings, a setting
// that fails is skipped, and the walk goes on.
void AddRows(zcontrols::NodeCollection& nodes, std::span<const Row> rows, bool french) {
  static const Variant kChild(static_cast<std::int32_t>(zcontrols::tvwChild));
  static const Variant kExpandedImageIndex(static_cast<std::int16_t>(6));
  for (const Row& r : rows) {
    Node* node = nullptr;
    try {
      node = &nodes.Add(TextOf(r.parent), r.parent ? kChild : Variant::Missing(), TextOf(r.key),
                        Variant(french || !r.en ? r.fr : r.en), Variant(r.image));
    } catch (...) {
      continue;
    }
    if (r.flags & tagtree::kExpandedImage6) {
      try {
        node->SetExpandedImage(kExpandedImageIndex);
      } catch (...) {
      }
    }
    if (r.flags & tagtree::kExpanded) {
      try {
        node->SetExpanded(true);
      } catch (...) {
      }
    }
    if (r.tag) {
      try {
        std::string digits = std::to_string(r.tag);
        node->SetTag(Variant(std::u16string(digits.begin(), digits.end())));
      } catch (...) {
      }
    }
  }
}

// The caller's reference is let go and set to no object.
void ReleaseCallerReference(zcom::IUnknown** ref) {
  if (*ref) std::exchange(*ref, nullptr)->Release();
}

struct MetaRow {
  const char16_t* parent;
  const char16_t* key;  // also the Tag
  const char16_t* image;
  const char16_t* fr;
  const char16_t* en;
};

constexpr MetaRow kMeta[] = {
    {nullptr, u"Author", u"Author", u"Auteur du Document", u"Author"},
    {nullptr, u"Description", u"Description", u"Description du Document", u"Description"},
    {nullptr, u"Keywords", u"Keywords", u"Mot(s)-Clé", u"Keywords"},
    {nullptr, u"Expires", u"Expires", u"Date d'Expiration", u"Expires"},
    {nullptr, u"Refresh", u"Refresh", u"Raffraichissement", u"Refresh"},
    {u"Refresh", u"Refresh1", u"Refresh", u"Document en Cours", u"Current Document"},
    {u"Refresh", u"Refresh2", u"Refresh", u"Document(s) Externe(s)", u"External(s) Document(s)"},
    {nullptr, u"Reply-To", u"Reply-To", u"Adresse de Retour", u"Reply-To"},
    {nullptr, u"Pics", u"Pics", u"PICS-Label", u"PICS-Label"},
};

}  // namespace

zcom::HRESULT GetAllTagsList(zcom::IUnknown** treeView, std::int32_t language) {
  if (!treeView) return zcom::S_OK;
  zcom::ComPtr<TreeView> tree = TreeView::From(*treeView);
  if (!tree) return zcom::S_OK;  // not a tree view: nothing changes

  const bool french = language == kFrench;
  zcontrols::Screen::SetMousePointer(zcontrols::kHourglass);
  auto& nodes = tree->Nodes();
  try {
    nodes.Clear();
  } catch (...) {
  }
  for (const Step& step : kFill) {
    if ((step.only == Only::French && !french) || (step.only == Only::English && french)) continue;
    try {
      AddRows(nodes, step.rows(), french);
    } catch (...) {
    }
  }
  try {
    nodes.Item(1).EnsureVisible();
  } catch (...) {
  }
  ReleaseCallerReference(treeView);
  zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
  return zcom::S_OK;
}

zcom::HRESULT AddMetaWizard(zcom::IUnknown** treeView, std::int32_t language) {
  if (!treeView) return zcom::S_OK;
  zcom::ComPtr<TreeView> tree = TreeView::From(*treeView);
  if (!tree) return zcom::S_OK;  // not a tree view: nothing changes

  const bool french = language == kFrench;
  static const Variant kChild(static_cast<std::int32_t>(zcontrols::tvwChild));
  try {
    auto& nodes = tree->Nodes();
    for (const MetaRow& m : kMeta) {
      Node& node = nodes.Add(TextOf(m.parent), m.parent ? kChild : Variant::Missing(), Variant(m.key),
                             Variant(french ? m.fr : m.en), Variant(m.image));
      node.SetTag(Variant(m.key));
    }
  } catch (const zcom::ComError& e) {
    return zcom::StatusOf(e);  // the nodes added so far stay; the caller keeps its reference
  } catch (const std::bad_alloc&) {
    return zcom::E_OUTOFMEMORY;
  } catch (...) {
    return zcom::E_FAIL;
  }
  ReleaseCallerReference(treeView);
  return zcom::S_OK;
}

}  // namespace zelmar::localizer
