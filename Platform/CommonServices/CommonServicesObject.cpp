// The CommonServices component: small file, text and message helpers for the libraries.
#include <sys/stat.h>

#include <string>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"
#include "CommonServices.h"
#include "Files/FileSystem.h"
#include "MessageBox.h"

namespace zcom::services {

namespace {

// Converts the UTF-16 argument into the native text handed to stat. UsablePath is checked first,
// so only nonempty texts that zfiles::IsPathText accepts get here.
std::string PathArg(BSTR p) { return zfiles::NativePath(BstrView(p)); }
// A path the look-ups may try: not empty, and one the system takes whole.
bool UsablePath(BSTR p) { return SysStringLen(p) > 0 && zfiles::IsPathText(BstrView(p)); }

// "/" is the only separator: a backslash is an ordinary character of a name.
bool IsSeparator(char16_t c) { return c == u'/'; }

// The component's one class. Its by-name members are described by Table(), and the two property
// setters only store their values here.
class CommonServices final : public Dispatchable<CommonServices, ICommonServices> {
 public:
  // Built once, on the first call, as a function-local static. Each entry binds a by-name member
  // to its interface method, with its parameter names in order. The two Sub entries, ShowMessage
  // and ApplyFont, have no out value.
  static const DispatchTable<ICommonServices>& Table() {
    static const auto t =
        DispatchTable<ICommonServices>("ICommonServices", IID_ICommonServices, "Zelmar common services")
            .PropertyPut("FontName", &ICommonServices::put_FontName)
            .PropertyPut("Language", &ICommonServices::put_Language)
            .Method("FolderExists", &ICommonServices::FolderExists, {"Path"})
            .Method("FileExists", &ICommonServices::FileExists, {"Path"})
            .Method("QuoteValue", &ICommonServices::QuoteValue, {"Text"})
            .Method("FileExtension", &ICommonServices::FileExtension, {"FileName"})
            .Method("AddBackslash", &ICommonServices::AddBackslash, {"Path"})
            .Method("IsValidFileName", &ICommonServices::IsValidFileName, {"FileName"})
            .Sub("ShowMessage", &ICommonServices::ShowMessage, {"Title", "Prompt", "Style"})
            .Sub("ApplyFont", &ICommonServices::ApplyFont, {"Form", "FontName"})
            .Method("FilterDigitKey", &ICommonServices::FilterDigitKey, {"KeyCode"});
    return t;
  }

  HRESULT put_FontName(BSTR name) override {
    // The text is copied into the member, so the caller may free its string afterwards.
    fontName_ = BstrView(name);
    return S_OK;
  }
  HRESULT put_Language(std::int32_t language) override {
    language_ = language;
    return S_OK;
  }
  HRESULT FolderExists(BSTR path, bool* out) override {
    if (!out) return E_POINTER;
    // stat follows symbolic links, so a link to a folder counts as a folder. Any stat failure, a
    // missing path included, gives false with S_OK.
    struct stat st {};
    *out = UsablePath(path) && ::stat(PathArg(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    return S_OK;
  }
  // Only a regular file counts: a folder, device or socket at the path gives false.
  HRESULT FileExists(BSTR path, bool* out) override {
    if (!out) return E_POINTER;
    struct stat st {};
    *out = UsablePath(path) && ::stat(PathArg(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    return S_OK;
  }
  HRESULT QuoteValue(BSTR text, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // For example, <x> & y becomes "&#60;x&#62; &#38; y" inside the added outer quotes. Every
    // other code unit, non-ASCII included, is copied as it is.
    std::u16string q = u"\"";
    for (char16_t c : BstrView(text)) {
      switch (c) {
        case u'&': q += u"&#38;"; break;
        case u'<': q += u"&#60;"; break;
        case u'>': q += u"&#62;"; break;
        case u'"': q += u"&#34;"; break;
        default: q += c;
      }
    }
    q += u'"';
    // The allocation's status is the result, so on an allocation failure that error comes back
    // with *out left null.
    return AllocInto(q, out);
  }
  // A name or a path that holds a NUL is refused (E_INVALIDARG), as every member taking one does.
  HRESULT FileExtension(BSTR fileName, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // A name that RequirePathText refuses is answered through CallGuarded as the status stated
    // above, instead of escaping the call.
    return CallGuarded([&] {
      std::u16string_view name = BstrView(fileName);
      zfiles::RequirePathText(name, "FileExtension");
      // Only the last name is searched, so a dot in a folder name does not count: dir.d/file gives
      // "".
      auto sep = name.rfind(u'/');
      if (sep != std::u16string_view::npos) name.remove_prefix(sep + 1);
      auto dot = name.rfind(u'.');
      // A dot at position 0 marks a hidden name, not an extension, so .profile gives "".
      // archive.tar.gz gives .gz, taken from the last dot.
      return AllocInto(dot == std::u16string_view::npos || dot == 0 ? u"" : name.substr(dot), out);
    });
  }
  HRESULT AddBackslash(BSTR path, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    return CallGuarded([&] {
      std::u16string p(BstrView(path));
      zfiles::RequirePathText(p, "AddBackslash");
      // Trailing separators are trimmed before exactly one is added: /site// becomes /site/, and
      // the empty text becomes /.
      std::size_t keep = p.size();
      while (keep > 0 && IsSeparator(p[keep - 1])) --keep;
      p.resize(keep);
      p += u'/';
      return AllocInto(p, out);
    });
  }
  HRESULT IsValidFileName(BSTR* fileName, bool* out) override {
    if (!out) return E_POINTER;
    // A null pointer and a null string both count as empty and so as invalid. The caller's string
    // is only read.
    std::u16string_view n = fileName ? BstrView(*fileName) : std::u16string_view();
    bool ok = !n.empty() && n != u"." && n != u"..";
    // c < 0x20 covers NUL and every other control character, so a name with an embedded NUL is
    // refused here.
    for (char16_t c : n)
      if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') ok = false;
    *out = ok;
    return S_OK;
  }
  HRESULT ShowMessage(BSTR title, BSTR prompt, const Variant& style) override {
    std::int32_t s = kStyleInformation;
    // A missing Style means information (64). Any conversion failure, overflow included, is
    // reported as DISP_E_TYPEMISMATCH.
    if (!style.IsMissing() && Failed(style.ToI4(&s))) return DISP_E_TYPEMISMATCH;
    ShowMessageBox(std::u16string(BstrView(title)), std::u16string(BstrView(prompt)), s);
    return S_OK;
  }
  HRESULT ApplyFont(IUnknown** form, BSTR fontName) override {
    // No form, or a form without IFontTarget, is not an error: the call succeeds and does nothing.
    // Only a form that takes the font can make the result fail.
    if (!form || !*form) return S_OK;
    ComPtr<IFontTarget> target;
    if (Failed((*form)->QueryInterface(IID_IFontTarget, reinterpret_cast<void**>(target.Out())))) return S_OK;
    return target->SetFontName(fontName);
  }
  HRESULT FilterDigitKey(std::int16_t keyCode, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Digits map to themselves and 8, backspace, maps to "\b"; any other key gives the empty text.
    // For example '5' gives "5" and 13 gives "".
    if (keyCode >= '0' && keyCode <= '9') return AllocInto(std::u16string(1, static_cast<char16_t>(keyCode)), out);
    if (keyCode == 8) return AllocInto(u"\b", out);
    return AllocInto(u"", out);
  }

 protected:
  // IFontTarget is not listed: it is asked of the form in ApplyFont, not of this object.
  bool Supports(const IID& iid) const override { return iid == IID_IDispatch || iid == IID_ICommonServices; }

 private:
  std::u16string fontName_;
  std::int32_t language_ = 2;
};

// The type library is built once, on first use. Its only class entry points at the dispatch
// table's description, and Module reads that entry as classes[0].
const TypeLibDesc& Lib() {
  static const TypeLibDesc lib = [] {
    TypeLibDesc l;
    l.name = "ZelmarServices";
    l.libid = Guid::Parse("{5E7A3C10-4B2D-4E1F-9A60-7C1D2E3F4A00}");
    l.helpString = "Zelmar Common Services";
    l.classes.push_back(
        {"CommonServices", CLSID_CommonServices, "Zelmar Common Services", kProgId, &CommonServices::Table().Desc()});
    return l;
  }();
  return lib;
}

// Pairs that class entry with a factory that makes a new object for each request and hands it out
// as ICommonServices.
ServerModule& Module() {
  static ServerModule m(&Lib(), {{&Lib().classes[0], [](IUnknown** out) {
                                    *out = static_cast<ICommonServices*>(new CommonServices);
                                    return S_OK;
                                  }}});
  return m;
}

}  // namespace
}  // namespace zcom::services

ZCOM_EXPORT_SERVER(zcom::services::Module())
