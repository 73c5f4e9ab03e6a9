// The channel builder's class as the host sees it. The host sets Language, FontName and
// SaveFormat and calls MakeChannel(BaseFolder, HttpRoot): the channel dialog opens on the site
// folder, and when the user confirms with a file chosen, the channel definition file is written
// there. True when it was written; False for an empty argument or a missing folder (at once, no
// message), a cancelled dialog, or a failed write (after the write-error message).
//
// Language, FontName and SaveFormat live in the library, one copy per load, shared by every
// object: creating an object sets English, "Arial" and sfDos again for all of them. The value an
// object's Language getter returns stays its own.
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zelmar::channel {

inline constexpr zcom::Guid LIBID_ZelmarCdf = zcom::Guid::Parse("{23EDAF41-BF60-11D1-A916-002018805818}");
inline constexpr zcom::CLSID CLSID_ActiveChannel = zcom::Guid::Parse("{23EDAF37-BF60-11D1-A916-002018805818}");
inline constexpr zcom::IID IID_ActiveChannel = zcom::Guid::Parse("{23EDAF36-BF60-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{23EDAF38-BF60-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_SaveFormatConstants = zcom::Guid::Parse("{23EDAF39-BF60-11D1-A916-002018805818}");
inline constexpr const char* kActiveChannelProgId = "ZelmarCdf.ActiveChannel";

struct IActiveChannel : zcom::IDispatch {
  virtual zcom::HRESULT get_Language(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_Language(std::int32_t value) = 0;
  virtual zcom::HRESULT get_FontName(zcom::BSTR* out) = 0;
  virtual zcom::HRESULT put_FontName(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_SaveFormat(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_SaveFormat(std::int32_t value) = 0;
  virtual zcom::HRESULT MakeChannel(zcom::BSTR BaseFolder, zcom::BSTR HttpRoot, bool* out) = 0;
};

const zcom::TypeLibDesc& ActiveChannelTypeLib();
zcom::ServerModule& ActiveChannelModule();
// A new ActiveChannel with one reference, its property sets (English, "Arial", sfDos) done; the
// status of the first that fails otherwise.
zcom::HRESULT CreateActiveChannel(zcom::IUnknown** out);

}  // namespace zelmar::channel
