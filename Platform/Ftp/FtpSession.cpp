#include "Ftp/FtpSession.h"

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
constexpr int kPollMilliseconds = 1000;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw ComError(number, text); }

std::string SanitizeReply(std::string_view line) { return listing::CleanReply(line, kMaxReplyText); }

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
    case CURLE_FTP_ACCEPT_TIMEOUT: return true;
    default: return false;
  }
}

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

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
  if (!curl_) Fail(kErrInternal, "The transfer library could not be initialised.");
  if (busy_) Fail(kErrBusy, "Another FTP operation is in progress.");
  if (!connected_) Fail(kErrConnectionLost, "There is no open connection to the server.");
}

void Session::StartOperation() {
  deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(limits.totalTimeout);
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

int Session::OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<Session*>(user);
  if (self->req_.handlerError) return 1;
  if (self->abortRequested || self->closeRequested) {
    self->req_.stoppedByUs = true;
    return 1;
  }
  return 0;
}

bool Session::Report(std::int64_t bytes, std::int64_t total, bool force) {
  if (!force && bytes <= 0) return true;
  if (bytes == req_.reportedBytes && total == req_.reportedTotal) return true;
  req_.reportedBytes = bytes;
  req_.reportedTotal = total;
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

// ---- requests ----

void Session::Prepare(const std::string& urlPath) {
  curl_easy_reset(curl_);
  errorBuffer_[0] = 0;
  const std::string url = "ftp://" + server.urlAuthority + "/" + urlPath;
  // What is left of the operation's total time (at least a millisecond, so that a spent limit
  // ends the request at once with a timeout).
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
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
  curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<std::int64_t>(1, left.count())));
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
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &Session::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
}

CURLcode Session::Perform(OpKind kind) {
  req_ = RequestState{};
  req_.kind = kind;
  req_.newConnection = expectGreeting_;
  abortRequested = false;
  busy_ = true;
  const auto start = std::chrono::steady_clock::now();
  CURLcode rc = CURLE_OK;
  if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) {
    busy_ = false;
    return CURLE_FAILED_INIT;
  }
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi_, &running);
    if (mc == CURLM_OK && running) mc = curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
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
  if (!req_.connectionAlive) expectGreeting_ = true;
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
  closeRequested = false;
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
  if (!curl_) Fail(kErrInternal, "The transfer library could not be initialised.");
  if (busy_) Fail(kErrBusy, "Another FTP operation is in progress.");
  if (connected_ || !expectGreeting_) Drop();
  expectGreeting_ = true;
  loginFolderReturn_ = LoginFolderReturn::ByLibrary;
  StartOperation();
  Prepare("");
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  const CURLcode rc = Perform(OpKind::Connect);
  if (rc != CURLE_OK) {
    std::string detail = rc == CURLE_OPERATION_TIMEDOUT ? TimeoutText() : Detail(rc);
    Drop();
    const std::string where = Quoted(server.display);
    switch (rc) {
      case CURLE_LOGIN_DENIED:
        Fail(kErrLoginFailed, "The server " + where + " refused the login of user " + Quoted(user) + ": " + detail);
      case CURLE_COULDNT_RESOLVE_HOST: Fail(kErrConnectFailed, "The server " + where + " cannot be found: " + detail);
      case CURLE_OPERATION_TIMEDOUT:
        Fail(kErrConnectFailed, "The server " + where + " did not answer in time: " + detail);
      default: Fail(kErrConnectFailed, "Cannot connect to the server " + where + ": " + detail);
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
  // A reply of the server says more than the library's reason, but only a complete error reply:
  // the first lines of a reply that never ended are no reason.
  if (!req_.lastReply.empty() && !req_.replyCodes.empty() && req_.replyCodes.back() >= 400 && !req_.multiLineCode)
    return req_.lastReply;
  std::string text = curl_easy_strerror(rc);
  if (errorBuffer_[0]) text += " (" + SanitizeReply(listing::MaskSecret(errorBuffer_, password)) + ")";
  return text;
}

std::string Session::TimeoutText() const {
  if (std::chrono::steady_clock::now() + std::chrono::milliseconds(500) >= deadline_)
    return "it took longer than the limit of " + std::to_string(limits.totalTimeout) + " seconds";
  if (std::strstr(errorBuffer_, "too slow"))
    return "less than " + std::to_string(limits.lowSpeedLimit) + " bytes per second arrived for " +
           std::to_string(limits.lowSpeedTime) + " seconds";
  if (req_.newConnection && !req_.loggedIn && req_.seconds + 0.5 >= limits.connectTimeout)
    return "the server did not greet and log the user in within " + std::to_string(limits.connectTimeout) + " seconds";
  return "the server did not answer within " + std::to_string(limits.responseTimeout) + " seconds";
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
    Fail(kErrTransferAborted, what + " was stopped because the connection was closed." + note);
  }
  if (req_.stoppedByUs) Fail(kErrTransferAborted, what + " was aborted." + note);
  if (!req_.localFault.empty()) Fail(kErrLocalFile, what + " failed: " + req_.localFault + note);
  if (req_.unexpectedGreeting || req_.closingReply || IsTransportFailure(rc) ||
      (rc == CURLE_PARTIAL_FILE && !req_.connectionAlive)) {
    // A server that says why it closes (421) is believed before whatever the library saw after.
    std::string detail = req_.unexpectedGreeting ? std::string("the server closed the connection")
                         : req_.closingReply && !req_.lastReply.empty() ? req_.lastReply
                         : rc == CURLE_OPERATION_TIMEDOUT               ? TimeoutText()
                                                                        : Detail(rc);
    Drop();
    Fail(kErrConnectionLost, "The connection to the server was lost (" + what + "): " + detail + note);
  }
  switch (rc) {
    case CURLE_REMOTE_ACCESS_DENIED:
      Fail(kErrRemoteNotFound, what + " failed: the remote folder cannot be opened: " + Detail(rc) + note);
    case CURLE_REMOTE_FILE_NOT_FOUND:
      Fail(kErrRemoteNotFound, what + " failed: the remote file was not found: " + Detail(rc) + note);
    case CURLE_UPLOAD_FAILED:
      Fail(kErrRemoteRefused, what + " failed: the server refused to store the file: " + Detail(rc) + note);
    case CURLE_FTP_BAD_FILE_LIST:
      Fail(kErrBadListing, what + " failed: the server's folder listing is in a format that cannot be read." + note);
    case CURLE_WRITE_ERROR:
      if (req_.localWriteErrno)
        Fail(kErrLocalFile,
             what + " failed: cannot write the local file: " + std::strerror(req_.localWriteErrno) + note);
      break;
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_READ_ERROR:
      if (req_.localReadErrno)
        Fail(kErrLocalFile, what + " failed: cannot read the local file: " + std::strerror(req_.localReadErrno) + note);
      break;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: Fail(kErrInternal, what + " failed: " + Detail(rc) + note);
    default: break;
  }
  Fail(kErrTransferFailed, what + " failed: " + Detail(rc) + note);
}

void Session::CheckFinalReply(const std::string& what, const std::string& note) {
  const int code = LastCode();
  if (code >= 200 && code < 300) return;
  const std::string reply = req_.lastReply;
  if (code == 421) {
    Drop();
    Fail(kErrConnectionLost, "The connection to the server was lost (" + what + "): " + reply + note);
  }
  Fail(kErrRemoteRefused, what + " failed: " + (reply.empty() ? std::string("no answer") : reply) + note);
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

bool Session::CanEnter(const std::string& path) {
  Prepare(FolderUrlPath(path));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  const CURLcode rc = Perform(OpKind::Command);
  if (rc == CURLE_REMOTE_ACCESS_DENIED && !Interrupted()) return false;
  CheckRequest(rc, "Opening the remote folder " + Quoted(path));
  return true;
}

}  // namespace zftp
