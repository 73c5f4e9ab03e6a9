// The transfer library's failures said in the client's own words, in either language: the text
// that stands for each of the library's result codes (FtpCurlReasons.def) and for each system
// reason it passes on for a connection, a reset or a refusal (FtpSocketReasons.def). No text of
// the library itself reaches a message.
#pragma once

#include <curl/curl.h>

#include <string>

#include "Ftp/FtpMessages.h"

namespace zftp {

// The text for `code`; a code the table does not name is said with its number.
std::string LibraryReason(Language language, CURLcode code);
// The text for `error`, a system error number of a connection (errno).
std::string SocketReason(Language language, int error);

}  // namespace zftp
