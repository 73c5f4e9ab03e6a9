/*
 * Keeps pictures as owned records in a vector, numbered 1..Count, beside a hash map from key to
 * the same records for lookups that ignore case. Renumber rewrites every index field after each
 * insert or erase, so a record's index always equals its position plus one. Variant arguments are
 * dereferenced first, then read as a key when they hold a string and as an index otherwise.
 */
#include "Controls/ImageList.h"

#include <unicode/uchar.h>

namespace zcontrols {

namespace {

// Simple case folding of one UTF-16 unit: ASCII by arithmetic, other units through ICU's
// u_foldCase.
inline char16_t Fold(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  if (c >= 0xD800 && c <= 0xDFFF) return c;  // surrogate halves compare as they are
  return static_cast<char16_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

}  // namespace

std::size_t KeyHash::operator()(std::u16string_view key) const noexcept {
  std::size_t h = 1469598103934665603ull;
  // Each unit is folded before mixing, so two keys that KeysEqual accepts hash alike, as the
  // unordered map needs.
  for (char16_t c : key) h = (h ^ Fold(c)) * 1099511628211ull;
  return h;
}

bool KeysEqual(std::u16string_view a, std::u16string_view b) noexcept {
  // Different lengths never match, because folding maps one unit to one unit.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool KeyEqual::operator()(std::u16string_view a, std::u16string_view b) const noexcept { return KeysEqual(a, b); }

zcom::ComPtr<ImageList> ImageList::Create() { return zcom::ComPtr<ImageList>::Attach(new ImageList()); }

ListImage& ImageList::Add(std::u16string_view key, std::u16string_view picture, std::int32_t index) {
  // Index 0 and Count+1 both append. With 3 images, index 2 puts the new one second, and the old
  // second and third become 3 and 4.
  if (index < 0 || index > Count() + 1) throw zcom::ComError(ControlErrors::kIndexOutOfBounds, "Index out of bounds");
  // Both checks run before any change, so a failing Add leaves the list as it was.
  if (!key.empty() && byKey_.find(key) != byKey_.end())
    throw zcom::ComError(ControlErrors::kKeyNotUnique, "Key is not unique in collection");
  auto img = std::make_unique<ListImage>();
  img->key = std::u16string(key);
  img->picture = std::u16string(picture);
  ListImage* raw = img.get();
  std::size_t at = index == 0 ? images_.size() : static_cast<std::size_t>(index - 1);
  images_.insert(images_.begin() + static_cast<std::ptrdiff_t>(at), std::move(img));
  // The map holds raw pointers to the heap records, which stay valid when the vector moves its
  // elements.
  if (!raw->key.empty()) byKey_.emplace(raw->key, raw);
  Renumber();
  return *raw;
}

void ImageList::Renumber() {
  for (std::size_t i = 0; i < images_.size(); ++i) images_[i]->index = static_cast<std::int32_t>(i + 1);
}

ListImage& ImageList::Item(std::int32_t index) {
  if (!Has(index)) throw zcom::ComError(ControlErrors::kIndexOutOfBounds, "Index out of bounds");
  return *images_[static_cast<std::size_t>(index - 1)];
}

ListImage& ImageList::Item(std::u16string_view key) {
  if (auto* p = Find(key)) return *p;
  throw zcom::ComError(ControlErrors::kElementNotFound, "Element not found");
}

ListImage& ImageList::Item(const zcom::Variant& indexOrKey) {
  const zcom::Variant& v = indexOrKey.Deref();
  if (v.Type() == zcom::VarType::Str) return Item(zcom::BstrView(v.StrVal()));
  std::int32_t i = 0;
  if (zcom::Failed(v.ToI4(&i))) throw zcom::ComError(ControlErrors::kTypeMismatch, "Type mismatch");
  return Item(i);
}

ListImage* ImageList::Find(std::u16string_view key) noexcept {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

bool ImageList::Holds(const zcom::Variant& indexOrKey) const noexcept {
  const zcom::Variant& v = indexOrKey.Deref();
  if (v.Type() == zcom::VarType::Str) {
    auto key = zcom::BstrView(v.StrVal());
    return !key.empty() && byKey_.find(key) != byKey_.end();
  }
  std::int32_t i = 0;
  return zcom::Succeeded(v.ToI4(&i)) && Has(i);
}

void ImageList::Remove(const zcom::Variant& indexOrKey) {
  ListImage& img = Item(indexOrKey);
  // The key leaves the map while img, which the erase below destroys, still holds it.
  if (!img.key.empty()) byKey_.erase(img.key);
  images_.erase(images_.begin() + (img.index - 1));
  Renumber();
}

void ImageList::Clear() {
  byKey_.clear();
  images_.clear();
}

}  // namespace zcontrols
