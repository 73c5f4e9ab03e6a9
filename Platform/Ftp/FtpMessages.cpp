/*
 * Looks up a message's text in the chosen language and fills its "{N}" placeholders. The table is
 * built from the same list as the Message enum, so an enum value's number is its row.
 */
#include "Ftp/FtpMessages.h"

#include <string_view>

namespace zftp {
namespace {

constexpr BilingualText kTable[] = {
#define FTP_MESSAGE(id, fr, en) {fr, en},
#include "Ftp/FtpMessages.def"
#undef FTP_MESSAGE
};

}  // namespace

std::string Say(Language language, Message id, std::initializer_list<std::string> values) {
  return Fill(kTable[static_cast<int>(id)].In(language), std::span<const std::string>(values.begin(), values.size()));
}

std::string Fill(std::string_view pattern, std::span<const std::string> values) {
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // "{N}" with one digit: the Nth value; anything else is copied.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      // "{1}" is the first value. "{0}" is copied as written, and "{10}" fills "{1}" and copies
      // the following "0}". A number past the values given leaves nothing.
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < values.size()) out += values[n];
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace zftp
