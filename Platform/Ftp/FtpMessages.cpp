#include "Ftp/FtpMessages.h"

#include <string_view>

namespace zftp {
namespace {

struct Entry {
  const char* french;
  const char* english;
};

constexpr Entry kTable[] = {
#define FTP_MESSAGE(id, fr, en) {fr, en},
#include "Ftp/FtpMessages.def"
#undef FTP_MESSAGE
};

}  // namespace

std::string Say(Language language, Message id, std::initializer_list<std::string> values) {
  const Entry& entry = kTable[static_cast<int>(id)];
  const std::string_view pattern = language == Language::French ? entry.french : entry.english;
  std::string out;
  out.reserve(pattern.size() + 64);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // "{N}" with one digit: the Nth value; anything else is copied.
    if (pattern[i] == '{' && i + 2 < pattern.size() && pattern[i + 2] == '}' && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(pattern[i + 1] - '1');
      if (n < values.size()) out += values.begin()[n];
      i += 2;
      continue;
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace zftp
