/*
 * Fills the text table from FtpNotes.def with the same FTP_NOTE macro that numbers FtpNote, so
 * each id's integer value indexes its own pair of texts. Each function picks the language from the
 * catalogue in Strings(), and Note converts its values to UTF-8 for zftp::Fill and the result back
 * to UTF-16.
 */
#include "FtpNotes.h"

#include <vector>

#include "Com/BStr.h"
#include "Ftp/EzFtp.h"
#include "FtpRules.h"
#include "ModFtpManager.h"

namespace zelmar::ftp {
namespace {

constexpr zftp::BilingualText kNotes[] = {
#define FTP_NOTE(id, fr, en) {fr, en},
#include "FtpNotes.def"
#undef FTP_NOTE
};

zftp::Language LibraryLanguage() { return zftp::LanguageOf(Strings().Language()); }

}  // namespace

std::u16string Note(FtpNote id, std::initializer_list<std::u16string> values) {
  std::vector<std::string> utf8;
  for (const std::u16string& value : values) utf8.push_back(zcom::Utf16ToUtf8(value));
  return zcom::Utf8ToUtf16(zftp::Fill(kNotes[static_cast<int>(id)].In(LibraryLanguage()), utf8));
}

std::u16string ClientText(zftp::Message id) { return zcom::Utf8ToUtf16(zftp::Say(LibraryLanguage(), id)); }

std::u16string TooLongForServer(std::u16string_view name) {
  // The length is counted in UTF-8 bytes, as the limit is, and both numbers go in as digit
  // strings.
  const std::string bytes = std::to_string(ServerNameBytes(name));
  const std::string most = std::to_string(zftp::kMaxNameBytes);
  return Note(FtpNote::NameTooLong,
              {std::u16string(bytes.begin(), bytes.end()), std::u16string(most.begin(), most.end())});
}

}  // namespace zelmar::ftp
