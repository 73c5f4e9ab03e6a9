// The robots library's text catalogue: messages, button captions and the line prefixes of
// robots.txt, in French and English (RobotStrings.def). One catalogue serves the whole library;
// its language is the last one any Spider object was given.
#pragma once
#include <cstdint>
#include <string>

namespace zelmar::robot {

enum class RobotText : int {
#define ROBOT_TEXT(id, fr, en) id,
#include "RobotStrings.def"
#undef ROBOT_TEXT
  Count_
};

inline constexpr int kRobotTextCount = static_cast<int>(RobotText::Count_);

class RobotStrings {
 public:
  // 1 selects French; every other value English.
  void SetLanguage(std::int32_t language) { language_ = language; }
  std::int32_t Language() const { return language_; }
  const std::u16string& Text(RobotText id) const;
  // The entry's member name ("MG_ROBOT_WRITE_ERROR").
  static const char* Name(RobotText id);

 private:
  std::int32_t language_ = 2;
};

}  // namespace zelmar::robot
