/*
 * One table, built from FtpStrings.def on first use, holds each entry's name and its French and
 * English text, in the same order as the FtpText values generated from that file.
 */
#include "FtpStrings.h"

#include <array>

namespace zelmar::ftp {

namespace {

struct Entry {
  const char* name;
  std::u16string french;
  std::u16string english;
};

const std::array<Entry, kFtpTextCount>& Table() {
  static const std::array<Entry, kFtpTextCount> table = {{
#define FTP_TEXT(id, fr, en) Entry{#id, fr, en},
#include "FtpStrings.def"
#undef FTP_TEXT
  }};
  return table;
}

}  // namespace

const std::u16string& FtpStrings::Text(FtpText id) const {
  const Entry& e = Table()[static_cast<std::size_t>(id)];
  return language_ == 1 ? e.french : e.english;
}

const char* FtpStrings::Name(FtpText id) { return Table()[static_cast<std::size_t>(id)].name; }

}  // namespace zelmar::ftp
