// What the server has sent on a control connection that the transfer library has not read yet,
// looked at without taking it off the connection: before a request goes out on a kept connection
// (replies nobody asked for), while a transfer's data moves (the server's verdict coming early),
// and as the library gives a connection up (the server's reason for closing it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zftp {

struct WaitingReply {
  int code = 0;
  std::string text;     // the reply cleaned for a message, the password masked
  std::size_t end = 0;  // where the reply ends in the bytes waiting (after its line end)
};

struct WaitingReplies {
  bool anything = false;              // bytes are waiting, whole replies or not
  bool closed = false;                // the server has closed or reset the connection (after what is waiting)
  std::vector<WaitingReply> replies;  // the whole replies waiting, in order
};

// The replies waiting on `socket` (its first few kilobytes). A reply's last line counts once its
// line end came, or when the server closed the connection after it.
WaitingReplies PeekReplies(int socket, const std::string& password);

// The replies in `bytes` (see PeekReplies); `closed` takes a last line without its line end.
std::vector<WaitingReply> ReadReplies(std::string_view bytes, bool closed, const std::string& password);

}  // namespace zftp
