// The tagged value passed to members called by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "BStr.h"
#include "Unknown.h"

namespace zcom {

enum class VarType : std::uint8_t {
  Empty,    // nothing assigned
  Missing,  // the marker of an optional argument that was not passed
  Bool,
  I2,
  I4,
  R8,
  Str,
  Object,  // an object reference, possibly null ("Nothing")
  ByRef,   // a reference to the caller's variant, which the callee may change
};

const char* VarTypeName(VarType t);

class Variant {
 public:
  Variant() = default;
  Variant(bool b) : type_(VarType::Bool) { v_.b = b; }
  Variant(std::int16_t i) : type_(VarType::I2) { v_.i2 = i; }
  Variant(std::int32_t i) : type_(VarType::I4) { v_.i4 = i; }
  Variant(double d) : type_(VarType::R8) { v_.r8 = d; }
  // Text variants own a copy. When the copy cannot be allocated (here or in the copy
  // constructor) std::bad_alloc is thrown: a variant never stands silently for a lost text.
  Variant(std::u16string_view s);
  Variant(const char16_t* s) : Variant(std::u16string_view(s ? s : u"")) {}
  Variant(IUnknown* obj);  // adds a reference; nullptr is the null object
  Variant(const Variant& o);
  Variant(Variant&& o) noexcept;
  Variant& operator=(Variant o) noexcept;
  ~Variant() { Clear(); }

  static Variant Missing() {
    Variant v;
    v.type_ = VarType::Missing;
    return v;
  }
  static Variant Ref(Variant* target) {
    Variant v;
    v.type_ = VarType::ByRef;
    v.v_.ref = target;
    return v;
  }
  // Takes ownership of an allocated BSTR (nullptr is the empty text).
  static Variant FromBstr(BSTR owned) {
    Variant v;
    v.type_ = VarType::Str;
    v.v_.str = owned;
    return v;
  }
  // Takes ownership of one reference.
  static Variant FromObject(IUnknown* owned) {
    Variant v;
    v.type_ = VarType::Object;
    v.v_.obj = owned;
    return v;
  }

  void Clear();
  VarType Type() const { return type_; }
  bool IsMissing() const { return Deref().type_ == VarType::Missing; }
  bool IsEmpty() const { return Deref().type_ == VarType::Empty; }

  // Follows a ByRef to the variant it points at (itself otherwise).
  const Variant& Deref() const { return type_ == VarType::ByRef && v_.ref ? *v_.ref : *this; }
  Variant& Deref() { return type_ == VarType::ByRef && v_.ref ? *v_.ref : *this; }

  // Raw access; only valid for the matching type.
  bool BoolVal() const { return v_.b; }
  std::int16_t I2Val() const { return v_.i2; }
  std::int32_t I4Val() const { return v_.i4; }
  double R8Val() const { return v_.r8; }
  BSTR StrVal() const { return v_.str; }
  IUnknown* ObjVal() const { return v_.obj; }

  // Coercions with the platform's rules (numbers from texts, True = -1, rounding half to even,
  // overflow and type-mismatch statuses). They look through ByRef.
  HRESULT ToBool(bool* out) const;
  HRESULT ToI2(std::int16_t* out) const;
  HRESULT ToI4(std::int32_t* out) const;
  HRESULT ToR8(double* out) const;
  // Allocates a new BSTR (E_OUTOFMEMORY when it cannot).
  HRESULT ToBstr(BSTR* out) const;
  std::u16string ToText() const;  // best effort, for display
  // The object reference (not AddRef'd); E_FAIL-free: null for the null object.
  HRESULT ToObject(IUnknown** out) const;

 private:
  VarType type_ = VarType::Empty;
  union {
    bool b;
    std::int16_t i2;
    std::int32_t i4;
    double r8;
    BSTR str;
    IUnknown* obj;
    Variant* ref;
  } v_{};
};

}  // namespace zcom
