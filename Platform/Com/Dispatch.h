// Late binding: members found by name and invoked with variants.
#pragma once
#include <span>
#include <string_view>

#include "TypeInfo.h"
#include "Unknown.h"
#include "Variant.h"

namespace zcom {

inline constexpr IID IID_IDispatch = Guid::Parse("{00020400-0000-0000-C000-000000000046}");

struct IDispatch : IUnknown {
  // Member names compare without regard to case.
  virtual HRESULT GetIDsOfNames(std::u16string_view name, DispId* id) = 0;
  // args in natural order (first argument first); for a property put, args holds the new value.
  // ByRef arguments may be changed by the callee.
  virtual HRESULT Invoke(DispId id, InvokeKind kind, std::span<Variant> args, Variant* result) = 0;
  virtual const InterfaceDesc* GetTypeInfo() = 0;
};

// Helpers for callers: find the member by name, then invoke.
HRESULT InvokeByName(IDispatch* obj, std::u16string_view name, InvokeKind kind, std::span<Variant> args,
                     Variant* result);
HRESULT GetProperty(IDispatch* obj, std::u16string_view name, Variant* result);
HRESULT PutProperty(IDispatch* obj, std::u16string_view name, Variant value);
HRESULT CallMethod(IDispatch* obj, std::u16string_view name, std::span<Variant> args, Variant* result);

}  // namespace zcom
