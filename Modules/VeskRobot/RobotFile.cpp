#include "RobotFile.h"

#include "RobotPaths.h"

namespace zelmar::robot {

namespace {

std::u16string OneLine(std::u16string_view text) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x20 || c == 0x7F) {
      out += u'%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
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
