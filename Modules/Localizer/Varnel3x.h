// The localization class Varnel3x: the host's French and English texts, and the tag tree.
//
// The interface _Varnel3x is declared once, by the member list Catalogue/Members.def: each entry
// becomes a pure virtual function here and a row of the dispatch table in Varnel3x.cpp, so the
// direct path and the by-name path answer the same members in the same order.
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zelmar::localizer {

using zcom::BSTR;
using zcom::HRESULT;
using zcom::IUnknown;

inline constexpr zcom::Guid LIBID_ZelmarLocalizer = zcom::Guid::Parse("{7C3E51A0-2D4B-4F6E-9B17-0A5C8D3E6F10}");
inline constexpr zcom::IID IID_Varnel3x = zcom::Guid::Parse("{7C3E51A0-2D4B-4F6E-9B17-0A5C8D3E6F11}");
inline constexpr zcom::CLSID CLSID_Varnel3x = zcom::Guid::Parse("{7C3E51A0-2D4B-4F6E-9B17-0A5C8D3E6F12}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{7C3E51A0-2D4B-4F6E-9B17-0A5C8D3E6F13}");
inline constexpr zcom::Guid GUID_VersionConstants = zcom::Guid::Parse("{7C3E51A0-2D4B-4F6E-9B17-0A5C8D3E6F14}");

inline constexpr const char* kProgId = "ZelmarLocalizer.Varnel3x";
inline constexpr const char* kHelpString = "Zelmar Varnel 3.x International DLL";

// LanguageConstants
inline constexpr std::int32_t xvFrench = 1;
inline constexpr std::int32_t xvEnglish = 2;
// VersionConstants
inline constexpr std::int32_t xvVer32 = 1;

// The members that do not follow the one-text pattern.
#define VX_DECL_GetDllLanguagesCount virtual HRESULT GetDllLanguagesCount(std::int16_t* out) = 0;
#define VX_DECL_GetDllLanguageName virtual HRESULT GetDllLanguageName(std::int32_t intNum, BSTR* out) = 0;
#define VX_DECL_Language                               \
  virtual HRESULT get_Language(std::int32_t* out) = 0; \
  virtual HRESULT put_Language(std::int32_t New_Language) = 0;
#define VX_DECL_DllVersion                               \
  virtual HRESULT get_DllVersion(std::int32_t* out) = 0; \
  virtual HRESULT put_DllVersion(std::int32_t New_DllVersion) = 0;
#define VX_DECL_VarnelVersion virtual HRESULT get_VarnelVersion(BSTR* out) = 0;
#define VX_DECL_VarnelCopyright virtual HRESULT get_VarnelCopyright(BSTR* out) = 0;
#define VX_DECL_VarnelVersionSingle virtual HRESULT get_VarnelVersionSingle(BSTR* out) = 0;
#define VX_DECL_LOCAL_DATE virtual HRESULT LOCAL_DATE(BSTR* out) = 0;
#define VX_DECL_ID_GB_FLAG virtual HRESULT ID_GB_FLAG(std::int16_t* out) = 0;
#define VX_DECL_ID_DB_MESSAGE1 virtual HRESULT ID_DB_MESSAGE1(BSTR lpHtxFile, BSTR lpIdcFile, BSTR* out) = 0;
#define VX_DECL_ID_DB_MESSAGE2 \
  virtual HRESULT ID_DB_MESSAGE2(BSTR lpHtxFile, BSTR lpIdcFile, BSTR lpHtmFile, BSTR* out) = 0;
#define VX_DECL_TXT_CREATED_BY virtual HRESULT TXT_CREATED_BY(BSTR* out) = 0;
#define VX_DECL_ID_TBR_UNDO virtual HRESULT ID_TBR_UNDO(BSTR UndoCommand, BSTR* out) = 0;
#define VX_DECL_ID_TBR_REDO virtual HRESULT ID_TBR_REDO(BSTR RedoCommand, BSTR* out) = 0;
#define VX_DECL_ID_TBR_VIEWERS_VIEW virtual HRESULT ID_TBR_VIEWERS_VIEW(BSTR HtmlViewer, BSTR* out) = 0;
#define VX_DECL_ID_LV_CONTENT virtual HRESULT ID_LV_CONTENT(BSTR Content, BSTR* out) = 0;
#define VX_DECL_GetAllTagsList virtual HRESULT GetAllTagsList(IUnknown** treeView) = 0;
#define VX_DECL_AddMetaWizard virtual HRESULT AddMetaWizard(IUnknown** treeView) = 0;

// _Varnel3x, the class's default (dual) interface.
struct IVarnel3x : zcom::IDispatch {
#define VX_TEXT(N, fr, en) virtual HRESULT N(BSTR* out) = 0;
#define VX_SINGLE(N, text) virtual HRESULT N(BSTR* out) = 0;
#define VX_OWN(N) VX_DECL_##N
#include "Catalogue/Members.def"
#undef VX_TEXT
#undef VX_SINGLE
#undef VX_OWN
};

// The type library ZelmarLocalizer: the class Varnel3x and the enumerations LanguageConstants
// and VersionConstants.
const zcom::TypeLibDesc& Varnel3xTypeLib();

// Makes a new Varnel3x object with one reference (English, DllVersion 1).
HRESULT CreateVarnel3x(IVarnel3x** out);

// The server side of the library (class factory, registration).
zcom::ServerModule& Varnel3xModule();

// Lets go of the library's CommonServices object, as its DllCanUnloadNow does once no object of
// the library is left; the next call that needs one makes another.
void ReleaseCommonServices();

}  // namespace zelmar::localizer
