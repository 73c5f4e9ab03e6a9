/*
 * Finds a member's id by name and then invokes it; the property and method helpers only fix the
 * invoke kind and arguments. EndOfCall closes every table-driven call by turning the error text
 * noted during the call into the caller's ExcepInfo.
 */
#include "Dispatch.h"

#include <string>

#include "ComError.h"

namespace zcom {

HRESULT InvokeByName(IDispatch* obj, std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                     Variant* result, ExcepInfo* excepInfo) {
  if (excepInfo) *excepInfo = ExcepInfo{};  // what it held was said of an earlier call
  if (!obj) return E_POINTER;
  DispId id = DISPID_UNKNOWN;
  // A failed name lookup returns its status without invoking, leaving *excepInfo empty.
  HRESULT hr = obj->GetIDsOfNames(name, &id);
  if (Failed(hr)) return hr;
  return obj->Invoke(id, kind, args, result, excepInfo);
}

HRESULT GetProperty(IDispatch* obj, std::u16string_view name, Variant* result, ExcepInfo* excepInfo) {
  return InvokeByName(obj, name, InvokeKind::PropertyGet, {}, result, excepInfo);
}

HRESULT PutProperty(IDispatch* obj, std::u16string_view name, Variant value, ExcepInfo* excepInfo) {
  // The value goes as a one-element span over this by-value parameter, which outlives the call; no
  // result is requested.
  return InvokeByName(obj, name, InvokeKind::PropertyPut, std::span<Variant>(&value, 1), nullptr, excepInfo);
}

HRESULT CallMethod(IDispatch* obj, std::u16string_view name, std::span<Variant> args, Variant* result,
                   ExcepInfo* excepInfo) {
  return InvokeByName(obj, name, InvokeKind::Method, args, result, excepInfo);
}

HRESULT detail::EndOfCall(HRESULT hr, std::string_view source, ExcepInfo* excepInfo) noexcept {
  // The status is set before anything is allocated, so *excepInfo still records the failure if the
  // texts cannot be made.
  if (Failed(hr) && excepInfo) excepInfo->scode = hr;
  try {
    // The noted text is taken even on success, so it cannot be attributed to a later call.
    const std::string text = TakeErrorText(hr);
    if (Failed(hr) && excepInfo) {
      excepInfo->source = BStr(Utf8ToUtf16(source));
      excepInfo->description = BStr(Utf8ToUtf16(text));
    }
  } catch (...) {
    ForgetErrorText();  // a text that cannot be allocated is left out; the status tells the failure
  }
  return hr;
}

}  // namespace zcom
