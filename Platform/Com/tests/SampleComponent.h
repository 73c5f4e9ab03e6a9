// A small component used by the runtime's tests: one dual interface with every kind of member.
#pragma once
#include "Com/DispatchTable.h"

namespace zcom::sample {

inline constexpr IID IID_ISample = Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000001}");
inline constexpr CLSID CLSID_Sample = Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000002}");
// A second class whose constructor creates a Sample through the registry.
inline constexpr CLSID CLSID_Nested = Guid::Parse("{0A1B2C3D-0000-4000-8000-000000000003}");

struct ISample : IDispatch {
  virtual HRESULT get_Language(std::int32_t* out) = 0;
  virtual HRESULT put_Language(std::int32_t v) = 0;
  virtual HRESULT get_Name(BSTR* out) = 0;
  virtual HRESULT put_Name(BSTR v) = 0;
  virtual HRESULT Greeting(BSTR* out) = 0;
  virtual HRESULT Add(std::int16_t a, std::int16_t b, std::int16_t* out) = 0;
  virtual HRESULT Describe(BSTR text, const Variant& opt, BSTR* out) = 0;
  virtual HRESULT Forget(IUnknown** obj) = 0;
  virtual HRESULT Clean(BSTR* text, bool* out) = 0;
};

const TypeLibDesc& SampleTypeLib();

}  // namespace zcom::sample
