// What a failed request of the session says: the server's reply when it says why, else the limit
// that ended the request or the transfer library's reason in the client's own words; and which
// error number it is thrown with.
#include <algorithm>
#include <cstring>
#include <utility>

#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpReasons.h"
#include "Ftp/FtpSession.h"

namespace zftp {
namespace {

using paths::Quoted;

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

// `text` followed by `note` (a sentence of its own, starting with a blank): a server's reply that
// ends `text` without a full stop gets one.
std::string Noted(std::string text, const std::string& note) {
  if (note.empty()) return text;
  if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') text += '.';
  return text + note;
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

// The library's complaints about a reply of the server: the reply is quoted with them.
bool IsAboutAReply(CURLcode rc) {
  return IsOutOfStep(rc) || IsStepRefused(rc) || rc == CURLE_FTP_WEIRD_PASS_REPLY || rc == CURLE_QUOTE_ERROR ||
         rc == CURLE_UPLOAD_FAILED || rc == CURLE_LOGIN_DENIED || rc == CURLE_REMOTE_ACCESS_DENIED;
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
  // Otherwise the library's reason, in the client's own words: the system's reason of a connection
  // that failed after it, the server's reply that the library could not take after it.
  std::string text = rc == CURLE_COULDNT_CONNECT && req_.awaitingData ? Say(Message::ReasonDataConnection)
                                                                      : LibraryReason(language, rc);
  long error = 0;
  if ((rc == CURLE_SEND_ERROR || rc == CURLE_RECV_ERROR || rc == CURLE_COULDNT_CONNECT) &&
      curl_easy_getinfo(curl_, CURLINFO_OS_ERRNO, &error) == CURLE_OK && error != 0)
    text += " (" + SocketReason(language, static_cast<int>(error)) + ")";
  if (IsAboutAReply(rc) && !req_.lastReply.empty() && !req_.multiLineCode)
    text = Say(Message::ReasonAndReply, {text, Say(Message::AnsweredWith, {Quoted(req_.lastReply)})});
  return text;
}

std::string Session::TimeoutText() const {
  if (std::chrono::steady_clock::now() + std::chrono::milliseconds(500) >= deadline_)
    return Say(Message::LimitTotalTime, {std::to_string(operationLimit_)});
  if (req_.awaitingData && !req_.dataConnected)
    return Say(Message::LimitDataConnection, {std::to_string(limits.connectTimeout)});
  if (std::strstr(errorBuffer_, "too slow")) return LowSpeedText();
  // The connect limit covers the greeting, the login and the questions after it (the login
  // folder): a request of a new connection that ended at that limit, short of the reply limit.
  if (req_.newConnection && req_.seconds + 0.5 >= limits.connectTimeout &&
      (!req_.loggedIn || (req_.seconds < limits.connectTimeout + 1 && req_.seconds + 1 < limits.responseTimeout)))
    return Say(Message::LimitGreeting, {std::to_string(limits.connectTimeout)});
  return Say(Message::LimitReply, {std::to_string(limits.responseTimeout)});
}

std::string Session::LowSpeedText() const {
  const std::int64_t least = static_cast<std::int64_t>(limits.lowSpeedLimit) * limits.lowSpeedTime;
  return Say(Message::LimitLowSpeed,
             {std::to_string(limits.lowSpeedLimit), std::to_string(limits.lowSpeedTime), std::to_string(least)});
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
    // The transfer is stopped with bytes on their way: the connection is not used again.
    Drop();
    FailRequest(kErrConnectionLost, what, LowSpeedText(), note);
  }
  if (req_.stoppedByUs) Fail(kErrTransferAborted, Noted(Say(Message::Aborted, {what}), note));
  if (!req_.localFault.empty()) FailRequest(kErrLocalFile, what, req_.localFault, note);
  // A step of the request answered with a reply that refuses nothing (a "150" to TYPE, a "331" to
  // STOR): the server is out of step with the requests.
  const bool wrongKind =
      req_.wrongKindReply || (IsStepRefused(rc) && !req_.multiLineCode && LastCode() > 0 && LastCode() < 400);
  // The passive-mode requests (EPSV, then PASV) refused: the server's refusal, not a reply out of step.
  const bool passiveRefused = rc == CURLE_FTP_WEIRD_PASV_REPLY && !req_.multiLineCode && LastCode() >= 400;
  const bool gone = req_.unexpectedGreeting || req_.closedInTransfer || req_.closingReply;
  if (!gone && rc != CURLE_OPERATION_TIMEDOUT && (wrongKind || (IsOutOfStep(rc) && !passiveRefused))) {
    // A reply out of step (one nobody asked for, taken for the answer to a step) spoils the
    // connection, not the session: the next request goes out on a new connection, logged in again.
    const std::string detail = wrongKind
                                   ? Say(Message::OutOfStep, {Say(Message::AnsweredWith, {Quoted(req_.lastReply)})})
                                   : Say(Message::OutOfStep, {Detail(rc)});
    Renew();
    const bool transfer = req_.kind == OpKind::Upload || req_.kind == OpKind::Download || req_.kind == OpKind::List;
    FailRequest(transfer ? kErrTransferFailed : kErrRemoteRefused, what, detail, note);
  }
  // A refusal the server sent during the transfer decides, whatever the library met after it (the
  // reset data connection that came with it): the next request opens a new connection.
  const bool transportFailure = IsTransportFailure(rc) && !req_.replyInTransfer;
  if (gone || transportFailure || (rc == CURLE_PARTIAL_FILE && !req_.connectionAlive)) {
    // A server that says why it closes (421) is believed before whatever the library saw after.
    std::string detail = req_.unexpectedGreeting || req_.closedInTransfer ? Say(Message::ServerClosed)
                         : req_.closingReply && !req_.lastReply.empty()   ? req_.lastReply
                         : rc == CURLE_OPERATION_TIMEDOUT                 ? TimeoutText()
                         : passiveRefused
                             ? Say(Message::ReasonAndReply, {Say(Message::ReasonPassiveRefused), req_.lastReply})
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
  FailWithReply(code, req_.lastReply, what, note);
}

void Session::FailWithReply(int code, const std::string& reply, const std::string& what, const std::string& note) {
  if (code == 421) {
    Drop();
    Fail(kErrConnectionLost, Noted(Say(Message::ConnectionLost, {what, reply}), note));
  }
  Fail(kErrRemoteRefused, Noted(Say(Message::Failed, {what, reply.empty() ? Say(Message::NoAnswer) : reply}), note));
}

}  // namespace zftp
