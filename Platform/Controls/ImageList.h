// The image list: a numbered, optionally keyed set of pictures that tree views and list views
// name by key or by 1-based index.
//
//   auto images = zcontrols::ImageList::Create();
//   images->Add(u"Closed");          // image 1, key "Closed"
//   images->Add(u"Open", u"open.bmp"); // image 2
//   tree->SetImageList(images.Get());
//
// Keys compare without regard to case, like every keyed collection of the controls. Failures are
// raised as zcom::ComError with the numbers of ControlErrors below.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Com/ComError.h"
#include "Com/Unknown.h"
#include "Com/Variant.h"

namespace zcontrols {

// Error numbers raised by the keyed collections of the controls (tree view nodes, list images).
namespace ControlErrors {
inline constexpr std::int32_t kInvalidArgument = 5;       // "Invalid procedure call or argument"
inline constexpr std::int32_t kTypeMismatch = 13;         // "Type mismatch"
inline constexpr std::int32_t kIndexOutOfBounds = 35600;  // an index outside 1..Count
inline constexpr std::int32_t kElementNotFound = 35601;   // no element with that key or index (a relative node too)
inline constexpr std::int32_t kKeyNotUnique = 35602;      // the key is already taken
inline constexpr std::int32_t kInvalidKey = 35603;        // a key that is not a text
inline constexpr std::int32_t kImageNotFound =
    35613;  // an image key or index the image list does not hold (or no image list)
}  // namespace ControlErrors

// The status a component member reports for a control error, and the error number back from it
// (the component runtime's one mapping, Com/ComError.h).
using zcom::ErrorNumberOf;
using zcom::StatusOf;

// Case-insensitive hashing and comparison for collection keys (simple case folding, UTF-16).
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::u16string_view key) const noexcept;
};
struct KeyEqual {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const noexcept;
};
bool KeysEqual(std::u16string_view a, std::u16string_view b) noexcept;

inline constexpr zcom::IID IID_ImageList = zcom::Guid::Parse("{7A1C2E40-3B5D-4F60-8A71-9C2D3E4F5A10}");

// One picture of an image list.
struct ListImage {
  std::int32_t index = 0;  // 1-based position
  std::u16string key;      // "" = no key
  std::u16string picture;  // what the picture is (a file name or a description); not drawn here
  zcom::Variant tag;
};

// A reference-counted object: several controls may share one list. Answers IID_ImageList.
class ImageList : public zcom::Object<zcom::IUnknown> {
 public:
  static zcom::ComPtr<ImageList> Create();

  // Adds a picture at the end (or at `index` 1..Count+1, moving the later ones up).
  // `key` "" means no key; a key already present raises kKeyNotUnique.
  ListImage& Add(std::u16string_view key = u"", std::u16string_view picture = u"", std::int32_t index = 0);
  std::int32_t Count() const { return static_cast<std::int32_t>(images_.size()); }
  // By 1-based index (kIndexOutOfBounds) or by key (kElementNotFound).
  ListImage& Item(std::int32_t index);
  ListImage& Item(std::u16string_view key);
  ListImage& Item(const char16_t* key) { return Item(std::u16string_view(key)); }
  // Index or key as a variant (a text is a key, a number an index).
  ListImage& Item(const zcom::Variant& indexOrKey);
  ListImage* Find(std::u16string_view key) noexcept;  // nullptr when absent
  bool Has(std::int32_t index) const noexcept { return index >= 1 && index <= Count(); }
  // True when the variant names an image of the list (a key present, or an index 1..Count).
  bool Holds(const zcom::Variant& indexOrKey) const noexcept;
  void Remove(const zcom::Variant& indexOrKey);
  void Clear();

  std::int32_t ImageWidth() const { return width_; }
  std::int32_t ImageHeight() const { return height_; }
  void SetImageSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
  }

 protected:
  bool Supports(const zcom::IID& iid) const override { return iid == IID_ImageList; }

 private:
  ImageList() = default;
  void Renumber();
  std::vector<std::unique_ptr<ListImage>> images_;
  std::unordered_map<std::u16string, ListImage*, KeyHash, KeyEqual> byKey_;
  std::int32_t width_ = 16, height_ = 16;
};

}  // namespace zcontrols
