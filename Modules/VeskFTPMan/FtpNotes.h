// The FTP library's own texts beyond its catalogue (FtpNotes.def), in the library's language (the
// catalogue's, Strings()).
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "Ftp/FtpMessages.h"

namespace zelmar::ftp {

enum class FtpNote : int {
#define FTP_NOTE(id, fr, en) id,
#include "FtpNotes.def"
#undef FTP_NOTE
};

// The note with "{N}" replaced by the Nth of `values`.
std::u16string Note(FtpNote id, std::initializer_list<std::u16string> values = {});
// The FTP client's own text `id` (a kind of local entry, say) in the library's language.
std::u16string ClientText(zftp::Message id);
// The message that refuses a name too long for a server, with its length.
std::u16string TooLongForServer(std::u16string_view name);

}  // namespace zelmar::ftp
