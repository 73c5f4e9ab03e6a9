/*
 * Maps the transfer library's result codes and socket error numbers to message ids, through tables
 * filled from the .def lists, and says them in the requested language.
 */
#include "Ftp/FtpReasons.h"

#include <cerrno>

namespace zftp {
namespace {

template <typename Key>
struct Reason {
  Key key;
  Message text;
};

// There is one entry for each FTP_CURL_REASON(code, message) line of the .def file, kept in its
// order.
constexpr Reason<CURLcode> kCurlReasons[] = {
#define FTP_CURL_REASON(code, message) {code, Message::message},
#include "Ftp/FtpCurlReasons.def"
#undef FTP_CURL_REASON
};

constexpr Reason<int> kSocketReasons[] = {
#define FTP_SOCKET_REASON(error, message) {error, Message::message},
#include "Ftp/FtpSocketReasons.def"
#undef FTP_SOCKET_REASON
};

// A linear scan: when keys repeat, the first entry wins. nullptr sends the caller to its fallback,
// which says the number.
template <typename Key, std::size_t N>
const Reason<Key>* Find(const Reason<Key> (&table)[N], Key key) {
  for (const Reason<Key>& reason : table)
    if (reason.key == key) return &reason;
  return nullptr;
}

}  // namespace

std::string LibraryReason(Language language, CURLcode code) {
  if (const auto* reason = Find(kCurlReasons, code)) return Say(language, reason->text);
  return Say(language, Message::ReasonLibraryFailed, {std::to_string(static_cast<int>(code))});
}

std::string SocketReason(Language language, int error) {
  if (const auto* reason = Find(kSocketReasons, error)) return Say(language, reason->text);
  return Say(language, Message::SocketOther, {std::to_string(error)});
}

}  // namespace zftp
