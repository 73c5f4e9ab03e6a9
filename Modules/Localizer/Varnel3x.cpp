/*
 * Answers the host's requests for French or English texts, both through direct calls on IVarnel3x
 * and through a by-name dispatch table. The member list in Catalogue/Members.def is expanded
 * twice, once in the class and once in Table, so the one-text members and the hand-written members
 * keep the list's order on both paths. Every text member clears its out text first and fills it
 * from the text of the current language_, so a failure leaves it null. The credit line goes
 * through one shared CommonServices object held in g_services. That object is created on the first
 * quote and dropped by ReleaseCommonServices, so a later quote creates it again.
 */
#include "Varnel3x.h"

#include <new>
#include <string>
#include <string_view>

#include "Addresses.h"
#include "CommonServices/CommonServices.h"
#include "LocalDate.h"
#include "TagTree/TagTree.h"

namespace zelmar::localizer {

using zcom::AllocInto;
using zcom::BstrView;
using zcom::E_OUTOFMEMORY;
using zcom::E_POINTER;
using zcom::S_OK;

namespace {

// The library's one CommonServices object, created when first needed and kept.
zcom::services::ServicesRef g_services;

// Handed out by VarnelVersion and VarnelVersionSingle, and only while dllVersion_ is xvVer32.
constexpr std::u16string_view kVersion = u"3.2.0498";
constexpr std::u16string_view kVersionSingle = u"3.2";

// Database wizard result messages.
constexpr std::u16string_view kDbOpenFr = u"Les documents '";
// Opening and closing pieces of the database messages, chosen by Pick and joined around the file
// names given by the caller.
constexpr std::u16string_view kDbOpenEn = u"The documents '";
constexpr std::u16string_view kDbCloseFr = u"' ont été générés.";
constexpr std::u16string_view kDbCloseEn = u"' have been generated.";
constexpr std::u16string_view kDbAnd = u" et '";
constexpr std::u16string_view kDbComma = u", '";

// Credit line of generated documents.
constexpr std::u16string_view kCreatedFr = u"<center>Document r&eacute;alis&eacute; avec <a href=";
// Credit-line pieces; TXT_CREATED_BY puts the quoted address after kCreatedFr or kCreatedEn, and
// the quoted target after kCreatedTarget.
constexpr std::u16string_view kCreatedEn = u"<center>Created with <a href=";
constexpr std::u16string_view kCreatedTarget = u" target=";
constexpr std::u16string_view kCreatedClose = u">Zelmar Varnel Html Editor</a></center><br>";

// Only the blank is trimmed, not tabs or other white space.
std::u16string_view TrimBlanks(std::u16string_view s) {
  // Example: u"  Cut  " gives first 2 and last 4, so the substring is 4 - 2 + 1 = 3 characters,
  // "Cut".
  const auto first = s.find_first_not_of(u' ');
  // Nothing but blanks, or empty input, gives the empty view, so a command of "   " trims to
  // nothing.
  if (first == std::u16string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(u' ') - first + 1);
}

// One object per CreateObject call; its only state is the language and the DLL version, and each
// member reads them at call time and keeps nothing.
class Varnel3x final : public zcom::Dispatchable<Varnel3x, IVarnel3x> {
 public:
  // Built once and shared by every object; rows follow Members.def order.
  static const zcom::DispatchTable<IVarnel3x>& Table();

  // Text members.
#define VX_TEXT(N, fr, en) \
  HRESULT N(BSTR* out) override { return Answer(out, fr, en); }
// A VX_SINGLE member returns the same text whatever the language.
#define VX_SINGLE(N, text) \
  HRESULT N(BSTR* out) override { return AnswerSingle(out, text); }
// Expands to nothing here because the members marked VX_OWN are written by hand below.
#define VX_OWN(N)
#include "Catalogue/Members.def"
#undef VX_TEXT
#undef VX_SINGLE
#undef VX_OWN

  // Frame.
  HRESULT GetDllLanguagesCount(std::int16_t* out) override {
    if (!out) return E_POINTER;
    *out = 2;
    return S_OK;
  }
  // Any number other than xvFrench or xvEnglish gives S_OK with a null text.
  HRESULT GetDllLanguageName(std::int32_t intNum, BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (intNum == xvFrench) return AllocInto(u"Français / French", out);
    if (intNum == xvEnglish) return AllocInto(u"Anglais / English", out);
    return S_OK;
  }
  HRESULT get_Language(std::int32_t* out) override {
    if (!out) return E_POINTER;
    *out = language_;
    return S_OK;
  }
  HRESULT put_Language(std::int32_t value) override {
    // Any value other than xvFrench is stored as xvEnglish, so language_ only ever holds one of
    // the two constants.
    language_ = value == xvFrench ? xvFrench : xvEnglish;
    return S_OK;
  }
  HRESULT get_DllVersion(std::int32_t* out) override {
    if (!out) return E_POINTER;
    *out = dllVersion_;
    return S_OK;
  }
  HRESULT put_DllVersion(std::int32_t value) override {
    // Stored unchecked; any value but xvVer32 makes the three version texts come back null with
    // S_OK.
    dllVersion_ = value;
    return S_OK;
  }
  HRESULT get_VarnelVersion(BSTR* out) override { return VersionText(out, kVersion); }
  HRESULT get_VarnelCopyright(BSTR* out) override { return VersionText(out, kCopyright); }
  HRESULT get_VarnelVersionSingle(BSTR* out) override { return VersionText(out, kVersionSingle); }

  // Built members.
  HRESULT LOCAL_DATE(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // LocalDate builds a std::u16string, so an allocation failure there surfaces as bad_alloc and
    // is turned into E_OUTOFMEMORY.
    try {
      std::u16string text;
      // A failed date is passed on unchanged, and *out stays null.
      HRESULT hr = LocalDate(language_, &text);
      if (zcom::Failed(hr)) return hr;
      return AllocInto(text, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  // French gives 7 and English gives 8.
  HRESULT ID_GB_FLAG(std::int16_t* out) override {
    if (!out) return E_POINTER;
    *out = language_ == xvFrench ? 7 : 8;
    return S_OK;
  }
  // The IDC name (the second argument) comes before the HTX name; both go in unchanged, and empty
  // ones leave empty places.
  HRESULT ID_DB_MESSAGE1(BSTR lpHtxFile, BSTR lpIdcFile, BSTR* out) override {
    return Join(out, {Pick(kDbOpenFr, kDbOpenEn), BstrView(lpIdcFile), kDbAnd, BstrView(lpHtxFile),
                      Pick(kDbCloseFr, kDbCloseEn)});
  }
  // Order is IDC, HTX, then HTM, whatever the parameter order.
  HRESULT ID_DB_MESSAGE2(BSTR lpHtxFile, BSTR lpIdcFile, BSTR lpHtmFile, BSTR* out) override {
    return Join(out, {Pick(kDbOpenFr, kDbOpenEn), BstrView(lpIdcFile), kDbComma, BstrView(lpHtxFile), kDbAnd,
                      BstrView(lpHtmFile), Pick(kDbCloseFr, kDbCloseEn)});
  }
  HRESULT TXT_CREATED_BY(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    const std::u16string_view address = Pick(kUrlProductFr, kUrlProductEn);
    zcom::BStr quotedAddress, quotedTop;
    // The address is quoted before the target, and a failure of the first stops before the second.
    // quotedAddress is a BStr that frees itself on every return.
    HRESULT hr = Quote(address, &quotedAddress);
    if (zcom::Failed(hr)) return hr;
    hr = Quote(u"_top", &quotedTop);
    if (zcom::Failed(hr)) return hr;
    // The quoted values are inserted exactly as QuoteValue returned them, quote marks included.
    return Join(out,
                {Pick(kCreatedFr, kCreatedEn), quotedAddress.View(), kCreatedTarget, quotedTop.View(), kCreatedClose});
  }
  HRESULT ID_TBR_UNDO(BSTR UndoCommand, BSTR* out) override {
    return WordAndCommand(out, Pick(u"Annuler", u"Undo"), BstrView(UndoCommand));
  }
  HRESULT ID_TBR_REDO(BSTR RedoCommand, BSTR* out) override {
    return WordAndCommand(out, Pick(u"Répéter", u"Redo"), BstrView(RedoCommand));
  }
  HRESULT ID_TBR_VIEWERS_VIEW(BSTR HtmlViewer, BSTR* out) override {
    return Join(out, {Pick(u"Visualiser avec ", u"View with "), BstrView(HtmlViewer)});
  }
  HRESULT ID_LV_CONTENT(BSTR Content, BSTR* out) override {
    return Join(out, {Pick(u"Contenu de '", u"Content of '"), BstrView(Content), u"'"});
  }

  // Tree views.
  HRESULT GetAllTagsList(IUnknown** treeView) override { return localizer::GetAllTagsList(treeView, language_); }
  HRESULT AddMetaWizard(IUnknown** treeView) override { return localizer::AddMetaWizard(treeView, language_); }

 protected:
  // Only IDispatch and IID_Varnel3x are answered by this override.
  bool Supports(const zcom::IID& iid) const override { return iid == zcom::IID_IDispatch || iid == IID_Varnel3x; }

 private:
  // Every language but xvFrench gets the English piece.
  std::u16string_view Pick(std::u16string_view french, std::u16string_view english) const {
    return language_ == xvFrench ? french : english;
  }

  // The text-member pattern: empty the out text, then hand out the text of the language.
  HRESULT Answer(BSTR* out, std::u16string_view french, std::u16string_view english) const {
    // A null out pointer is refused before anything is written.
    if (!out) return E_POINTER;
    *out = nullptr;
    if (language_ == xvFrench) return AllocInto(french, out);
    if (language_ == xvEnglish) return AllocInto(english, out);
    // Not reached through put_Language, which keeps language_ at one of the two constants.
    return S_OK;
  }
  static HRESULT AnswerSingle(BSTR* out, std::u16string_view text) {
    if (!out) return E_POINTER;
    *out = nullptr;
    return AllocInto(text, out);
  }

  // Reads the version through get_DllVersion rather than the field; both give dllVersion_.
  HRESULT VersionText(BSTR* out, std::u16string_view text) {
    if (!out) return E_POINTER;
    *out = nullptr;
    std::int32_t version = 0;
    get_DllVersion(&version);
    // Example: after put_DllVersion(2) the member answers S_OK with *out null.
    return version == xvVer32 ? AllocInto(text, out) : S_OK;
  }

  // Concatenates the pieces in order into one allocation; *out is cleared first, so E_OUTOFMEMORY
  // leaves it null.
  static HRESULT Join(BSTR* out, std::initializer_list<std::u16string_view> pieces) {
    if (!out) return E_POINTER;
    *out = nullptr;
    try {
      std::u16string text;
      for (auto p : pieces) text += p;
      return AllocInto(text, out);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }

  static HRESULT WordAndCommand(BSTR* out, std::u16string_view word, std::u16string_view command) {
    // An empty command (a null one counts as empty) gives the bare word with no trailing blank.
    if (command.empty()) return Join(out, {word});
    // The command is trimmed of blanks only, then framed by one blank on each side: "  Cut  "
    // gives "Undo Cut ", and "   " gives "Undo  ".
    return Join(out, {word, u" ", TrimBlanks(command), u" "});
  }

  // QuoteValue through the library's CommonServices object, created first if needed.
  static HRESULT Quote(std::u16string_view text, zcom::BStr* quoted) {
    zcom::services::ICommonServices* services = nullptr;
    // Get creates the shared object when none is held; a failed creation is returned, and the next
    // quote tries again.
    HRESULT hr = g_services.Get(&services);
    if (zcom::Failed(hr)) return hr;
    zcom::BStr in(text);
    // A null copy of the text means its allocation failed.
    if (!in.Get()) return E_OUTOFMEMORY;
    return services->QuoteValue(in.Get(), quoted->Out());
  }

  // English until put_Language says otherwise.
  std::int32_t language_ = xvEnglish;
  // xvVer32 by default, so the version texts are available from the start.
  std::int32_t dllVersion_ = xvVer32;
};

// The bindings of the members that do not follow the one-text pattern.
#define VX_BIND_GetDllLanguagesCount t.Method("GetDllLanguagesCount", &I::GetDllLanguagesCount);
// Each VX_BIND_ macro is pasted in Table at the place of its VX_OWN entry in Members.def. These
// bindings add parameter names and enum types to the rows.
#define VX_BIND_GetDllLanguageName \
  t.Method("GetDllLanguageName", &I::GetDllLanguageName, {"intNum"}).ParamAs(0, "LanguageConstants");
// Read and written as the LanguageConstants enumeration and flagged with Default().
#define VX_BIND_Language t.Property("Language", &I::get_Language, &I::put_Language).As("LanguageConstants").Default();
#define VX_BIND_DllVersion t.Property("DllVersion", &I::get_DllVersion, &I::put_DllVersion).As("VersionConstants");
#define VX_BIND_VarnelVersion t.PropertyGet("VarnelVersion", &I::get_VarnelVersion);
#define VX_BIND_VarnelCopyright t.PropertyGet("VarnelCopyright", &I::get_VarnelCopyright);
#define VX_BIND_VarnelVersionSingle t.PropertyGet("VarnelVersionSingle", &I::get_VarnelVersionSingle);
#define VX_BIND_LOCAL_DATE t.Method("LOCAL_DATE", &I::LOCAL_DATE);
#define VX_BIND_ID_GB_FLAG t.Method("ID_GB_FLAG", &I::ID_GB_FLAG);
#define VX_BIND_ID_DB_MESSAGE1 t.Method("ID_DB_MESSAGE1", &I::ID_DB_MESSAGE1, {"lpHtxFile", "lpIdcFile"});
#define VX_BIND_ID_DB_MESSAGE2 t.Method("ID_DB_MESSAGE2", &I::ID_DB_MESSAGE2, {"lpHtxFile", "lpIdcFile", "lpHtmFile"});
#define VX_BIND_TXT_CREATED_BY t.Method("TXT_CREATED_BY", &I::TXT_CREATED_BY);
#define VX_BIND_ID_TBR_UNDO t.Method("ID_TBR_UNDO", &I::ID_TBR_UNDO, {"UndoCommand"});
#define VX_BIND_ID_TBR_REDO t.Method("ID_TBR_REDO", &I::ID_TBR_REDO, {"RedoCommand"});
#define VX_BIND_ID_TBR_VIEWERS_VIEW t.Method("ID_TBR_VIEWERS_VIEW", &I::ID_TBR_VIEWERS_VIEW, {"HtmlViewer"});
#define VX_BIND_ID_LV_CONTENT t.Method("ID_LV_CONTENT", &I::ID_LV_CONTENT, {"Content"});
#define VX_BIND_GetAllTagsList t.Sub("GetAllTagsList", &I::GetAllTagsList, {"treeView"});
#define VX_BIND_AddMetaWizard t.Sub("AddMetaWizard", &I::AddMetaWizard, {"treeView"});

// Binds one text member. Out of line, so that the table of almost 500 members is built by as many
// plain calls rather than as many inlined copies of Method, which the compiler takes long over.
[[gnu::noinline]] void AddTextMember(zcom::DispatchTable<IVarnel3x>& t, const char* name,
                                     HRESULT (IVarnel3x::*member)(BSTR*)) {
  // Every one-text member is bound with no parameters and only its out text.
  t.Method(name, member);
}

// The function-local static is initialised once, on first use, and later calls return the same
// table.
const zcom::DispatchTable<IVarnel3x>& Varnel3x::Table() {
  using I = IVarnel3x;
  static const auto table = [] {
    zcom::DispatchTable<I> t("_Varnel3x", IID_Varnel3x, kHelpString);
#define VX_TEXT(N, fr, en) AddTextMember(t, #N, &I::N);
#define VX_SINGLE(N, text) AddTextMember(t, #N, &I::N);
// Members written by hand take their row from the matching VX_BIND_ macro above.
#define VX_OWN(N) VX_BIND_##N
#include "Catalogue/Members.def"
#undef VX_TEXT
#undef VX_SINGLE
#undef VX_OWN
    return t;
  }();
  return table;
}

}  // namespace

// Built once; classes[0] is the Varnel3x class description that Varnel3xModule registers.
const zcom::TypeLibDesc& Varnel3xTypeLib() {
  static const zcom::TypeLibDesc lib = [] {
    zcom::TypeLibDesc l;
    l.name = "ZelmarLocalizer";
    l.libid = LIBID_ZelmarLocalizer;
    l.helpString = kHelpString;
    l.majorVersion = 1;
    l.minorVersion = 0;
    l.locale = 0;
    // The class row points at the description inside Table's static table, so this first use
    // builds the dispatch table.
    l.classes.push_back({"Varnel3x", CLSID_Varnel3x, kHelpString, kProgId, &Varnel3x::Table().Desc()});
    l.enums.push_back(
        {"LanguageConstants", GUID_LanguageConstants, kHelpString, {{"xvFrench", xvFrench}, {"xvEnglish", xvEnglish}}});
    l.enums.push_back({"VersionConstants", GUID_VersionConstants, kHelpString, {{"xvVer32", xvVer32}}});
    return l;
  }();
  return lib;
}

// The new object starts with English and xvVer32, the defaults of its two fields.
HRESULT CreateVarnel3x(IVarnel3x** out) { return zcom::CreateObject<Varnel3x, IVarnel3x>(out); }

zcom::ServerModule& Varnel3xModule() {
  // The module's factory makes Varnel3x objects for classes[0], and it is handed
  // ReleaseCommonServices as its release step.
  static zcom::ServerModule module(
      &Varnel3xTypeLib(),
      {{&Varnel3xTypeLib().classes[0], [](IUnknown** out) { return zcom::CreateObject<Varnel3x, IVarnel3x>(out); }}},
      ReleaseCommonServices);
  return module;
}

// Reset drops the shared services object; the next Quote creates a fresh one through
// g_services.Get.
void ReleaseCommonServices() { g_services.Reset(); }

}  // namespace zelmar::localizer
