/*
 * Looks texts up in a table built once from RobotStrings.def, one entry per RobotText in enum
 * order, so an id's value indexes its own entry.
 */
#include "RobotStrings.h"

#include <array>

namespace zelmar::robot {

namespace {

struct Entry {
  const char* name;
  std::u16string french;
  std::u16string english;
};

const std::array<Entry, kRobotTextCount>& Table() {
  static const std::array<Entry, kRobotTextCount> table = {{
#define ROBOT_TEXT(id, fr, en) Entry{#id, fr, en},
#include "RobotStrings.def"
#undef ROBOT_TEXT
  }};
  return table;
}

}  // namespace

const std::u16string& RobotStrings::Text(RobotText id) const {
  const Entry& e = Table()[static_cast<std::size_t>(id)];
  // Only language 1 picks French; any other value, 0 included, gives English.
  return language_ == 1 ? e.french : e.english;
}

const char* RobotStrings::Name(RobotText id) { return Table()[static_cast<std::size_t>(id)].name; }

}  // namespace zelmar::robot
