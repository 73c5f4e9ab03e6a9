/*
 * Implements the ownership and coercions of Variant. A text variant owns its own BSTR and an
 * object variant holds one reference: copying duplicates or adds a reference, moving takes the
 * contents and leaves the source Empty, and Clear frees whatever the tag says. Each coercion first
 * follows a ByRef through Deref, and the integer and Boolean ones go through ToR8, so texts,
 * Booleans and rounding are handled in one place. Numbers are read and written the same way in
 * every locale.
 */
#include "Variant.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace zcom {

const char* VarTypeName(VarType t) {
  switch (t) {
    case VarType::Empty: return "Empty";
    case VarType::Missing: return "Missing";
    case VarType::Bool: return "Boolean";
    case VarType::I2: return "Integer";
    case VarType::I4: return "Long";
    case VarType::R8: return "Double";
    case VarType::Str: return "String";
    case VarType::Object: return "Object";
    case VarType::ByRef: return "ByRef";
  }
  return "?";
}

Variant::Variant(std::u16string_view s) {
  BSTR p = SysAllocString(s);
  if (!p) throw std::bad_alloc();
  type_ = VarType::Str;
  v_.str = p;
}

Variant::Variant(IUnknown* obj) : type_(VarType::Object) {
  v_.obj = obj;
  if (obj) obj->AddRef();
}

// The union is copied first, then a text's pointer is replaced by a fresh copy so the two variants
// never share one BSTR; a null BSTR stays null.
Variant::Variant(const Variant& o) : type_(o.type_), v_(o.v_) {
  if (type_ == VarType::Str && o.v_.str) {
    v_.str = SysAllocStringLen(o.v_.str, SysStringLen(o.v_.str));
    if (!v_.str) throw std::bad_alloc();
  } else if (type_ == VarType::Object && v_.obj) {
    v_.obj->AddRef();
  }
}

Variant::Variant(Variant&& o) noexcept : type_(o.type_), v_(o.v_) {
  o.type_ = VarType::Empty;
  o.v_ = {};
}

// The parameter is taken by value, so the copy or move happens at the call; the swap hands the old
// contents to o, whose destructor frees them, which also makes self-assignment harmless.
Variant& Variant::operator=(Variant o) noexcept {
  std::swap(type_, o.type_);
  std::swap(v_, o.v_);
  return *this;
}

void Variant::Clear() {
  if (type_ == VarType::Str) SysFreeString(v_.str);
  if (type_ == VarType::Object && v_.obj) v_.obj->Release();
  type_ = VarType::Empty;
  v_ = {};
}

namespace {
// Parses a decimal number the way the runtime's implicit conversion does: blanks around it, an
// optional sign, digits with an optional "." fraction and exponent. The same in every locale
// (never the C library's LC_NUMERIC); no hexadecimal, infinity or NaN forms.
// S_OK, DISP_E_TYPEMISMATCH for a text that is no number, DISP_E_OVERFLOW for one beyond a Double.
HRESULT ParseNumber(std::u16string_view s, double* out) {
  constexpr HRESULT kNoNumber = DISP_E_TYPEMISMATCH;
  std::string a;
  for (char16_t c : s) {
    if (c > 127) return kNoNumber;
    a += static_cast<char>(c);
  }
  // Only spaces and tabs count as blanks; an empty or all-blank text is no number.
  std::size_t b = a.find_first_not_of(" \t");
  if (b == std::string::npos) return kNoNumber;
  std::size_t e = a.find_last_not_of(" \t");
  std::string_view text(a.data() + b, e - b + 1);
  bool negative = false;
  // text has at least one character here, since b found a non-blank one.
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // A number starts with a digit or with "." and a digit ("0x", "inf" and "nan" do not pass).
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) ||
                        (text[0] == '.' && text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[1])))))
    return kNoNumber;
  double d = 0;
  // The end check rejects trailing characters: "12abc" stops at 'a' and is no number, while
  // "1.5e3" is read whole as 1500.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
  if (end != text.data() + text.size()) return kNoNumber;
  // from_chars leaves d unchanged on this error, so the sign of the exponent decides: "1e400" is
  // an overflow and "1e-400" is set to 0.
  if (ec == std::errc::result_out_of_range) {
    // Too small gives 0; too large is an overflow.
    const auto exponent = text.find_first_of("eE");
    if (exponent == std::string_view::npos || exponent + 1 >= text.size() || text[exponent + 1] != '-')
      return DISP_E_OVERFLOW;
    d = 0;
  } else if (ec != std::errc()) {
    return kNoNumber;
  }
  *out = negative ? -d : d;
  return S_OK;
}
}  // namespace

HRESULT Variant::ToR8(double* out) const {
  const Variant& v = Deref();
  switch (v.type_) {
    case VarType::Empty: *out = 0; return S_OK;
    // True is -1, so a Boolean converts to -1 or 0.
    case VarType::Bool: *out = v.v_.b ? -1 : 0; return S_OK;
    case VarType::I2: *out = v.v_.i2; return S_OK;
    case VarType::I4: *out = v.v_.i4; return S_OK;
    case VarType::R8: *out = v.v_.r8; return S_OK;
    case VarType::Str: {
      auto s = BstrView(v.v_.str);
      // Only these two spellings of each word are accepted; "TRUE" goes on to ParseNumber and is a
      // type mismatch.
      if (s == u"True" || s == u"true") {
        *out = -1;
        return S_OK;
      }
      if (s == u"False" || s == u"false") {
        *out = 0;
        return S_OK;
      }
      return ParseNumber(s, out);
    }
    default: return DISP_E_TYPEMISMATCH;
  }
}

HRESULT Variant::ToI4(std::int32_t* out) const {
  const Variant& v = Deref();
  if (v.type_ == VarType::I4) {
    *out = v.v_.i4;
    return S_OK;
  }
  double d;
  HRESULT hr = ToR8(&d);
  if (Failed(hr)) return hr;
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
  d = std::nearbyint(d);  // default rounding mode: half to even
  // Written as a negated range so that a NaN held by an R8 variant, which fails both comparisons,
  // is reported as an overflow too.
  if (!(d >= std::numeric_limits<std::int32_t>::min() && d <= std::numeric_limits<std::int32_t>::max()))
    return DISP_E_OVERFLOW;
  *out = static_cast<std::int32_t>(d);
  return S_OK;
}

HRESULT Variant::ToI2(std::int16_t* out) const {
  std::int32_t i;
  HRESULT hr = ToI4(&i);
  if (Failed(hr)) return hr;
  // The value is already rounded by ToI4: 32767.5 rounds to 32768 and is refused.
  if (i < std::numeric_limits<std::int16_t>::min() || i > std::numeric_limits<std::int16_t>::max())
    return DISP_E_OVERFLOW;
  *out = static_cast<std::int16_t>(i);
  return S_OK;
}

HRESULT Variant::ToBool(bool* out) const {
  double d;
  HRESULT hr = ToR8(&d);
  if (Failed(hr)) return hr;
  *out = d != 0;
  return S_OK;
}

namespace {
// Whole numbers below 1e15 in full, others with 15 significant digits; "." is the decimal point
// in every locale.
std::u16string NumberText(double d) {
  char buf[64];
  std::to_chars_result r;
  // Whole numbers print as integers ("42", not "42.0"); the cast is exact because the magnitude is
  // below 1e15, and 1e15 itself goes to the 15-digit form, "1e+15".
  if (d == std::floor(d) && std::fabs(d) < 1e15)
    r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(d));
  else
    r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 15);
  return std::u16string(buf, r.ptr);
}
}  // namespace

std::u16string Variant::ToText() const {
  const Variant& v = Deref();
  switch (v.type_) {
    case VarType::Bool: return v.v_.b ? u"True" : u"False";
    case VarType::I2: return NumberText(v.v_.i2);
    case VarType::I4: return NumberText(v.v_.i4);
    case VarType::R8: return NumberText(v.v_.r8);
    case VarType::Str: return std::u16string(BstrView(v.v_.str));
    case VarType::Object: return v.v_.obj ? u"[Object]" : u"Nothing";
    // Empty, Missing and a ByRef with no target all show as an empty text.
    default: return u"";
  }
}

HRESULT Variant::ToBstr(BSTR* out) const {
  const Variant& v = Deref();
  switch (v.type_) {
    case VarType::Missing:
    case VarType::Object:
    // These are refused and the output set to null, rather than turned into "[Object]" or empty
    // text.
    case VarType::ByRef: *out = nullptr; return DISP_E_TYPEMISMATCH;
    default: return AllocInto(ToText(), out);
  }
}

HRESULT Variant::ToObject(IUnknown** out) const {
  const Variant& v = Deref();
  if (v.type_ == VarType::Object) {
    *out = v.v_.obj;
    return S_OK;
  }
  // An unassigned variant passes as the null object.
  if (v.type_ == VarType::Empty) {
    *out = nullptr;
    return S_OK;
  }
  *out = nullptr;
  return DISP_E_TYPEMISMATCH;
}

}  // namespace zcom
