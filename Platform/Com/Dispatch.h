// Late binding: members found by name and invoked with variants.
#pragma once
#include <span>
#include <string_view>

#include "TypeInfo.h"
#include "Unknown.h"
#include "Variant.h"

namespace zcom {

inline constexpr IID IID_IDispatch = Guid::Parse("{00020400-0000-0000-C000-000000000046}");

// What a call says of its failure, for its caller: the status, the interface that failed (its
// name, "_Converter") and the text of the error, when there is one: a member that shows a dialog
// in a host that set up no forms driver, for instance, fails naming the form, and a refused
// argument says what is wrong with it. Invoke empties it first, so a call that succeeds leaves it
// empty (S_OK, no texts) whatever an earlier call left in it; its texts are freed with it.
struct ExcepInfo {
  HRESULT scode = S_OK;
  BStr source;
  BStr description;
};

struct IDispatch : IUnknown {
  // Member names compare without regard to case.
  virtual HRESULT GetIDsOfNames(std::u16string_view name, DispId* id) = 0;
  // args in natural order (first argument first); for a property put, args holds the new value.
  // ByRef arguments may be changed by the callee. When the call fails, *excepInfo (when given)
  // says what failed.
  virtual HRESULT Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result,
                         ExcepInfo* excepInfo = nullptr) = 0;
  virtual const InterfaceDesc* GetTypeInfo() = 0;
};

// Helpers for callers: find the member by name, then invoke (excepInfo as Invoke fills it).
HRESULT InvokeByName(IDispatch* obj, std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                     Variant* result, ExcepInfo* excepInfo = nullptr);
HRESULT GetProperty(IDispatch* obj, std::u16string_view name, Variant* result, ExcepInfo* excepInfo = nullptr);
HRESULT PutProperty(IDispatch* obj, std::u16string_view name, Variant value, ExcepInfo* excepInfo = nullptr);
HRESULT CallMethod(IDispatch* obj, std::u16string_view name, std::span<Variant> args, Variant* result,
                   ExcepInfo* excepInfo = nullptr);

namespace detail {
// The end of every call through a DispatchTable: takes the text of the error that CallGuarded
// noted for this call (see ComError.h) and, when `hr` is a failure, fills *excepInfo with `source`
// and that text. Returns hr.
HRESULT EndOfCall(HRESULT hr, std::string_view source, ExcepInfo* excepInfo) noexcept;
}  // namespace detail

}  // namespace zcom
