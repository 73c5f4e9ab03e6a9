#include "Ftp/FtpSession.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string_view>
#include <utility>

#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpListing.h"

namespace zftp {
namespace {

using paths::FolderUrlPath;
using paths::Quoted;
using zcom::ComError;

constexpr long kMaxConnectionAgeSeconds = 365L * 24 * 3600;  // never drop an idle connection ourselves
constexpr long kTransferBufferSize = 256 * 1024;
constexpr long kQuitTimeoutSeconds = 2;
constexpr std::size_t kMaxReplyText = 300;
constexpr int kPollMilliseconds = kTickMilliseconds;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw ComError(number, text); }

// `text` followed by `note` (a sentence of its own, starting with a blank): a server's reply that
// ends `text` without a full stop gets one.
std::string Noted(std::string text, const std::string& note) {
  if (note.empty()) return text;
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text + note;
}

std::string SanitizeReply(std::string_view line) { return listing::CleanReply(line, kMaxReplyText); }

// The size in a "213 N" reply; nothing for another text (a sign, a fraction, a date).
std::optional<std::int64_t> SizeOfReply(std::string_view line) {
  std::string_view rest = line.substr(3);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty() || rest.size() > 18 || rest.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stoll(std::string(rest));
}

// The port of the socket's peer; -1 when it has none (no longer connected).
int PeerPort(curl_socket_t socket) {
  sockaddr_storage peer{};
  socklen_t size = sizeof peer;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return -1;
  if (peer.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(peer).sin_port);
  if (peer.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(peer).sin6_port);
  return -1;
}

// The reply of the wrong kind in the middle of a request: the conversation is out of step.
bool IsOutOfStep(CURLcode rc) {
  return rc == CURLE_WEIRD_SERVER_REPLY || rc == CURLE_FTP_WEIRD_PASV_REPLY || rc == CURLE_FTP_WEIRD_227_FORMAT;
}

// The transfer library's complaint about the server's answer to one step of a request (TYPE,
// RETR, REST, PRET, PORT).
bool IsStepRefused(CURLcode rc) {
  return rc == CURLE_FTP_COULDNT_SET_TYPE || rc == CURLE_FTP_COULDNT_RETR_FILE || rc == CURLE_FTP_COULDNT_USE_REST ||
         rc == CURLE_FTP_PRET_FAILED || rc == CURLE_FTP_PORT_FAILED;
}

bool IsTransportFailure(CURLcode rc) {
  switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT: return true;
    default: return false;
  }
}

}  // namespace

Session::Session() {
  EnsureCurlInitialised();
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!multi_ && curl_) {
    curl_easy_cleanup(std::exchange(curl_, nullptr));
  }
}

Session::~Session() {
  if (curl_ && multi_) curl_multi_cleanup(multi_);  // closes a kept connection
  if (curl_) curl_easy_cleanup(curl_);
}

void Session::RequireConnected() const {
  if (!curl_) Fail(kErrInternal, Say(Message::LibraryNotReady));
  if (busy_) Fail(kErrBusy, Say(Message::Busy));
  if (!connected_) Fail(kErrConnectionLost, Say(Message::NotConnected));
}

void Session::StartOperation(std::int32_t limitSeconds) {
  operationLimit_ = limitSeconds > 0 ? std::min(limitSeconds, limits.totalTimeout) : limits.totalTimeout;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(operationLimit_);
}

long Session::MillisecondsLeft() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
  return static_cast<long>(std::max<std::int64_t>(1, left.count()));
}

// ---- callbacks ----

size_t Session::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* self = static_cast<Session*>(user);
  RequestState& req = self->req_;
  const size_t length = size * count;
  // The password is masked in the raw reply, before it is cleaned or cut.
  const std::string masked = listing::MaskSecret(std::string(data, length), self->password);
  std::string_view line(masked);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                     std::isdigit(static_cast<unsigned char>(line[1])) &&
                     std::isdigit(static_cast<unsigned char>(line[2])) &&
                     (line.size() == 3 || line[3] == ' ' || line[3] == '-');
  if (!coded) return length;
  const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
  if (req.multiLineCode) {
    if (code != req.multiLineCode || (line.size() > 3 && line[3] == '-')) return length;
    req.multiLineCode = 0;
  } else if (line.size() > 3 && line[3] == '-') {
    req.multiLineCode = code;
    req.lastReply = SanitizeReply(line);
    return length;
  }
  req.replyCodes.push_back(code);
  if (line.size() > 4 || req.lastReply.empty()) req.lastReply = SanitizeReply(line);
  if (code == 421) req.closingReply = true;
  if (code == 125 || code == 150) req.dataStarted = true;
  if (code == 230 || code == 202) req.loggedIn = true;
  if (code == 213 && req.kind == OpKind::Download && !req.sizeReply) req.sizeReply = SizeOfReply(line);
  // The library opens the data connection only on its next turn: wake the loop for it.
  if (code == 227 || code == 229) curl_multi_wakeup(self->multi_);
  if (code == 220) {
    if (!self->expectGreeting_) {
      req.unexpectedGreeting = true;
      return 0;  // a new connection in the middle of a session: stop before anything is done on it
    }
    self->expectGreeting_ = false;
  }
  return length;
}

size_t Session::OnDiscard(char*, size_t size, size_t count, void*) { return size * count; }

int Session::OnCloseSocket(void* user, curl_socket_t socket) {
  auto* self = static_cast<Session*>(user);
  RequestState& req = self->req_;
  if (self->busy_ && !req.closingReply && PeerPort(socket) == self->server.port) {
    char buffer[1024];
    const ssize_t got = ::recv(socket, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
    const std::string seen =
        listing::MaskSecret(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), self->password);
    for (std::size_t at = 0; at < seen.size();) {
      const std::size_t end = seen.find('\n', at);
      const std::string_view line = std::string_view(seen).substr(at, end == std::string::npos ? end : end - at);
      if (line.starts_with("421")) {
        req.closingReply = true;
        req.replyCodes.push_back(421);
        req.lastReply = SanitizeReply(line);
        break;
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  return ::close(socket);
}

// Called by the transfer library many times a second, also while it waits for the server (in a
// blocking wait for a reply, about once a second).
int Session::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<Session*>(user);
  if (self->req_.handlerError) return 1;
  const bool transfer = self->req_.kind == OpKind::Download || self->req_.kind == OpKind::Upload;
  if (transfer && !self->Tick()) return 1;
  if (self->abortRequested || self->closeRequested) {
    self->req_.stoppedByUs = true;
    return 1;
  }
  return 0;
}

bool Session::CallHandler(std::int64_t bytes, std::int64_t total) {
  lastHandlerCall_ = std::chrono::steady_clock::now();
  if (progressHandler && *progressHandler) {
    auto handler = *progressHandler;  // a handler may replace itself
    try {
      handler(bytes, total);
    } catch (...) {
      req_.handlerError = std::current_exception();
      return false;
    }
  }
  if (abortRequested || closeRequested) {
    req_.stoppedByUs = true;
    return false;
  }
  return true;
}

std::int64_t Session::RunningCount(std::int64_t bytes, std::int64_t total) const {
  if (!busy_) return bytes;
  if (total > 0) bytes = std::min(bytes, total - 1);
  if (total == req_.reportedTotal) bytes = std::max(bytes, req_.reportedBytes);
  return bytes;
}

void Session::PauseUntil(std::function<bool()> ready) {
  resumeWhen_ = std::move(ready);
  pausedAt_ = std::chrono::steady_clock::now();
}

int Session::PollMilliseconds() const {
  if (!resumeWhen_) return kPollMilliseconds;
  // Looked at again and again while the pause is young (the socket of a fast server empties in a
  // few milliseconds), less often later.
  const auto paused =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pausedAt_).count();
  return static_cast<int>(std::clamp<std::int64_t>(paused / 4, 1, 20));
}

bool Session::TooSlow(std::int64_t bytes) {
  const auto now = std::chrono::steady_clock::now();
  // Only while bytes flow: the waits for the server's replies before and after the data have
  // their own limit, and a server that takes long to confirm a large file is not a slow transfer.
  if (!req_.dataStarted || req_.dataHandedOver) {
    speedMark_ = now;
    speedMarkBytes_ = bytes;
    slowSince_.reset();
    return false;
  }
  if (now - speedMark_ < std::chrono::seconds(1)) return false;
  const double seconds = std::chrono::duration<double>(now - speedMark_).count();
  if (static_cast<double>(bytes - speedMarkBytes_) >= limits.lowSpeedLimit * seconds)
    slowSince_.reset();
  else if (!slowSince_)
    slowSince_ = speedMark_;
  speedMark_ = now;
  speedMarkBytes_ = bytes;
  return slowSince_ && now - *slowSince_ >= std::chrono::seconds(limits.lowSpeedTime);
}

bool Session::Report(std::int64_t bytes, std::int64_t total, bool force) {
  bytes = RunningCount(bytes, total);
  if (!force && bytes <= 0) return true;
  if (bytes == req_.reportedBytes && total == req_.reportedTotal) return true;
  req_.reportedBytes = bytes;
  req_.reportedTotal = total;
  return CallHandler(bytes, total);
}

void Session::ReportComplete(std::int64_t total, const std::string& what) {
  if (Report(total, total, true)) return;
  if (req_.handlerError) std::rethrow_exception(std::exchange(req_.handlerError, nullptr));
  if (closeRequested) {
    Drop();
    Fail(kErrTransferAborted, Say(Message::StoppedByClose, {what}));
  }
  Fail(kErrTransferAborted, Say(Message::Aborted, {what}));
}

bool Session::Tick() {
  if (req_.handlerError || req_.stoppedByUs) return false;
  if (std::chrono::steady_clock::now() - lastHandlerCall_ < std::chrono::milliseconds(kTickMilliseconds)) return true;
  const std::int64_t total = std::max<std::int64_t>(0, req_.reportedTotal);
  std::int64_t bytes = std::max<std::int64_t>(0, req_.reportedBytes);
  if (count_) {
    bytes = RunningCount(count_(), total);
    if (TooSlow(bytes)) {
      req_.tooSlow = true;
      return false;
    }
  }
  req_.reportedBytes = bytes;
  req_.reportedTotal = total;
  return CallHandler(bytes, total);
}

// ---- requests ----

void Session::Prepare(const std::string& urlPath) {
  LookAtKeptConnection();
  curl_easy_reset(curl_);
  errorBuffer_[0] = 0;
  const std::string url = "ftp://" + server.urlAuthority + "/" + urlPath;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
  if (!user.empty()) {
    curl_easy_setopt(curl_, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout));
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.responseTimeout));
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedLimit));
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime));
  // What is left of the operation's time (at least a millisecond, so that a spent limit ends the
  // request at once with a timeout).
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, MillisecondsLeft());
  curl_easy_setopt(curl_, CURLOPT_MAXAGE_CONN, kMaxConnectionAgeSeconds);
  curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
  const bool changesFolder = urlPath.find('/') != std::string::npos;
  if (loginFolderReturn_ == LoginFolderReturn::NoKeptConnection ||
      (loginFolderReturn_ == LoginFolderReturn::ByNewConnection && changesFolder))
    curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_FTP_SKIP_PASV_IP, 1L);
  curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, kTransferBufferSize);
  curl_easy_setopt(curl_, CURLOPT_UPLOAD_BUFFERSIZE, kTransferBufferSize);
  curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &Session::OnHeader);
  curl_easy_setopt(curl_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Session::OnDiscard);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &Session::OnCloseSocket);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Session::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
}

void Session::LookAtKeptConnection() {
  pendingLoss_.clear();
  if (renewBeforeNext_) Renew();
  if (expectGreeting_ || keptSocket_ == CURL_SOCKET_BAD) return;
  pollfd ready{keptSocket_, POLLIN, 0};
  if (::poll(&ready, 1, 0) <= 0) return;  // nothing unasked: the connection is in step
  char buffer[1024];
  const ssize_t got = ::recv(keptSocket_, buffer, sizeof buffer, MSG_PEEK | MSG_DONTWAIT);
  // Closed by the server: the transfer library opens a new connection, which is reported lost.
  if (got <= 0) return;
  const std::string seen = listing::MaskSecret(std::string(buffer, static_cast<std::size_t>(got)), password);
  for (std::size_t at = 0; at < seen.size();) {
    const std::size_t end = seen.find('\n', at);
    const std::string_view line = std::string_view(seen).substr(at, end == std::string::npos ? end : end - at);
    // The server closes the connection and says why.
    if (line.starts_with("421")) {
      pendingLoss_ = SanitizeReply(line);
      return;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  // Replies nobody asked for: every later one would answer the wrong request.
  Renew();
}

CURLcode Session::Perform(OpKind kind, std::int64_t bytes, std::int64_t total, std::function<std::int64_t()> count) {
  req_ = RequestState{};
  req_.kind = kind;
  if (kind == OpKind::Download || kind == OpKind::Upload) {
    req_.reportedBytes = bytes;
    req_.reportedTotal = total;
  }
  if (!pendingLoss_.empty()) {
    // The kept connection was closed with a reason (LookAtKeptConnection): nothing is sent.
    req_.closingReply = true;
    req_.replyCodes.push_back(421);
    req_.lastReply = std::exchange(pendingLoss_, std::string());
    return CURLE_RECV_ERROR;
  }
  req_.newConnection = expectGreeting_;
  abortRequested = false;
  const auto start = std::chrono::steady_clock::now();
  lastHandlerCall_ = start;
  CURLcode rc = CURLE_OK;
  if (count) curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 0L);
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
  busy_ = true;
  count_ = std::move(count);
  speedMark_ = start;
  speedMarkBytes_ = bytes;
  slowSince_.reset();
  resumeWhen_ = nullptr;
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi_, &running);
    if (mc == CURLM_OK && running) mc = curl_multi_poll(multi_, nullptr, 0, PollMilliseconds(), nullptr);
    if (mc == CURLM_OK && resumeWhen_ && resumeWhen_()) {
      resumeWhen_ = nullptr;
      curl_easy_pause(curl_, CURLPAUSE_CONT);
    }
    if (mc != CURLM_OK) {
      rc = mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
      break;
    }
    if (!running) {
      int left = 0;
      while (CURLMsg* message = curl_multi_info_read(multi_, &left))
        if (message->msg == CURLMSG_DONE && message->easy_handle == curl_) rc = message->data.result;
      break;
    }
  }
  curl_socket_t socket = CURL_SOCKET_BAD;
  req_.connectionAlive =
      curl_easy_getinfo(curl_, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD;
  curl_multi_remove_handle(multi_, curl_);
  req_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  busy_ = false;
  count_ = nullptr;
  resumeWhen_ = nullptr;
  keptSocket_ = req_.connectionAlive ? socket : CURL_SOCKET_BAD;
  if (!req_.connectionAlive) expectGreeting_ = true;
  // A command answered with "500" may have reached the server in pieces, each answered: the
  // connection is not used again.
  if (req_.connectionAlive && LastCode() == 500) renewBeforeNext_ = true;
  return rc;
}

void Session::ResetHandles() noexcept {
  if (curl_ && multi_) {
    // The multi handle closes its connection with QUIT, waiting for the reply as long as the
    // last handle added allows: a short wait.
    curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     std::min<long>(kQuitTimeoutSeconds, limits.responseTimeout));
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, kQuitTimeoutSeconds);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, nullptr);
    curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 1L);
    if (curl_multi_add_handle(multi_, curl_) == CURLM_OK) curl_multi_remove_handle(multi_, curl_);
  }
  if (multi_) curl_multi_cleanup(multi_);
  if (curl_) curl_easy_cleanup(curl_);
  curl_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!multi_ && curl_) curl_easy_cleanup(std::exchange(curl_, nullptr));
}

void Session::Drop() noexcept {
  ResetHandles();
  connected_ = false;
  expectGreeting_ = true;
  renewBeforeNext_ = false;
  keptSocket_ = CURL_SOCKET_BAD;
  closeRequested = false;
}

void Session::Renew() noexcept {
  ResetHandles();
  expectGreeting_ = true;
  renewBeforeNext_ = false;
  keptSocket_ = CURL_SOCKET_BAD;
}

void Session::Close() noexcept {
  if (busy_) {
    closeRequested = true;
    return;
  }
  if (connected_ || !expectGreeting_) Drop();
  connected_ = false;
}

std::string Session::Connect() {
  if (!curl_) Fail(kErrInternal, Say(Message::LibraryNotReady));
  if (busy_) Fail(kErrBusy, Say(Message::Busy));
  if (connected_ || !expectGreeting_) Drop();
  expectGreeting_ = true;
  loginFolderReturn_ = LoginFolderReturn::ByLibrary;
  StartOperation();
  Prepare("");
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  const CURLcode rc = Perform(OpKind::Connect);
  if (rc != CURLE_OK) {
    // A server that answers "421" (too many users, at the greeting or after the user name) says
    // why it closes: its words are the reason, whatever the library saw after them.
    const bool refused = req_.closingReply && !req_.lastReply.empty();
    const std::string detail = refused ? req_.lastReply : rc == CURLE_OPERATION_TIMEDOUT ? TimeoutText() : Detail(rc);
    Drop();
    const std::string where = Quoted(server.display);
    if (refused) Fail(kErrConnectFailed, Say(Message::ConnectionRefused, {where, detail}));
    switch (rc) {
      case CURLE_LOGIN_DENIED: Fail(kErrLoginFailed, Say(Message::LoginRefused, {where, Quoted(user), detail}));
      case CURLE_COULDNT_RESOLVE_HOST: Fail(kErrConnectFailed, Say(Message::HostNotFound, {where, detail}));
      case CURLE_OPERATION_TIMEDOUT: Fail(kErrConnectFailed, Say(Message::NoAnswerInTime, {where, detail}));
      default: Fail(kErrConnectFailed, Say(Message::CannotConnect, {where, detail}));
    }
  }
  char* entry = nullptr;
  if (curl_easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entry) != CURLE_OK) entry = nullptr;
  std::string loginFolder = entry ? entry : "";
  if (!loginFolder.empty() && loginFolder.front() == '/') {
    connected_ = true;
    return paths::NormalizePath(loginFolder);
  }
  if (loginFolder.empty()) {
    loginFolderReturn_ = LoginFolderReturn::ByNewConnection;
  } else {
    // The library would enter the relative name again on the kept connection, wherever it is:
    // every request gets a connection of its own, this one included.
    Drop();
    loginFolderReturn_ = LoginFolderReturn::NoKeptConnection;
  }
  connected_ = true;
  return {};
}

// ---- messages ----

std::string Session::Detail(CURLcode rc) const {
  // A reply of the server says more than the library's reason, but only a complete error reply
  // that ended the request: not the first lines of a reply that never ended, nor, when the
  // connection broke before the transfer opened, a refusal the library had gone past (EPSV
  // refused, PASV sent next).
  const bool broken = rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR || rc == CURLE_GOT_NOTHING;
  if (!req_.lastReply.empty() && !req_.replyCodes.empty() && req_.replyCodes.back() >= 400 && !req_.multiLineCode &&
      (!broken || req_.dataStarted))
    return req_.lastReply;
  // A control connection that ended without a reply was closed by the server.
  if (rc == CURLE_GOT_NOTHING || (rc == CURLE_RECV_ERROR && std::strstr(errorBuffer_, "response reading failed")))
    return Say(Message::ServerClosed);
  // The library found the server's last reply not the one it waited for: that reply is the reason.
  if (std::strstr(errorBuffer_, "did not report OK") && !req_.lastReply.empty() && !req_.multiLineCode)
    return Say(Message::AnsweredWith, {Quoted(req_.lastReply)});
  std::string text = curl_easy_strerror(rc);
  if (errorBuffer_[0]) text += " (" + SanitizeReply(listing::MaskSecret(errorBuffer_, password)) + ")";
  return text;
}

std::string Session::TimeoutText() const {
  if (std::chrono::steady_clock::now() + std::chrono::milliseconds(500) >= deadline_)
    return Say(Message::LimitTotalTime, {std::to_string(operationLimit_)});
  if (std::strstr(errorBuffer_, "too slow"))
    return Say(Message::LimitLowSpeed, {std::to_string(limits.lowSpeedLimit), std::to_string(limits.lowSpeedTime)});
  // The connect limit covers the greeting, the login and the questions after it (the login
  // folder): a request of a new connection that ended at that limit, short of the reply limit.
  if (req_.newConnection && req_.seconds + 0.5 >= limits.connectTimeout &&
      (!req_.loggedIn || (req_.seconds < limits.connectTimeout + 1 && req_.seconds + 1 < limits.responseTimeout)))
    return Say(Message::LimitGreeting, {std::to_string(limits.connectTimeout)});
  return Say(Message::LimitReply, {std::to_string(limits.responseTimeout)});
}

void Session::CheckRequest(CURLcode rc, const std::string& what, const std::string& note) {
  if (rc == CURLE_OK && !Interrupted()) return;
  if (req_.handlerError) {
    std::exception_ptr error = std::exchange(req_.handlerError, nullptr);
    if (closeRequested) Drop();
    std::rethrow_exception(error);
  }
  if (closeRequested) {
    Drop();
    Fail(kErrTransferAborted, Noted(Say(Message::StoppedByClose, {what}), note));
  }
  if (req_.tooSlow) {
    Drop();
    Fail(kErrConnectionLost,
         Noted(Say(Message::ConnectionLost, {what, Say(Message::LimitLowSpeed, {std::to_string(limits.lowSpeedLimit),
                                                                                std::to_string(limits.lowSpeedTime)})}),
               note));
  }
  if (req_.stoppedByUs) Fail(kErrTransferAborted, Noted(Say(Message::Aborted, {what}), note));
  if (!req_.localFault.empty()) FailRequest(kErrLocalFile, what, req_.localFault, note);
  // A step of the request answered with a reply that refuses nothing (a "150" to TYPE): the
  // server is out of step with the requests.
  const bool wrongKind = IsStepRefused(rc) && !req_.multiLineCode && LastCode() > 0 && LastCode() < 400;
  if (req_.unexpectedGreeting || req_.closingReply || IsTransportFailure(rc) || wrongKind ||
      (rc == CURLE_PARTIAL_FILE && !req_.connectionAlive)) {
    // A server that says why it closes (421) is believed before whatever the library saw after.
    std::string detail = req_.unexpectedGreeting                        ? Say(Message::ServerClosed)
                         : req_.closingReply && !req_.lastReply.empty() ? req_.lastReply
                         : rc == CURLE_OPERATION_TIMEDOUT               ? TimeoutText()
                         : wrongKind ? Say(Message::OutOfStep, {Say(Message::AnsweredWith, {Quoted(req_.lastReply)})})
                         : IsOutOfStep(rc) ? Say(Message::OutOfStep, {Detail(rc)})
                                           : Detail(rc);
    Drop();
    Fail(kErrConnectionLost, Noted(Say(Message::ConnectionLost, {what, detail}), note));
  }
  switch (rc) {
    case CURLE_REMOTE_ACCESS_DENIED:
      FailRequest(kErrRemoteNotFound, what, Say(Message::FolderCannotBeOpened, {Detail(rc)}), note);
    case CURLE_REMOTE_FILE_NOT_FOUND:
      FailRequest(kErrRemoteNotFound, what, Say(Message::RemoteFileNotFound, {Detail(rc)}), note);
    case CURLE_UPLOAD_FAILED: FailRequest(kErrRemoteRefused, what, Say(Message::StoreRefused, {Detail(rc)}), note);
    case CURLE_FTP_BAD_FILE_LIST: FailRequest(kErrBadListing, what, Say(Message::ListingUnreadable), note);
    case CURLE_WRITE_ERROR:
      if (req_.localWriteErrno)
        FailRequest(kErrLocalFile, what, Say(Message::CannotWriteLocalFile, {std::strerror(req_.localWriteErrno)}),
                    note);
      break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
      if (req_.localReadErrno)
        FailRequest(kErrLocalFile, what, Say(Message::CannotReadLocalFile, {std::strerror(req_.localReadErrno)}), note);
      break;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: FailRequest(kErrInternal, what, Detail(rc), note);
    default: break;
  }
  FailRequest(kErrTransferFailed, what, Detail(rc), note);
}

void Session::FailRequest(std::int32_t number, const std::string& what, const std::string& why,
                          const std::string& note) const {
  Fail(number, Noted(Say(Message::Failed, {what, why}), note));
}

void Session::CheckFinalReply(const std::string& what, const std::string& note) {
  const int code = LastCode();
  if (code >= 200 && code < 300) return;
  const std::string reply = req_.lastReply;
  if (code == 421) {
    Drop();
    Fail(kErrConnectionLost, Noted(Say(Message::ConnectionLost, {what, reply}), note));
  }
  Fail(kErrRemoteRefused, Noted(Say(Message::Failed, {what, reply.empty() ? Say(Message::NoAnswer) : reply}), note));
}

void Session::RunCommand(const std::string& folderPath, const std::string& command, const std::string& what) {
  Prepare(FolderUrlPath(folderPath));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  CurlList quote;
  quote.Add("*" + command);
  curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, quote.list);
  const CURLcode rc = Perform(OpKind::Command);
  CheckRequest(rc, what);
  CheckFinalReply(what);
}

Session::Entry Session::CanEnter(const std::string& path, long milliseconds) {
  Prepare(FolderUrlPath(path));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  const long wait = std::min(MillisecondsLeft(), std::max(1L, milliseconds));
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::max(1L, (wait + 999) / 1000));
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, wait);
  const CURLcode rc = Perform(OpKind::Command);
  if (rc == CURLE_REMOTE_ACCESS_DENIED && !Interrupted()) return Entry::No;
  if (rc == CURLE_OPERATION_TIMEDOUT && !Interrupted()) {
    // The answer may still come: on this connection it would answer the next request.
    Renew();
    return Entry::Unknown;
  }
  CheckRequest(rc, Say(Message::WhatOpenFolder, {Quoted(path)}));
  return Entry::Yes;
}

}  // namespace zftp
