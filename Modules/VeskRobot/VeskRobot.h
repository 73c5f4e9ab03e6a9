// The robots library as the host sees it: the Spider class, which lets the user pick in a wizard
// the folders and pages of a local site that robots must not visit and writes the site's
// robots.txt.
//
//   host: Language, FontName, BasePath (the site folder), HTTPRoot, SaveFormat, then
//   MakeRobotFile(&written): the wizard opens on BasePath; Make writes BasePath/robots.txt.
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zelmar::robot {

inline constexpr zcom::Guid LIBID_ZelmarVeskRobot = zcom::Guid::Parse("{23EDAEF7-BF60-11D1-A916-002018805818}");
inline constexpr zcom::CLSID CLSID_Spider = zcom::Guid::Parse("{23EDAEF1-BF60-11D1-A916-002018805818}");
inline constexpr zcom::IID IID_Spider = zcom::Guid::Parse("{23EDAEF0-BF60-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{23EDAEF2-BF60-11D1-A916-002018805818}");
inline constexpr zcom::Guid GUID_SaveFormatConstants = zcom::Guid::Parse("{23EDAEF3-BF60-11D1-A916-002018805818}");
inline constexpr const char* kSpiderProgId = "ZelmarVeskRobot.Spider";

// LanguageConstants.
inline constexpr std::int32_t zrFrench = 1;
inline constexpr std::int32_t zrEnglish = 2;

struct ISpider : zcom::IDispatch {
  virtual zcom::HRESULT get_Language(std::int32_t* out) = 0;
  // Stored as given; the library's texts follow it.
  virtual zcom::HRESULT put_Language(std::int32_t value) = 0;
  virtual zcom::HRESULT get_FontName(zcom::BSTR* out) = 0;
  virtual zcom::HRESULT put_FontName(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_BasePath(zcom::BSTR* out) = 0;
  // Kept only when it names an existing folder (one trailing "/" dropped first); a missing folder
  // is refused with a message, an empty text silently. The previous folder stays then.
  virtual zcom::HRESULT put_BasePath(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_HTTPRoot(zcom::BSTR* out) = 0;
  virtual zcom::HRESULT put_HTTPRoot(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_SaveFormat(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_SaveFormat(std::int32_t value) = 0;
  // True when robots.txt was written; False without BasePath, on Cancel, or when the write failed
  // (after its message).
  virtual zcom::HRESULT MakeRobotFile(bool* out) = 0;
};

// The type library ZelmarVeskRobot and the library's server module.
const zcom::TypeLibDesc& VeskRobotTypeLib();
zcom::ServerModule& VeskRobotModule();
// A new Spider (one reference), its property sets (English, "Arial", sfDos) done; the status of
// the first that fails otherwise.
zcom::HRESULT CreateSpider(zcom::IUnknown** out);

}  // namespace zelmar::robot
