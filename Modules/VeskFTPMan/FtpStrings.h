// The FTP library's text catalogue: every caption, message and log prefix of its dialogs, in
// French and English (FtpStrings.def). One catalogue serves the whole library (see ModFtpManager).
#pragma once
#include <cstdint>
#include <string>

namespace zelmar::ftp {

// The entries, in the catalogue's interface order (FtpStrings.def).
enum class FtpText : int {
#define FTP_TEXT(id, fr, en) id,
#include "FtpStrings.def"
#undef FTP_TEXT
  Count_
};

inline constexpr int kFtpTextCount = static_cast<int>(FtpText::Count_);

class FtpStrings {
 public:
  // 1 selects French; every other value English.
  void SetLanguage(std::int32_t language) { language_ = language; }
  std::int32_t Language() const { return language_; }
  const std::u16string& Text(FtpText id) const;
  // The entry's name as it appears in the interface ("MG_FTP_LOG_CONNECT").
  static const char* Name(FtpText id);

 private:
  std::int32_t language_ = 2;
};

}  // namespace zelmar::ftp
