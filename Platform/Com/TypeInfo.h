// Type descriptions: what a library, its classes, interfaces and enumerations look like.
// Hosts and tests read them; the dispatch tables build the interface descriptions.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Guid.h"

namespace zcom {

using DispId = std::int32_t;
inline constexpr DispId DISPID_VALUE = 0;  // the default member
inline constexpr DispId DISPID_UNKNOWN = -1;

// Flags of an invocation. A caller by name may combine Method | PropertyGet ("call it or read it,
// whichever it is"); a member is described with exactly one of them.
enum class InvokeKind : std::uint8_t { Method = 1, PropertyGet = 2, PropertyPut = 4 };
constexpr InvokeKind operator|(InvokeKind a, InvokeKind b) {
  return static_cast<InvokeKind>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
// True when the invocation flags allow a member of kind `member`.
constexpr bool Allows(InvokeKind flags, InvokeKind member) {
  return (static_cast<std::uint8_t>(flags) & static_cast<std::uint8_t>(member)) != 0;
}
const char* InvokeKindName(InvokeKind k);

enum class ValueType : std::uint8_t { Void, Bool, I2, I4, R8, Str, Variant, Object };
const char* ValueTypeName(ValueType t);

struct ParamDesc {
  std::string name;
  ValueType type = ValueType::Variant;
  bool optional = false;
  bool byRef = false;
  std::string enumName;  // the enumeration of the library that types the value ("" = none)
};

struct MemberDesc {
  std::string name;
  DispId id = DISPID_UNKNOWN;
  InvokeKind kind = InvokeKind::Method;
  std::vector<ParamDesc> params;
  ValueType result = ValueType::Void;
  std::string resultEnumName;  // the enumeration that types the result ("" = none)
};

// How a host shows a value's type: the enumeration's name when it has one, else the type's.
inline std::string TypeNameOf(ValueType type, const std::string& enumName) {
  return enumName.empty() ? ValueTypeName(type) : enumName;
}

struct InterfaceDesc {
  std::string name;
  IID iid;
  std::string helpString;
  std::vector<MemberDesc> members;  // interface order; a property's get comes before its put
};

struct EnumDesc {
  std::string name;
  Guid guid;
  std::string helpString;
  std::vector<std::pair<std::string, std::int32_t>> values;
};

struct ClassDesc {
  std::string name;
  CLSID clsid;
  std::string helpString;
  std::string progId;
  const InterfaceDesc* defaultInterface = nullptr;
};

struct TypeLibDesc {
  std::string name;
  Guid libid;
  std::string helpString;
  std::uint16_t majorVersion = 1;
  std::uint16_t minorVersion = 0;
  std::uint32_t locale = 0;  // locale id; 0 = neutral, 1033 = English (United States)
  std::vector<ClassDesc> classes;
  std::vector<EnumDesc> enums;
};

}  // namespace zcom
