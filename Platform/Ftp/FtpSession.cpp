#include "Ftp/FtpSession.h"

#include <sys/socket.h>

#include <algorithm>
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
constexpr int kPollMilliseconds = kTickMilliseconds;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw ComError(number, text); }

// The size in a "213 N" reply; nothing for another text (a sign, a fraction, a date).
std::optional<std::int64_t> SizeOfReply(std::string_view line) {
  std::string_view rest = line.substr(3);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  while (!rest.empty() && rest.back() == ' ') rest.remove_suffix(1);
  if (rest.empty() || rest.size() > 18 || rest.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stoll(std::string(rest));
}

// A request's path as the transfer library reads it, as far as folders go: the leading "%2F" of
// an absolute path is its root.
std::string PathOfRequest(const std::string& urlPath) {
  return urlPath.rfind("%2F", 0) == 0 ? "/" + urlPath.substr(3) : urlPath;
}

// The folder part of that path (up to its last '/'), which the library remembers between the
// requests of one connection.
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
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
  // A line the library made up itself (it passes those as data too, just before), not the server's.
  if (std::exchange(self->madeUpLine_, 0) == length) return length;
  self->controlDelivered_ += length;
  // The password is masked in the raw reply, before it is cleaned or cut.
  const std::string masked = listing::MaskSecret(std::string(data, length), self->password);
  std::string_view line(masked);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const std::optional<listing::ReplyLine> coded = listing::ReadReplyLine(line);
  if (!coded) {
    // A line without a code outside a reply of several lines answers nothing.
    if (!req.multiLineCode) req.strayReply = true;
    return length;
  }
  const int code = coded->code;
  if (req.multiLineCode) {
    // The reply ends at its first line of a code and a blank, whatever the code, as the transfer
    // library takes it (a line inside a reply may not start so): its code is that line's.
    if (coded->goesOn) return length;
    req.multiLineCode = 0;
  } else if (coded->goesOn) {
    req.multiLineCode = code;
    req.lastReply = listing::CleanReply(line);
    return length;
  }
  req.replyCodes.push_back(code);
  if (line.size() > 4 || req.lastReply.empty()) req.lastReply = listing::CleanReply(line);
  if (req.kind == OpKind::Upload && req.dataStarted && code >= 200) {
    if (req.transferEnded) req.afterTransfer.emplace_back(code, req.lastReply);
    req.transferEnded = true;
  }
  if (code == 421) req.closingReply = true;
  if (code == 125 || code == 150) req.dataStarted = true;
  if (code == 230 || code == 202) req.loggedIn = true;
  if (code == 213 && !req.sizeReply) req.sizeReply = SizeOfReply(line);
  // After the passive reply the library opens the data connection, only on its next turn (the loop
  // is woken for it), and goes on only once that connection is made.
  req.awaitingData = code == 227 || code == 229;
  if (req.awaitingData) curl_multi_wakeup(self->multi_);
  if (code == 220) {
    if (!self->expectGreeting_) {
      // A new connection in the middle of a session: stop before anything is done on it. (A
      // connection the request opened, already greeted, is greeted again on the same connection.)
      if (self->OpenedControlConnection() && !req.greeted) {
        req.unexpectedGreeting = true;
        return 0;
      }
      // The server greets again on the same connection: a reply nobody asked for.
      req.strayReply = true;
    }
    self->expectGreeting_ = false;
    req.greeted = true;
  }
  return length;
}

size_t Session::OnDiscard(char*, size_t size, size_t count, void* user) {
  static_cast<Session*>(user)->madeUpLine_ = size * count;
  return size * count;
}

// Called by the transfer library many times a second, also while it waits for the server (in a
// blocking wait for a reply, about once a second).
int Session::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<Session*>(user);
  if (self->req_.handlerError || self->req_.stopNow) return 1;
  const bool transfer = self->req_.kind == OpKind::Download || self->req_.kind == OpKind::Upload;
  if (transfer && self->count_ && self->TooSlow(self->count_())) {
    self->req_.tooSlow = true;
    return 1;
  }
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
  using Clock = std::chrono::steady_clock;
  const auto now = Clock::now();
  // Only while bytes flow: the waits for the server's replies before and after the data have
  // their own limit, and a server that takes long to confirm a large file is not a slow transfer.
  const bool flowing = req_.kind == OpKind::Upload
                           ? req_.dataPhase && (!req_.dataHandedOver || bytes < req_.reportedTotal)
                           : req_.dataStarted && DataSocket() >= 0;
  if (!flowing) {
    speedSamples_.clear();
    countBeforeFlow_ = bytes;
    return false;
  }
  // The flow starts from the count of the last look before it: bytes that went at once (into the
  // server's system, up to its window) count for the first spans, whenever the first look came.
  if (speedSamples_.empty()) speedSamples_.emplace_back(now, countBeforeFlow_);
  if (now - speedSamples_.back().first < std::chrono::milliseconds(kTickMilliseconds)) return false;
  speedSamples_.emplace_back(now, bytes);
  // The pace is judged over every span that ends now and starts between one and two low-speed
  // times ago (at a kept count): the transfer goes on while one of them moved the limit's bytes
  // for each of its seconds. A count that moves in steps (an upload's, as the receiving system
  // reopens its window only a full segment at a time) may hold no step within one low-speed time
  // though its pace is above the limit; reaching back further sees the steps, and a transfer that
  // stops moving still ends within two low-speed times of its last step.
  const auto time = std::chrono::seconds(limits.lowSpeedTime);
  while (now - speedSamples_.front().first > 2 * time) speedSamples_.pop_front();
  const auto moved = [&](std::int64_t then, double seconds) {
    return static_cast<double>(bytes - then) >= static_cast<double>(limits.lowSpeedLimit) * seconds;
  };
  const std::int64_t* youngest = nullptr;  // the count of the last look at least a low-speed time ago
  for (const auto& [at, then] : speedSamples_) {
    if (now - at < time) break;
    if (moved(then, std::chrono::duration<double>(now - at).count())) return false;
    youngest = &then;
  }
  // The shortest span is the low-speed time as the looks see it: what the message says of it holds.
  return youngest && !moved(*youngest, limits.lowSpeedTime);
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
  if (count_) bytes = RunningCount(count_(), total);
  req_.reportedBytes = bytes;
  req_.reportedTotal = total;
  return CallHandler(bytes, total);
}

// ---- requests ----

void Session::Address(CURL* handle, const std::string& urlPath) const {
  const std::string url = "ftp://" + server.urlAuthority + "/" + urlPath;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "ftp");
  if (!user.empty()) {
    curl_easy_setopt(handle, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, password.c_str());
  }
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
}

void Session::Prepare(const std::string& urlPath) {
  LookAtKeptConnection();
  curl_easy_reset(curl_);
  errorBuffer_[0] = 0;
  Address(curl_, urlPath);
  curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connectTimeout));
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.responseTimeout));
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedLimit));
  curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedTime));
  // What is left of the operation's time (at least a millisecond, so that a spent limit ends the
  // request at once with a timeout).
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, MillisecondsLeft());
  curl_easy_setopt(curl_, CURLOPT_MAXAGE_CONN, kMaxConnectionAgeSeconds);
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
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &Session::OnCloseSocket);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
  curl_easy_setopt(curl_, CURLOPT_SOCKOPTFUNCTION, &Session::OnSocket);
  curl_easy_setopt(curl_, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Session::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  // The library remembers the folder of the last request on its connection (see
  // PrepareFolderRequest).
  const std::string path = PathOfRequest(urlPath);
  const std::string folder = FolderPart(path);
  inRequestFolder_ = !expectGreeting_ && keptSocket_ != CURL_SOCKET_BAD && folder == path && keptFolder_ == folder;
  keptFolder_ = folder;
}

CURLcode Session::Perform(OpKind kind, std::int64_t bytes, std::int64_t total, std::function<std::int64_t()> count) {
  const CURLcode rc = PerformOnce(kind, bytes, total, count);
  if (!OutOfStepBeforeTransfer(rc)) return rc;
  // A reply nobody asked for came on the kept connection just after it was looked at, and answered
  // a step of this request: nothing was transferred, and the request goes again, as prepared, on a
  // new connection (the old one is left without QUIT: the library never reads it again).
  CURL* const again = curl_easy_duphandle(curl_);
  if (!again) return rc;
  Renew();
  if (curl_) curl_easy_cleanup(curl_);
  curl_ = again;
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, MillisecondsLeft());
  return PerformOnce(kind, bytes, total, std::move(count));
}

bool Session::OutOfStepBeforeTransfer(CURLcode rc) const {
  // A store answered with a reply that opens no transfer (see StoreOpened) is never sent again: that
  // reply may answer something else, the store's own answer may still come, and the server may
  // still go on with it (over whatever a second store wrote).
  if (req_.kind == OpKind::Upload && req_.wrongKindReply) return false;
  if (req_.newConnection || req_.dataStarted || req_.dataPhase || req_.stoppedByUs || req_.handlerError ||
      req_.closingReply || req_.multiLineCode || closeRequested || abortRequested)
    return false;
  // A refusal is the server's word on the step; a success or a preliminary reply refuses nothing.
  if (LastCode() <= 0 || LastCode() >= 400) return false;
  switch (rc) {
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT:
    case CURLE_FTP_COULDNT_SET_TYPE:
    // A change of folder answered with a reply that refuses nothing ("350", "110").
    case CURLE_REMOTE_ACCESS_DENIED:
    // A RETR or LIST answered so: asking again reads nothing twice.
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_COULDNT_USE_REST:
    case CURLE_FTP_PRET_FAILED: return true;
    default: return false;
  }
}

CURLcode Session::PerformOnce(OpKind kind, std::int64_t bytes, std::int64_t total,
                              std::function<std::int64_t()> count) {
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
  if (expectGreeting_) controlDelivered_ = 0;
  opened_.clear();
  control_ = {};
  reused_ = expectGreeting_ ? CURL_SOCKET_BAD : keptSocket_;
  abortRequested = false;
  const auto start = std::chrono::steady_clock::now();
  lastHandlerCall_ = start;
  CURLcode rc = CURLE_OK;
  if (count) curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 0L);
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
  busy_ = true;
  count_ = std::move(count);
  speedSamples_.clear();
  countBeforeFlow_ = bytes;
  resumeWhen_ = nullptr;
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi_, &running);
    if (mc == CURLM_OK && running) mc = curl_multi_poll(multi_, nullptr, 0, PollMilliseconds(), nullptr);
    if (mc == CURLM_OK) WatchControl();
    NoteDataConnection();
    // While the server is reached and greets, and while a listing waits on it, the progress handler
    // runs each tick too, so that the caller's window can take a cancel; the library hears no
    // progress of its own then.
    if (mc == CURLM_OK && running && (req_.kind == OpKind::Connect || req_.kind == OpKind::List) && !Tick()) {
      rc = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // A paused transfer that must end is resumed so that the library asks for its next bytes and
    // hears the stop.
    if (mc == CURLM_OK && resumeWhen_ && (resumeWhen_() || req_.stopNow)) {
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
  // The transfer's count is asked no more: its data connection is gone.
  count_ = nullptr;
  heldData_.Reset();
  AwaitVerdict(rc);
  // The library took a reply that ends no transfer for the final one.
  const bool tookWrongFinal = rc == CURLE_PARTIAL_FILE && req_.connectionAlive;
  if (tookWrongFinal) rc = AwaitFinalReply(rc, socket);
  req_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  busy_ = false;
  resumeWhen_ = nullptr;
  keptSocket_ = req_.connectionAlive ? socket : CURL_SOCKET_BAD;
  if (!req_.connectionAlive) expectGreeting_ = true;
  // A command answered with "500" may have reached the server in pieces, each answered; a reply
  // nobody asked for came, or one that the library holds unread; a transfer ended short of its
  // final reply (refused, stopped), after which the server may still answer its command or end
  // the transfer it opened: the connection is not used again.
  const bool transfer = kind == OpKind::Upload || kind == OpKind::Download || kind == OpKind::List;
  if (req_.connectionAlive && (LastCode() == 500 || req_.strayReply || tookWrongFinal || (transfer && rc != CURLE_OK) ||
                               LibraryHoldsUnread(socket)))
    renewBeforeNext_ = true;
  return rc;
}

void Session::ResetHandles(bool quit) noexcept {
  // Without QUIT: the library would read its answer after the replies it holds unread (and, with
  // such replies, may never come back from reading them).
  if (!quit && keptSocket_ != CURL_SOCKET_BAD) ::shutdown(keptSocket_, SHUT_RDWR);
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
  ResetHandles(!renewBeforeNext_);
  connected_ = false;
  expectGreeting_ = true;
  renewBeforeNext_ = false;
  keptSocket_ = CURL_SOCKET_BAD;
  closeRequested = false;
}

void Session::Renew() noexcept {
  ResetHandles(false);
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
  if (rc != CURLE_OK && (req_.handlerError || req_.stoppedByUs)) {
    const std::exception_ptr handlerError = std::exchange(req_.handlerError, nullptr);
    Drop();
    if (handlerError) std::rethrow_exception(handlerError);
    Fail(kErrTransferAborted, Say(Message::Aborted, {Say(Message::WhatConnect, {Quoted(server.display)})}));
  }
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

void Session::PrepareFolderRequest(const std::string& folderPath) {
  Prepare(FolderUrlPath(folderPath));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  // On a kept connection, such a request of the folder the library is already in sends nothing:
  // it skips the change of folder, and asks nothing else before its end. The library still reads
  // a reply that comes meanwhile, with what is left of its reading of the last request, and may
  // never come back from it. So it asks NOOP first ("*": whatever the answer).
  askFirst_.Clear();
  if (inRequestFolder_) {
    askFirst_.Add("*NOOP");
    curl_easy_setopt(curl_, CURLOPT_QUOTE, askFirst_.list);
  }
}

void Session::RunCommand(const std::string& folderPath, const std::string& command, const std::string& what) {
  PrepareFolderRequest(folderPath);
  CurlList quote;
  quote.Add("*" + command);
  curl_easy_setopt(curl_, CURLOPT_POSTQUOTE, quote.list);
  const CURLcode rc = Perform(OpKind::Command);
  CheckRequest(rc, what);
  CheckFinalReply(what);
}

Session::Entry Session::CanEnter(const std::string& path, long milliseconds) {
  PrepareFolderRequest(path);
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
