// The maker's utility object, shared by the dialog libraries and the localizer. It lives in its
// own component library (ProgID "ZelmarServices.CommonServices"); each library creates one
// instance on first use through the registry and keeps it while it has objects (see ServicesRef).
#pragma once
#include <cstdint>

#include "Com/Dispatch.h"

namespace zcom::services {

inline constexpr IID IID_ICommonServices = Guid::Parse("{5E7A3C10-4B2D-4E1F-9A60-7C1D2E3F4A01}");
inline constexpr CLSID CLSID_CommonServices = Guid::Parse("{5E7A3C10-4B2D-4E1F-9A60-7C1D2E3F4A02}");
inline constexpr const char* kProgId = "ZelmarServices.CommonServices";

// Message box styles the libraries use.
inline constexpr std::int32_t kStyleExclamation = 48;
inline constexpr std::int32_t kStyleInformation = 64;

struct ICommonServices : IDispatch {
  virtual HRESULT put_FontName(BSTR name) = 0;
  virtual HRESULT put_Language(std::int32_t language) = 0;
  virtual HRESULT FolderExists(BSTR path, bool* out) = 0;
  virtual HRESULT FileExists(BSTR path, bool* out) = 0;
  // The text in double quotes; & < > " inside it written as XML character references.
  virtual HRESULT QuoteValue(BSTR text, BSTR* out) = 0;
  // The extension with its dot, case kept; "" when the name has none.
  virtual HRESULT FileExtension(BSTR fileName, BSTR* out) = 0;
  // The path ending in exactly one separator ("/").
  virtual HRESULT AddBackslash(BSTR path, BSTR* out) = 0;
  // False for "", ".", "..", names holding "/" or "\", control characters or NUL.
  virtual HRESULT IsValidFileName(BSTR* fileName, bool* out) = 0;
  // Modal message box with an OK button; style 48 (exclamation) or 64 (information).
  virtual HRESULT ShowMessage(BSTR title, BSTR prompt, const Variant& style) = 0;
  // Gives the form (anything that answers IID_IFontTarget) the font.
  virtual HRESULT ApplyFont(IUnknown** form, BSTR fontName) = 0;
  // What a digits-only field takes for a typed key: the digit itself, backspace, else "".
  virtual HRESULT FilterDigitKey(std::int16_t keyCode, BSTR* out) = 0;
};

// A window that can take a font by name.
inline constexpr IID IID_IFontTarget = Guid::Parse("{5E7A3C10-4B2D-4E1F-9A60-7C1D2E3F4A03}");
struct IFontTarget : IUnknown {
  virtual HRESULT SetFontName(BSTR name) = 0;
};

// The library's holder of its CommonServices object: the first call creates the object through
// the registry, later calls get the same one, and a failed creation is tried again at the next
// call. The object is kept until Reset, which the library's DllCanUnloadNow calls once no object
// of the library is left (the release function given to its ServerModule), so that the services
// library can be freed with it. Define one per library as a file-local static; it follows the
// module-state rule of Forms/Form.h (used from the user-interface thread only, never
// thread_local).
class ServicesRef {
 public:
  ServicesRef() = default;
  ServicesRef(const ServicesRef&) = delete;
  ServicesRef& operator=(const ServicesRef&) = delete;

  // S_OK with *out set to the library's object (not AddRef'd; valid until Reset or the holder's
  // end), or the creation's failure with *out null; E_POINTER when out is null.
  HRESULT Get(ICommonServices** out);
  // The same for code that raises its errors: throws ComError with the failure status.
  ICommonServices& Require();
  // Lets go of the object; the next call creates one again.
  void Reset();
  // Whether the holder has an object (tests).
  bool Holds() const { return static_cast<bool>(object_); }

 private:
  ComPtr<ICommonServices> object_;
};

}  // namespace zcom::services
