#include "Dispatch.h"

namespace zcom {

HRESULT InvokeByName(IDispatch* obj, std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                     Variant* result) {
  if (!obj) return E_POINTER;
  DispId id = DISPID_UNKNOWN;
  HRESULT hr = obj->GetIDsOfNames(name, &id);
  if (Failed(hr)) return hr;
  return obj->Invoke(id, kind, args, result);
}

HRESULT GetProperty(IDispatch* obj, std::u16string_view name, Variant* result) {
  return InvokeByName(obj, name, InvokeKind::PropertyGet, {}, result);
}

HRESULT PutProperty(IDispatch* obj, std::u16string_view name, Variant value) {
  return InvokeByName(obj, name, InvokeKind::PropertyPut, std::span<Variant>(&value, 1), nullptr);
}

HRESULT CallMethod(IDispatch* obj, std::u16string_view name, std::span<Variant> args, Variant* result) {
  return InvokeByName(obj, name, InvokeKind::Method, args, result);
}

}  // namespace zcom
