// The EditActions class and the ZelmarHtmlCtls type library.
#include "EditActions.h"

#include "Com/ClassFactory.h"

namespace zelmar::editactions {

using namespace zcom;

namespace {

class EditActions final : public Dispatchable<EditActions, IEditActions> {
 public:
  static const DispatchTable<IEditActions>& Table() {
    // Built once. The chain order is the member order of _EditActions: Language get and put,
    // SetCommandValue, GetCmdString.
    static const auto t = DispatchTable<IEditActions>("_EditActions", IID_IEditActions, kHelpString)
                              .Property("Language", &IEditActions::get_Language, &IEditActions::put_Language)
                              .As("LanguageConstants")
                              .Sub("SetCommandValue", &IEditActions::SetCommandValue, {"CmdValue"})
                              .ParamAs(0, "CommandConstants")
                              .Method("GetCmdString", &IEditActions::GetCmdString);
    return t;
  }

  HRESULT get_Language(std::int32_t* out) override {
    if (!out) return E_POINTER;
    *out = language_;
    return S_OK;
  }
  // Kept as given: any value reads back unchanged; the name lookup decides what it means.
  HRESULT put_Language(std::int32_t value) override {
    language_ = value;
    return S_OK;
  }
  // Stored unchecked; a value outside 1..1275 only makes GetCmdString answer the empty text later.
  HRESULT SetCommandValue(std::int32_t cmdValue) override {
    command_ = cmdValue;
    return S_OK;
  }
  // Clears the caller's slot before anything can fail. A command with no name returns S_OK with
  // null and allocates nothing; a named command gets a newly allocated string.
  HRESULT GetCmdString(BSTR* out) override {
    if (!out) return E_POINTER;
    *out = nullptr;  // the empty text
    std::u16string_view text = CommandText(command_, language_);
    if (text.empty()) return S_OK;
    return AllocInto(text, out);
  }

 private:
  // A new object answers in English (2) and, with command 0, gives the empty text.
  std::int32_t language_ = xvEnglish;
  std::int32_t command_ = xvccNone;
};

}  // namespace

const TypeLibDesc& EditActionsTypeLib() {
  // Built on the first call by the lambda; C++ static initialisation runs it once even with
  // concurrent callers.
  static const TypeLibDesc lib = [] {
    TypeLibDesc l;
    l.name = "ZelmarHtmlCtls";
    l.libid = LIBID_ZelmarHtmlCtls;
    l.helpString = kHelpString;
    l.majorVersion = 1;
    l.minorVersion = 0;
    l.locale = 0;
    // EditActionsModule takes classes[0] as this class, so it must stay first.
    l.classes.push_back({"EditActions", CLSID_EditActions, kHelpString, kProgId, &EditActions::Table().Desc()});
    l.enums.push_back(
        {"LanguageConstants", GUID_LanguageConstants, kHelpString, {{"xvFrench", xvFrench}, {"xvEnglish", xvEnglish}}});
    EnumDesc commands{"CommandConstants", GUID_CommandConstants, kHelpString, {}};
    commands.values.reserve(kCommandCount);
    // 0 through 1275 inclusive: 1276 values in value order, each named by CommandMemberName.
    for (std::int32_t v = 0; v <= kLastCommand; ++v) commands.values.emplace_back(CommandMemberName(v), v);
    l.enums.push_back(std::move(commands));
    return l;
  }();
  return lib;
}

HRESULT CreateEditActions(IUnknown** out) { return zcom::CreateObject<EditActions, IEditActions>(out); }

}  // namespace zelmar::editactions
