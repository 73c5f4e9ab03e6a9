#include "RobotFile.h"

#include "RobotPaths.h"
#include "Text/PercentEncode.h"
#include "Text/Unseen.h"

namespace zelmar::robot {

namespace {

// The text with each character that ends a line for some reader percent-encoded as its UTF-8
// bytes: the controls (C0, DEL, C1 with the next-line U+0085) and the line and paragraph
// separators, on which Python's reader splits.
std::u16string OneLine(std::u16string_view text) {
  return ztext::PercentEncode(text, [](char32_t c) { return !ztext::IsUnseen(c, ztext::Unseen::LineBreaks); });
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
