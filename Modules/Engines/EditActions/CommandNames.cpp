// The name table: one constant entry per command 1..1275, found by direct index.
#include <array>

#include "EditActions.h"

namespace zelmar::editactions {

namespace {

using namespace std::literals;

// Each .def line expands to one entry. The sv suffix pasted onto the text makes a u16string_view
// of the constant literal, and EA_NONE leaves both views empty.
constexpr std::array<CommandName, kLastCommand> kNames{{
#define EA_ONE(value, member, text) {NameKind::One, text##sv, {}},
#define EA_PAIR(value, member, french, english) {NameKind::Pair, french##sv, english##sv},
#define EA_PAIR_EN2(value, member, french, english) {NameKind::PairEn2, french##sv, english##sv},
#define EA_NONE(value, member) {NameKind::None, {}, {}},
#include "CommandNames.def"
#undef EA_ONE
#undef EA_PAIR
#undef EA_PAIR_EN2
#undef EA_NONE
}};

// Indexed by value, 0..1275. "xvccNone" is written here because the .def starts at 1, and #member
// turns each enumerator into its name.
constexpr std::array<const char*, kCommandCount> kMembers{{
    "xvccNone",
#define EA_ONE(value, member, text) #member,
#define EA_PAIR(value, member, french, english) #member,
#define EA_PAIR_EN2(value, member, french, english) #member,
#define EA_NONE(value, member) #member,
#include "CommandNames.def"
#undef EA_ONE
#undef EA_PAIR
#undef EA_PAIR_EN2
#undef EA_NONE
}};

// Every line of the table sits at the position of its value: entry i holds command i + 1.
constexpr std::array<std::int32_t, kLastCommand> kValues{{
#define EA_ONE(value, member, text) value,
#define EA_PAIR(value, member, french, english) value,
#define EA_PAIR_EN2(value, member, french, english) value,
#define EA_NONE(value, member) value,
#include "CommandNames.def"
#undef EA_ONE
#undef EA_PAIR
#undef EA_PAIR_EN2
#undef EA_NONE
}};

// A short .def would leave the trailing entries zero-filled: with 1274 lines, kValues[1274] is 0,
// not 1275, and the check fails.
constexpr bool ValuesInOrder() {
  for (std::size_t i = 0; i < kValues.size(); ++i)
    if (kValues[i] != static_cast<std::int32_t>(i) + 1) return false;
  return true;
}
// This compile-time check is what lets FindCommandName index by command - 1 without searching.
static_assert(ValuesInOrder(), "CommandNames.def must list the commands 1..1275 in value order");

}  // namespace

const CommandName* FindCommandName(std::int32_t command) {
  // The range test comes before the subtraction, so INT32_MIN never reaches command - 1. Command 1
  // gives kNames[0], 1275 gives kNames[1274], and 0 or 1276 give nullptr.
  if (command < kFirstCommand || command > kLastCommand) return nullptr;
  return &kNames[static_cast<std::size_t>(command - 1)];
}

std::u16string_view CommandText(std::int32_t command, std::int32_t language) {
  const CommandName* entry = FindCommandName(command);
  if (!entry) return {};
  // Pair falls back to English and PairEn2 to French for any language but its own. So language 7
  // gets English from a Pair and French from a PairEn2.
  switch (entry->kind) {
    case NameKind::One: return entry->french;
    case NameKind::Pair: return language == xvFrench ? entry->french : entry->english;
    case NameKind::PairEn2: return language == xvEnglish ? entry->english : entry->french;
    case NameKind::None: break;
  }
  return {};
}

const char* CommandMemberName(std::int32_t command) {
  // Unlike FindCommandName this accepts 0, because kMembers holds xvccNone at index 0.
  if (command < 0 || command > kLastCommand) return nullptr;
  return kMembers[static_cast<std::size_t>(command)];
}

}  // namespace zelmar::editactions
