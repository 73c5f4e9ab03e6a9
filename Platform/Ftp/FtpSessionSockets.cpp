// The connections the session looks at itself: the kept control connection before a request
// (replies nobody asked for, a "421" it was closed with), the control connection while a
// transfer's data moves (the server's verdict coming early), the data connection (whether it was
// made), and a connection the transfer library gives up (the "421" it may hold; a transfer's, the
// verdict the server gives just after it reset the data connection).
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <cstddef>
#include <thread>

#include "Files/Descriptor.h"
#include "Ftp/FtpSession.h"
#include "Ftp/FtpWaitingReplies.h"

namespace zftp {
namespace {

// The port of the socket's peer; -1 when it has none (no longer connected).
int PeerPort(curl_socket_t socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  return -1;
}

// The inode of an open socket; 0 when `fd` is no open socket.
ino_t SocketInode(int fd) {
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode)) return 0;
  return info.st_ino;
}

// A reply that ends no transfer when it comes during one: a preliminary reply ("110 MARK"), or a
// greeting the server sends again on the same connection. A success other than the transfer's own
// ("226", "250") is the server's final word on a download or listing (see EndsTransfer).
bool EndsNoTransfer(int code) { return code < 200 || code == 220; }

// Whether `code`, come as a transfer's final reply, ends it. A store is confirmed by its own
// success only ("226", "250"): another one ("200", "213") answers nothing asked, and the store's
// own final reply is still to come.
bool EndsDownload(int code) { return !EndsNoTransfer(code); }
bool EndsUpload(int code) { return !EndsNoTransfer(code) && (code >= 300 || code == 226 || code == 250); }
using FinalReplyTest = bool (*)(int code);
FinalReplyTest EndsTransfer(OpKind kind) { return kind == OpKind::Upload ? &EndsUpload : &EndsDownload; }

}  // namespace

std::optional<std::uint64_t> Session::Undelivered(int socket, bool withWaiting) const {
  tcp_info info{};
  socklen_t size = sizeof info;
  int waiting = 0;
  if (::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) != 0 ||
      size < offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received ||
      ::ioctl(socket, SIOCINQ, &waiting) != 0 || waiting < 0 || info.tcpi_bytes_received < controlDelivered_)
    return std::nullopt;
  const std::uint64_t read = info.tcpi_bytes_received - (withWaiting ? 0 : static_cast<std::uint64_t>(waiting));
  return read > controlDelivered_ ? read - controlDelivered_ : 0;
}

bool Session::LibraryHoldsUnread(int socket) const {
  if (socket < 0) return false;
  // What cannot be counted is taken as held.
  return Undelivered(socket, false).value_or(1) > 0;
}

namespace {

size_t OnProbeHeader(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

int OnProbeProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* self = static_cast<const Session*>(user);
  return self->abortRequested || self->closeRequested ? 1 : 0;
}

}  // namespace

std::optional<WaitingReply> Session::HeldFinalReply(int socket) {
  // Every byte that came before the question is asked: the replies the library holds, and those
  // waiting on the connection. A reply that ends within them was sent before the question.
  const std::optional<std::uint64_t> before = Undelivered(socket, true);
  if (!before || *before == 0) return std::nullopt;
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> probe(curl_easy_init(), &curl_easy_cleanup);
  if (!probe) return std::nullopt;
  CURL* const handle = probe.get();
  std::string heard;
  CurlList ask;
  ask.Add("*NOOP");
  const long wait = ReplyWaitMilliseconds();
  Address(handle, "");
  curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle, CURLOPT_QUOTE, ask.list);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, wait);
  curl_easy_setopt(handle, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (wait + 999) / 1000));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, wait);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &OnProbeHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &heard);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProbeProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
  if (curl_multi_add_handle(multi_, handle) != CURLM_OK) return std::nullopt;
  for (int running = 1; running;) {
    if (curl_multi_perform(multi_, &running) != CURLM_OK) break;
    if (running && curl_multi_poll(multi_, nullptr, 0, kTickMilliseconds, nullptr) != CURLM_OK) break;
  }
  long connects = 0;
  curl_easy_getinfo(handle, CURLINFO_NUM_CONNECTS, &connects);
  curl_multi_remove_handle(multi_, handle);
  // Only the kept connection's replies tell: a new one's greeting answers nothing of the transfer.
  if (connects != 0) return std::nullopt;
  for (WaitingReply& reply : ReadReplies(heard, false, password)) {
    if (reply.end > *before) break;
    if (EndsTransfer(req_.kind)(reply.code)) return std::move(reply);
  }
  return std::nullopt;
}

void Session::TakeOff(int socket, std::size_t end) {
  char buffer[4096];
  while (end > 0) {
    const ssize_t got = ::recv(socket, buffer, std::min(end, sizeof buffer), MSG_DONTWAIT);
    if (got <= 0) return;
    end -= static_cast<std::size_t>(got);
    controlDelivered_ += static_cast<std::uint64_t>(got);
  }
}

CURLcode Session::AwaitFinalReply(CURLcode rc, int socket) {
  const bool transfer = req_.kind == OpKind::Upload || req_.kind == OpKind::Download || req_.kind == OpKind::List;
  if (!transfer || socket < 0 || !req_.dataStarted || req_.stopNow || req_.stoppedByUs || req_.handlerError ||
      closeRequested || LastCode() <= 0 || EndsTransfer(req_.kind)(LastCode()))
    return rc;
  // The final reply came with the one the library took, and it holds it unread: one more question on
  // the connection makes the library pass it on first. The connection is out of step then.
  if (LibraryHoldsUnread(socket)) {
    const std::optional<WaitingReply> held = HeldFinalReply(socket);
    if (!held) {
      req_.wrongKindReply = true;
      return rc;
    }
    return TakeFinalReply(rc, *held);
  }
  WaitingReply reply;
  switch (AwaitReply(socket, ReplyWaitMilliseconds(), EndsTransfer(req_.kind), reply)) {
    case Awaited::Reply: TakeOff(socket, reply.end); return TakeFinalReply(rc, reply);
    case Awaited::Closed: req_.closedInTransfer = true; return CURLE_RECV_ERROR;
    case Awaited::TimedOut: return CURLE_OPERATION_TIMEDOUT;
    case Awaited::Stopped: return CURLE_ABORTED_BY_CALLBACK;
  }
  return rc;
}

Session::Awaited Session::AwaitReply(int socket, long milliseconds, bool (*decides)(int code), WaitingReply& reply) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  const bool transfer = req_.kind == OpKind::Upload || req_.kind == OpKind::Download;
  for (;;) {
    const WaitingReplies waiting = PeekReplies(socket, password);
    for (const WaitingReply& waited : waiting.replies) {
      if (!decides(waited.code)) continue;
      reply = waited;
      return Awaited::Reply;
    }
    if (waiting.closed) return Awaited::Closed;
    if (Clock::now() >= end) return Awaited::TimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (transfer && !Tick()) return Awaited::Stopped;
  }
}

long Session::ReplyWaitMilliseconds() const {
  return std::min<long>(static_cast<long>(limits.responseTimeout) * 1000, MillisecondsLeft());
}

CURLcode Session::TakeFinalReply(CURLcode rc, const WaitingReply& reply) {
  req_.replyCodes.push_back(reply.code);
  req_.lastReply = reply.text;
  if (reply.code < 300) return CURLE_OK;
  req_.closingReply = reply.code == 421;
  req_.wrongKindReply = reply.code < 400;
  return rc;
}

bool Session::StoreOpened() {
  if (req_.dataStarted) return true;
  // A reply that ends nothing (a preliminary one, a greeting again) that came just before the
  // store's answer, taken for it: that answer is still to come, and the watch of the control
  // connection while the bytes go (WatchControl) takes it: a "150" ends nothing there, a refusal
  // ends the transfer.
  if (LastCode() > 0 && EndsNoTransfer(LastCode()) && !req_.multiLineCode) {
    req_.dataStarted = true;
    req_.strayReply = true;
    return true;
  }
  return false;
}

int Session::OnCloseSocket(void* user, curl_socket_t socket) {
  auto* self = static_cast<Session*>(user);
  RequestState& req = self->req_;
  if (self->busy_ && PeerPort(socket) == self->server.port) {
    for (const WaitingReply& reply : PeekReplies(socket, self->password).replies) {
      if (reply.code != 421 || req.closingReply) continue;
      req.closingReply = true;
      req.replyCodes.push_back(421);
      req.lastReply = reply.text;
      break;
    }
    const bool transfer = req.kind == OpKind::Upload || req.kind == OpKind::Download || req.kind == OpKind::List;
    if (transfer && req.dataStarted && !self->heldControl_)
      self->heldControl_.Reset(::fcntl(socket, F_DUPFD_CLOEXEC, 0));
  } else if (self->busy_ && req.kind == OpKind::Upload && req.dataHandedOver && !self->heldData_) {
    self->heldData_.Reset(::fcntl(socket, F_DUPFD_CLOEXEC, 0));
    if (self->heldData_) ::shutdown(self->heldData_.Get(), SHUT_WR);
  }
  return ::close(socket);
}

void Session::AwaitVerdict(CURLcode rc) {
  const zfiles::UniqueFd control(heldControl_.Release());
  if (!control) return;
  // Only a transfer that the library ended on its broken data connection, nothing else having
  // said why.
  const bool broken = rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR;
  if (broken && !req_.stopNow && !req_.stoppedByUs && !req_.handlerError && !req_.closingReply && !closeRequested) {
    // The first final reply is the server's word on the transfer; a success refuses nothing.
    const auto isFinal = [](int code) { return code >= 200; };
    const long wait = std::min<long>(kVerdictMilliseconds, ReplyWaitMilliseconds());
    WaitingReply verdict;
    if (AwaitReply(control.Get(), wait, isFinal, verdict) == Awaited::Reply) TakeVerdict(verdict.code, verdict.text);
  }
}

int Session::OnSocket(void* user, curl_socket_t socket, curlsocktype) {
  auto* self = static_cast<Session*>(user);
  if (const ino_t inode = SocketInode(socket)) self->opened_.push_back({socket, inode});
  return CURL_SOCKOPT_OK;
}

void Session::LookAtKeptConnection() {
  pendingLoss_.clear();
  if (renewBeforeNext_) Renew();
  if (expectGreeting_ || keptSocket_ == CURL_SOCKET_BAD) return;
  const WaitingReplies waiting = PeekReplies(keptSocket_, password);
  // Nothing unasked: the connection is in step. Closed by the server without a word: the transfer
  // library opens a new connection, which is reported lost.
  if (!waiting.anything) return;
  for (const WaitingReply& reply : waiting.replies) {
    // The server closes the connection and says why.
    if (reply.code == 421) {
      pendingLoss_ = reply.text;
      return;
    }
  }
  // Replies nobody asked for: every later one would answer the wrong request.
  Renew();
}

bool Session::OpenedControlConnection() const {
  return std::any_of(opened_.begin(), opened_.end(), [this](const OpenedSocket& socket) {
    return SocketInode(socket.fd) == socket.inode && PeerPort(socket.fd) == server.port;
  });
}

int Session::DataSocket() const {
  if (opened_.empty()) return -1;
  const OpenedSocket& last = opened_.back();
  if (SocketInode(last.fd) == last.inode) return last.fd;
  return heldData_ ? heldData_.Get() : -1;
}

int Session::ControlSocket() {
  if (control_.fd >= 0 && SocketInode(control_.fd) == control_.inode) return control_.fd;
  control_ = {};
  std::vector<OpenedSocket> candidates = opened_;
  if (reused_ != CURL_SOCKET_BAD) candidates.push_back({reused_, SocketInode(reused_)});
  for (const OpenedSocket& socket : candidates) {
    if (socket.inode == 0 || SocketInode(socket.fd) != socket.inode || PeerPort(socket.fd) != server.port) continue;
    control_ = socket;
    return socket.fd;
  }
  return -1;
}

bool Session::Watching() const {
  if (req_.stopNow) return false;
  switch (req_.kind) {
    case OpKind::Upload: return req_.dataPhase && !req_.dataHandedOver;
    case OpKind::Download:
    case OpKind::List: return req_.dataStarted;
    default: return false;
  }
}

void Session::WatchControl() {
  const bool transfer = req_.kind == OpKind::Upload || req_.kind == OpKind::Download || req_.kind == OpKind::List;
  if (!transfer || req_.stopNow) return;
  const bool watching = Watching();
  const int control = ControlSocket();
  if (control < 0) return;
  const WaitingReplies waiting = PeekReplies(control, password);
  // The replies that end nothing, ahead of any other, are taken off the connection: the library
  // reads the transfer's own final reply. Before the data moves, the library reads the replies
  // itself, and one that ends nothing would be taken for the answer to its command: only the
  // reply that opens the transfer (125, 150) and the greeting of a new connection reach it.
  const auto endsNothing = [&](int code) {
    if (watching) return EndsNoTransfer(code);
    return EndsNoTransfer(code) && code != 125 && code != 150 && !(code == 220 && expectGreeting_);
  };
  std::size_t stray = 0;
  for (const WaitingReply& reply : waiting.replies) {
    if (!endsNothing(reply.code)) break;
    stray = reply.end;
  }
  if (stray > 0) {
    TakeOff(control, stray);
    req_.strayReply = true;
  }
  if (!watching) return;
  for (const WaitingReply& reply : waiting.replies) {
    if (reply.end <= stray) continue;
    // A download's or listing's end: the library reads it once the data is in. An upload the
    // server confirmed before it had the bytes goes on while the server takes them: its real
    // verdict may follow (see the store's NOOP).
    if (reply.code >= 200 && reply.code < 300 && req_.kind != OpKind::Upload) return;
    if (TakeVerdict(reply.code, reply.text)) return;
  }
  if (waiting.closed) {
    req_.closedInTransfer = true;
    req_.stopNow = true;
  }
}

bool Session::TakeVerdict(int code, const std::string& text) {
  if (code < 300) return false;
  req_.replyCodes.push_back(code);
  req_.lastReply = text;
  req_.closingReply = req_.closingReply || code == 421;
  req_.wrongKindReply = code < 400;
  req_.replyInTransfer = true;
  req_.stopNow = true;
  return true;
}

void Session::NoteDataConnection() {
  if (!req_.awaitingData || req_.dataConnected) return;
  const int data = DataSocket();
  req_.dataConnected = data >= 0 && data != ControlSocket() && PeerPort(data) >= 0;
}

}  // namespace zftp
