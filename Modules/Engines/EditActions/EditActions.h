// EditActions: the French or English name of each of the editor's commands.
#pragma once
#include <cstdint>
#include <string_view>

#include "Com/DispatchTable.h"

namespace zelmar::editactions {

inline constexpr zcom::Guid LIBID_ZelmarHtmlCtls = zcom::Guid::Parse("{5E1D7A40-3C2B-4F61-9A0E-1B7C2D4E6F01}");
inline constexpr zcom::IID IID_IEditActions = zcom::Guid::Parse("{5E1D7A40-3C2B-4F61-9A0E-1B7C2D4E6F02}");
inline constexpr zcom::CLSID CLSID_EditActions = zcom::Guid::Parse("{5E1D7A40-3C2B-4F61-9A0E-1B7C2D4E6F03}");
inline constexpr zcom::Guid GUID_LanguageConstants = zcom::Guid::Parse("{5E1D7A40-3C2B-4F61-9A0E-1B7C2D4E6F04}");
inline constexpr zcom::Guid GUID_CommandConstants = zcom::Guid::Parse("{5E1D7A40-3C2B-4F61-9A0E-1B7C2D4E6F05}");

inline constexpr const char* kProgId = "ZelmarHtmlCtls.EditActions";
inline constexpr const char* kHelpString = "Zelmar Html Controls Tags Library";

enum LanguageConstants : std::int32_t { xvFrench = 1, xvEnglish = 2 };

enum CommandConstants : std::int32_t {
  xvccNone = 0,
#define EA_ONE(value, member, text) member = (value),
#define EA_PAIR(value, member, french, english) member = (value),
#define EA_PAIR_EN2(value, member, french, english) member = (value),
#define EA_NONE(value, member) member = (value),
#include "CommandNames.def"
#undef EA_ONE
#undef EA_PAIR
#undef EA_PAIR_EN2
#undef EA_NONE
};

inline constexpr std::int32_t kFirstCommand = 1;
inline constexpr std::int32_t kLastCommand = 1275;
inline constexpr std::int32_t kCommandCount = kLastCommand + 1;  // members, xvccNone included

// How a command's name depends on Language.
enum class NameKind : std::uint8_t {
  One,      // one text in both languages
  Pair,     // French when Language is 1, English otherwise
  PairEn2,  // English when Language is 2, French otherwise
  None,     // no name
};

struct CommandName {
  NameKind kind;
  std::u16string_view french;  // the one text for NameKind::One
  std::u16string_view english;
};

// The table entry of a command in 1..kLastCommand (entry = command - 1); nullptr outside.
const CommandName* FindCommandName(std::int32_t command);

// The name that a command answers in a language: a view of the constant text, empty when
// the command has none (0, out of range, or one of the commands without a name).
std::u16string_view CommandText(std::int32_t command, std::int32_t language);

// The CommandConstants member name of a value 0..kLastCommand; nullptr outside.
const char* CommandMemberName(std::int32_t command);

// The class's default dual interface, _EditActions, in interface order.
struct IEditActions : zcom::IDispatch {
  virtual zcom::HRESULT get_Language(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_Language(std::int32_t value) = 0;
  virtual zcom::HRESULT SetCommandValue(std::int32_t cmdValue) = 0;
  virtual zcom::HRESULT GetCmdString(zcom::BSTR* out) = 0;
};

// The type library ZelmarHtmlCtls: the EditActions class and the two enumerations.
const zcom::TypeLibDesc& EditActionsTypeLib();

// A new EditActions object (Language 2, command 0) with one reference, or E_OUTOFMEMORY.
zcom::HRESULT CreateEditActions(zcom::IUnknown** out);

}  // namespace zelmar::editactions
