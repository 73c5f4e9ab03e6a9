/*
 * Gives display names for invocation kinds and value types; a value outside the cases, such as the
 * combined Method | PropertyGet flag (3), falls past the switch and gets "?".
 */
#include "TypeInfo.h"

namespace zcom {

const char* InvokeKindName(InvokeKind k) {
  switch (k) {
    case InvokeKind::Method: return "method";
    case InvokeKind::PropertyGet: return "get";
    case InvokeKind::PropertyPut: return "put";
  }
  return "?";
}

const char* ValueTypeName(ValueType t) {
  switch (t) {
    case ValueType::Void: return "Void";
    case ValueType::Bool: return "Boolean";
    case ValueType::I2: return "Integer";
    case ValueType::I4: return "Long";
    case ValueType::R8: return "Double";
    case ValueType::Str: return "String";
    case ValueType::Variant: return "Variant";
    case ValueType::Object: return "Object";
  }
  return "?";
}

}  // namespace zcom
