/*
 * Holds the French and English catalogue generated from ChannelStrings.def by the CDF_TEXT macro,
 * in the same order as the ChannelText enum. Each id's numeric value therefore indexes its own
 * entry directly.
 */
#include "ChannelStrings.h"

#include <array>

namespace zelmar::channel {

namespace {

struct Entry {
  const char* name;
  std::u16string french;
  std::u16string english;
};

const std::array<Entry, kChannelTextCount>& Table() {
  static const std::array<Entry, kChannelTextCount> t = {{
#define CDF_TEXT(name, french, english) Entry{#name, french, english},
#include "ChannelStrings.def"
#undef CDF_TEXT
  }};
  return t;
}

}  // namespace

const std::u16string& ChannelStrings::Text(ChannelText id) const {
  const Entry& e = Table()[static_cast<std::size_t>(id)];
  return language_ == 1 ? e.french : e.english;
}

const char* ChannelStrings::Name(ChannelText id) { return Table()[static_cast<std::size_t>(id)].name; }

}  // namespace zelmar::channel
