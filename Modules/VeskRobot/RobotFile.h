// The text of robots.txt, built apart from any window:
//
//   User-agent: *
//   <title prefix>Zelmar Vesk.Robot Engine Wizard
//   <root prefix><HTTPRoot>              (only when HTTPRoot is not empty)
//   #                                    (only when there is a path)
//   Disallow : <path>                    (one line per path, in order)
//
// Lines end with CR LF, the last one without. The "#" line marks the break between the header and
// the rules without ending the record for readers that take an empty line as the end of a group.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace zelmar::robot {

inline constexpr std::u16string_view kWizardTitle = u"Zelmar Vesk.Robot Engine Wizard";

struct RobotFileContent {
  std::u16string titlePrefix;
  std::u16string rootPrefix;
  std::u16string httpRoot;
  // The disallowed paths as the wizard computed them ("/private/", "/old/page.htm"); written
  // through EncodeDisallowPath.
  std::vector<std::u16string> paths;
};

// The whole text, with CR LF line ends. HTTPRoot is written as given ("http://…", "https://…" or a
// bare host name) but for the characters that end a line for some reader (C0 controls, DEL, U+0085,
// U+2028, U+2029), which are percent-encoded as UTF-8, so the root stays on its comment line.
std::u16string RobotFileText(const RobotFileContent& content);

}  // namespace zelmar::robot
