#include "Ftp/FtpWaitingReplies.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <optional>

#include "Ftp/FtpListing.h"

namespace zftp {
namespace {

constexpr std::size_t kPeekBytes = 4096;

}  // namespace

std::vector<WaitingReply> ReadReplies(std::string_view bytes, bool closed, const std::string& password) {
  std::vector<WaitingReply> replies;
  int open = 0;  // the code of a reply of several lines not ended yet
  std::string first;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos && !closed) break;  // its line end is still to come
    // Each line masked apart, so that `at` counts the bytes as they came.
    const std::string masked =
        listing::MaskSecret(std::string(bytes.substr(at, end == std::string_view::npos ? end : end - at)), password);
    std::string_view line(masked);
    at = end == std::string_view::npos ? bytes.size() : end + 1;
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<listing::ReplyLine> coded = listing::ReadReplyLine(line);
    const int code = coded ? coded->code : 0;
    const bool last = code != 0 && !coded->goesOn;
    if (open) {
      // Ended by its first line of a code and a blank, whatever the code (see the session's replies).
      if (last) {
        replies.push_back({code, line.size() > 4 ? listing::CleanReply(line) : first, at});
        open = 0;
      }
      continue;
    }
    if (code == 0) continue;
    if (!last) {
      open = code;
      first = listing::CleanReply(line);
      continue;
    }
    replies.push_back({code, listing::CleanReply(line), at});
  }
  return replies;
}

WaitingReplies PeekReplies(int socket, const std::string& password) {
  WaitingReplies waiting;
  pollfd state{socket, POLLIN | POLLRDHUP, 0};
  if (::poll(&state, 1, 0) <= 0) return waiting;
  waiting.closed = (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  char buffer[kPeekBytes];
  const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) waiting.closed = true;
  if (got == 0) waiting.closed = true;
  if (got <= 0) return waiting;
  waiting.anything = true;
  waiting.replies = ReadReplies(std::string_view(buffer, static_cast<std::size_t>(got)), waiting.closed, password);
  return waiting;
}

}  // namespace zftp
