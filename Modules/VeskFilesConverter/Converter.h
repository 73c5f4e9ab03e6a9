// The Converter class: the host sets the language and font and calls VerifyFormat.
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zconv {

struct IConverter : zcom::IDispatch {
  virtual zcom::HRESULT put_FontName(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_FontName(zcom::BSTR* out) = 0;
  virtual zcom::HRESULT get_Language(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_Language(std::int32_t value) = 0;
  virtual zcom::HRESULT VerifyFormat(zcom::BSTR Folder, std::int32_t PlatForm) = 0;
};

const zcom::TypeLibDesc& ConverterTypeLib();
zcom::ServerModule& ConverterModule();
// A new Converter object with one reference.
zcom::HRESULT CreateConverter(zcom::IUnknown** out);

}  // namespace zconv
