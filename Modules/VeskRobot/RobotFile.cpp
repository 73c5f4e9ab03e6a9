#include "RobotFile.h"

#include "RobotPaths.h"
#include "Text/PercentEncode.h"

namespace zelmar::robot {

namespace {

// Characters that end a line for some reader: the C0 controls and DEL, and the Unicode next-line,
// line and paragraph separators (Python's reader splits on them).
bool BreaksLine(char32_t c) { return c < 0x20 || c == 0x7F || c == 0x85 || c == 0x2028 || c == 0x2029; }

// The text with each character that breaks a line percent-encoded as its UTF-8 bytes.
std::u16string OneLine(std::u16string_view text) {
  return ztext::PercentEncode(text, [](char32_t c) { return !BreaksLine(c); });
}

}  // namespace

std::u16string RobotFileText(const RobotFileContent& content) {
  std::u16string text = u"User-agent: *\r\n";
  text += content.titlePrefix;
  text += kWizardTitle;
  text += u"\r\n";
  if (!content.httpRoot.empty()) text += content.rootPrefix + OneLine(content.httpRoot) + u"\r\n";
  if (!content.paths.empty()) text += u"#";
  for (const auto& path : content.paths) text += u"\r\nDisallow : " + EncodeDisallowPath(path);
  return text;
}

}  // namespace zelmar::robot
