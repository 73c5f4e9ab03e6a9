// The rows of the tag tree: each branch is a constant table walked in order by the driver.
#pragma once
#include <cstdint>
#include <span>

namespace zelmar::localizer::tagtree {

enum RowFlags : std::uint8_t {
  kExpandedImage6 = 1,  // ExpandedImage 6 right after the addition
  kExpanded = 2,        // then Expanded True
};

// One node: added with Nodes.Add(parent, tvwChild, key, text, image) (parent and relationship left
// out at the top level, key left out when null), then its settings in the order ExpandedImage,
// Expanded, Tag.
struct Row {
  const char16_t* parent;  // key of the parent; nullptr = top level
  const char16_t* key;     // nullptr = no key
  const char16_t* fr;      // French text
  const char16_t* en;      // English text; nullptr = the French text serves both
  const char16_t* image;   // image key
  std::int16_t tag;        // command number written as the Tag; 0 = no Tag
  std::uint8_t flags;      // RowFlags
};

// Branch tables, one function per table (HtmlTree.cpp, MathTree.cpp, ... hold them).
std::span<const Row> HtmlTagsFr();
std::span<const Row> HtmlTagsEn();
std::span<const Row> MathTags();
std::span<const Row> HtmlObjectModel();
std::span<const Row> NetscapeObjects();
std::span<const Row> JavaScriptTags();
std::span<const Row> VBScriptHead();
std::span<const Row> VBScriptCategoriesFr();
std::span<const Row> VBScriptCategoriesEn();
std::span<const Row> VBScriptTail();
std::span<const Row> SsiTags();
std::span<const Row> AspTags();

}  // namespace zelmar::localizer::tagtree
