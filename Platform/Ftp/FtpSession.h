// The FTP client's session: one libcurl handle on a multi handle of its own that keeps the
// control connection between requests, the replies of each request, the limits, and the
// messages a failed request gives (FtpSessionFailures.cpp; the connections the session looks at
// itself are in FtpSessionSockets.cpp).
//
// Every public operation of the client calls StartOperation, then runs one or more requests:
// Prepare (a fresh set of options for a URL path), options of its own, then Perform. All
// requests of one operation share its total-time limit. A request that fails is turned into a
// zcom::ComError by CheckRequest, which also drops a connection that can no longer be used. The
// messages are in the session's language; a server's reply in them stays as the server wrote it.
//
// Replies stay matched to their requests. Before a request goes out on a kept connection, the
// connection is looked at: bytes that the server sent unasked (a second reply to an earlier
// command) mean that it is out of step, and the request goes out on a new connection instead (a
// "421" among them is the reason the connection is reported lost). After each request the bytes
// the control connection brought are counted against those the transfer library passed on as
// reply lines: bytes it read and holds unread (a reply that came with the last one) would answer
// the next request, so the connection is not used again. Neither is it after a request that met a
// reply it did not ask for (see WatchControl), nor after a command that the server answered with
// "500", which may have reached it in pieces, each answered in turn. A connection left out of step
// is closed without QUIT: the transfer library must never read its unread replies. A reply of the
// wrong kind in the middle of a request (a PASV reply that is none, a "200" to a store) fails the
// request with a message that says so and leaves the connection, not the session.
//
// While a download or upload runs, the progress handler is raised whenever the byte count changes
// and, between those, about every kTickMilliseconds while the transfer waits on the server (for
// its reply, or for it to take or send bytes): the caller's window can repaint and take clicks
// meanwhile, and an abort or close asked for then stops the transfer. At each tick the transfer is
// asked its count again (an upload's moves on as the server takes the bytes already handed over).
// While the request runs the count stays below the total: the file is complete only once the
// server has confirmed it, and the transfer then reports the total itself. While Connect waits for
// the server (to be reached, to greet, to log the user in), the handler is raised each tick as well,
// with no counts, and an abort or close asked for then stops the attempt.
//
// While a transfer's data moves, the library reads nothing on the control connection. The request's
// loop looks at it at each turn (at least every kTickMilliseconds): a refusal or a reply of the
// wrong kind that the server sends then, or its closing the connection, ends the request at once
// with that reply as its reason, wherever the bytes are. A preliminary reply ("110 MARK") that
// comes then ends nothing: it is taken off the connection there, so that the library reads the
// transfer's own final reply. Should the library still take such a reply for the final one (it
// came just before it), the final reply is awaited on the connection within the reply limit and
// decides. The loop also notes whether the data
// connection was made after the server named its port, so that a wait that ended there is named.
//
// The low-speed limit: while its data flows, a download or upload ends, named as too slow, when
// over every span that ends now and starts between lowSpeedTime and 2 x lowSpeedTime seconds ago
// it moved fewer than lowSpeedLimit bytes for each second of the span (so fewer than lowSpeedLimit
// x lowSpeedTime in the last lowSpeedTime seconds); for an upload, until the server has taken every
// byte (the end told to the library included). A transfer steadily slower than the limit ends
// after lowSpeedTime seconds; one that stops moving ends at the latest 2 x lowSpeedTime seconds
// after its last bytes, sooner when those were few. The longer spans are there for an upload,
// whose count is what the server's system acknowledged: a receiving system whose window closed
// reopens it only once a full segment fits again (about 64 KiB on the same machine), so a server
// that reads steadily above the limit moves the count in steps that may be further apart than
// lowSpeedTime. The waits for the server's replies before and after the data have the reply limit
// instead.
//
// Perform drives the transfer library itself rather than through its blocking call. When the
// passive-mode reply (227, 229) is already there the first time the library looks for it, right
// after sending the command (a server on the same machine that runs before the client does), the
// library leaves the opening of the data connection for its next turn and gives the caller no
// socket to watch meanwhile: its blocking call then sleeps a whole second. Here the header
// callback wakes the loop on that reply, so the next turn comes at once. Across a network the
// reply cannot come that fast, but nothing here depends on it.
#pragma once

#include <curl/curl.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Files/Descriptor.h"
#include "Ftp/FtpMessages.h"
#include "Ftp/FtpPaths.h"
#include "Ftp/FtpWaitingReplies.h"

namespace zftp {

struct SessionLimits {
  std::int32_t connectTimeout = 30;
  std::int32_t responseTimeout = 60;
  std::int32_t totalTimeout = 6 * 3600;
  std::int32_t lowSpeedLimit = 1024;
  std::int32_t lowSpeedTime = 60;
};

enum class OpKind { Connect, Command, List, Download, Upload };

// How often the progress handler is raised while a transfer waits.
inline constexpr int kTickMilliseconds = 100;
// How long the server's verdict is awaited after it reset a transfer's data connection.
inline constexpr int kVerdictMilliseconds = 2000;

// Commands for the transfer library's quote options (PREQUOTE, POSTQUOTE), freed with the list.
struct CurlList {
  curl_slist* list = nullptr;
  CurlList() = default;
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;
  ~CurlList() { curl_slist_free_all(list); }
  void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
  void Clear() { curl_slist_free_all(std::exchange(list, nullptr)); }
};

// What one request gathers: its replies and how it ended. Reset by Perform for each request.
struct RequestState {
  OpKind kind = OpKind::Command;
  std::vector<int> replyCodes;
  std::string lastReply;
  int multiLineCode = 0;
  bool unexpectedGreeting = false;
  bool closingReply = false;  // 421 seen
  bool stoppedByUs = false;
  bool tooSlow = false;         // the transfer's own count moved too slowly (see Perform's `count`)
  bool dataStarted = false;     // the server opened the data transfer (1xx reply)
  bool dataPhase = false;       // an upload's data began to go (the library asked for its first bytes)
  bool dataHandedOver = false;  // an upload's last byte was handed over (the server's reply awaited)
  bool awaitingData = false;    // the last reply named the data connection's port (227, 229)
  bool dataConnected = false;   // the data connection was seen made since that reply
  // The request ends at the library's next turn: the server's reply came while the data moved
  // (replyInTransfer, the reply kept as the last one), it closed the control connection then
  // (closedInTransfer), or a step was answered with a reply of the wrong kind (wrongKindReply).
  bool stopNow = false;
  bool replyInTransfer = false;
  bool closedInTransfer = false;
  bool wrongKindReply = false;
  // A reply or line the request did not ask for came on the control connection: a preliminary
  // reply in the middle of a transfer, a success that ends none, a line without a code. The
  // connection is not used again.
  bool strayReply = false;
  bool newConnection = false;  // the request may open a connection (greeting and login)
  bool greeted = false;        // a greeting came during the request
  bool loggedIn = false;       // a 230 or 202 reply was seen
  double seconds = 0;          // how long the request took
  std::exception_ptr handlerError;
  bool connectionAlive = false;
  std::int64_t reportedBytes = -1;
  std::int64_t reportedTotal = -1;
  std::optional<std::int64_t> sizeReply;  // a "213 N" reply seen in a download or a SIZE question
  // An upload's replies after the one that ended the transfer (those of the commands after it).
  bool transferEnded = false;
  std::vector<std::pair<int, std::string>> afterTransfer;
  int localReadErrno = 0;   // reading the local file of an upload failed
  int localWriteErrno = 0;  // writing the local file of a download failed
  std::string localFault;   // another reason the local side stopped the transfer
};

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  SessionLimits limits;
  Language language = Language::English;
  std::string Say(Message id, std::initializer_list<std::string> values = {}) const {
    return zftp::Say(language, id, values);
  }
  // Progress handler raised by Report; abort and close requests seen at each progress point.
  const std::function<void(std::int64_t, std::int64_t)>* progressHandler = nullptr;
  bool abortRequested = false;
  bool closeRequested = false;

  // The server and login of the session; set by the client before Connect.
  paths::HostPort server;
  std::string user, password;

  bool Connected() const { return connected_; }
  bool Busy() const { return busy_; }
  bool Usable() const { return curl_ != nullptr; }
  // Fails (kErrInternal, kErrBusy, kErrConnectionLost) unless a request may be made now.
  void RequireConnected() const;

  // Starts the time limit of a new operation: the total-time limit, or `limitSeconds` when that is
  // shorter (a listing's own limit).
  void StartOperation(std::int32_t limitSeconds = 0);
  // Milliseconds left of the operation's time limit (at least 1).
  long MillisecondsLeft() const;
  // Connects and logs in; returns the login folder as the server gave it ("" when it gave none
  // or not an absolute one). Throws with a connect or login message.
  std::string Connect();
  // Ends the connection; a close requested during a request waits for that request.
  void Close() noexcept;
  // Ends the connection (QUIT when it is still usable) and starts over with a fresh handle.
  void Drop() noexcept;
  // Leaves the connection, which can no longer be trusted, and stays connected: the next request
  // opens a new connection and logs in again.
  void Renew() noexcept;

  CURL* Handle() { return curl_; }
  void Prepare(const std::string& urlPath);
  // Prepares a request of `folderPath` that transfers nothing (a change of folder, a check that it
  // opens, a command run there); on a kept connection already in that folder, it asks NOOP first.
  void PrepareFolderRequest(const std::string& folderPath);
  // Runs the prepared request. For a download or upload, `bytes` and `total` are the counts the
  // progress handler is given until the transfer reports its own. `count`, when given, is asked
  // for the transfer's count at each tick, and that count is held to the low-speed limit in place
  // of the transfer library's own check (which the request then turns off): it is what the
  // server has taken, where the library's counts what went into the socket.
  CURLcode Perform(OpKind kind, std::int64_t bytes = 0, std::int64_t total = 0,
                   std::function<std::int64_t()> count = {});
  RequestState& Request() { return req_; }
  const RequestState& Request() const { return req_; }
  int LastCode() const { return req_.replyCodes.empty() ? 0 : req_.replyCodes.back(); }

  // True when something besides the server's answer ended the request: a new connection in the
  // middle of the session, an exception from an event handler, or a close requested meanwhile.
  bool Interrupted() const { return req_.unexpectedGreeting || req_.handlerError || closeRequested; }
  // The server's error reply, else the transfer library's reason.
  std::string Detail(CURLcode rc) const;
  // Throws for a failed request of an open session. `what` names the action for the message;
  // `note` ends every message this gives.
  void CheckRequest(CURLcode rc, const std::string& what, const std::string& note = "");
  // Throws kErrConnectionLost (after dropping the connection) or kErrRemoteRefused unless the
  // last reply is a 2xx one. `note` ends the message.
  void CheckFinalReply(const std::string& what, const std::string& note = "");
  // Throws for the server's reply `code` (`reply`, its text) that refused what the request did:
  // kErrConnectionLost after dropping the connection for a "421", else kErrRemoteRefused.
  [[noreturn]] void FailWithReply(int code, const std::string& reply, const std::string& what, const std::string& note);
  // Runs one FTP command (sent as typed) in `folderPath`; throws unless it succeeded.
  void RunCommand(const std::string& folderPath, const std::string& command, const std::string& what);
  // Whether the server lets the client change into `path`, waiting at most `milliseconds` for its
  // answer; a refusal is no error. Unknown when no answer came in time, or the operation's limit
  // was reached: the connection, out of step then, is left for a new one.
  enum class Entry { Yes, No, Unknown };
  Entry CanEnter(const std::string& path, long milliseconds);

  // For a transfer callback that pauses the transfer (returns the library's pause code): the
  // request's loop resumes it as soon as `ready` holds, looking often while the pause is young.
  void PauseUntil(std::function<bool()> ready);
  // The connection the library opened last in this request (for a transfer, its data connection),
  // while it is open (an upload's, until the request ends); -1 otherwise.
  int DataSocket() const;
  // Whether the server opened the upload whose first bytes the library asks for: it answered the
  // store with "150" or "125", or with a reply that ends nothing (a preliminary one) ahead of that
  // answer. Otherwise the reply is of the wrong kind ("331", "200"), and no byte may go.
  bool StoreOpened();
  // Ends the request at the library's next turn; the reason is in the request's state.
  void StopRequest() { req_.stopNow = true; }

  // Raises the progress handler when the counts changed (or always, with `force`); while a request
  // runs, the count given stays below a known total and never goes back. False when the transfer
  // must stop.
  bool Report(std::int64_t bytes, std::int64_t total, bool force);
  // The last report of a transfer the server confirmed: the whole file. Throws when the handler
  // failed or asked for the transfer to stop then; `what` names the transfer for the message.
  void ReportComplete(std::int64_t total, const std::string& what);

 private:
  // Raises the progress handler, with the transfer's count asked again, when it has not been raised
  // for a tick; false when the transfer must stop.
  bool Tick();
  // `bytes` as a running request may report it: below a known total, never less than reported.
  std::int64_t RunningCount(std::int64_t bytes, std::int64_t total) const;
  // Whether the count of Perform's `count`, now `bytes`, has moved more slowly than the low-speed
  // limit over every span of one to two low-speed times that ends now (see the low-speed limit
  // above); keeps the counts of the last two low-speed times, one a tick.
  bool TooSlow(std::int64_t bytes);
  // How long the request's loop waits for the sockets before it looks again.
  int PollMilliseconds() const;
  // Calls the progress handler; false when it threw or asked for the transfer to stop.
  bool CallHandler(std::int64_t bytes, std::int64_t total);
  // Looks at the kept connection before a request is prepared: leaves it for a new one when it is
  // out of step, or keeps the server's reason in pendingLoss_ when the server has closed it.
  void LookAtKeptConnection();
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);
  // Takes the data of a request that brings none: the lines a request about a file makes up
  // itself (its size), which the header callback then gets too.
  static size_t OnDiscard(char*, size_t size, size_t count, void* user);
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  static int OnSocket(void* user, curl_socket_t socket, curlsocktype);
  // While a transfer's data moves, the library reads nothing on the control connection: the
  // server's reply that comes meanwhile (a refusal, "421", a reply of the wrong kind) or its
  // closing the connection is looked for here at each turn of the request's loop, and ends the
  // request at once. A download's or listing's final success is left to the library.
  void WatchControl();
  bool Watching() const;
  // The control connection of the running request, or -1 while it is not known.
  int ControlSocket();
  // Notes whether the data connection was made since the server named its port.
  void NoteDataConnection();
  // Closes a socket of the transfer library's. A control connection that the library gives up in
  // the middle of a request (a send that failed: the server closed) may hold the server's "421"
  // reply, unread: it becomes the request's reason. The control connection of a transfer the
  // server had opened is kept a moment longer (heldControl_): see AwaitVerdict. An upload's data
  // connection is kept too (heldData_) while the server's reply is awaited.
  static int OnCloseSocket(void* user, curl_socket_t socket);
  // Takes the server's reply that came during a transfer (a refusal, or one of the wrong kind) as
  // the reason the request ends; false for a reply that ends nothing (a 1xx or 2xx one).
  bool TakeVerdict(int code, const std::string& text);
  // A server that cannot go on with a transfer (it cannot write or read the file) resets the data
  // connection and gives its verdict just after, when the transfer library, meeting the reset, has
  // already given up: the verdict is awaited on the kept control connection for a short time
  // (kVerdictMilliseconds, within the reply limit), the progress handler raised meanwhile, and then
  // it is the request's reason. The connection is closed then.
  void AwaitVerdict(CURLcode rc);
  // Runs the prepared request once (see Perform).
  CURLcode PerformOnce(OpKind kind, std::int64_t bytes, std::int64_t total, std::function<std::int64_t()> count);
  // Whether the request, made on a kept connection, ended before anything was transferred because a
  // step was answered with a reply of the wrong kind (a reply that came unasked, late): it may go
  // again on a new connection.
  bool OutOfStepBeforeTransfer(CURLcode rc) const;
  // Whether the running request opened a connection to the server's control port (the transfer
  // library found the kept one closed).
  bool OpenedControlConnection() const;
  // Points `handle` at `urlPath` on the server, as the session's user. Every handle of the session
  // is pointed so, which lets the transfer library give them the same kept connection.
  void Address(CURL* handle, const std::string& urlPath) const;
  // Starts over with fresh handles; the kept connection is closed with QUIT only with `quit`.
  void ResetHandles(bool quit) noexcept;
  // Which limit ended a request that timed out.
  std::string TimeoutText() const;
  // The low-speed limit, for the message of a transfer that it ended.
  std::string LowSpeedText() const;
  // Whether the transfer library read bytes of the control connection `socket` that it has not
  // passed on as reply lines (a reply that came with the last one it read).
  bool LibraryHoldsUnread(int socket) const;
  // The bytes of the control connection `socket` that came and were not passed on as reply lines:
  // those the library holds, and with `withWaiting` those still waiting on the connection too;
  // nothing when they cannot be counted.
  std::optional<std::uint64_t> Undelivered(int socket, bool withWaiting) const;
  // The final reply of a transfer that the library holds unread on the kept connection `socket`:
  // a NOOP asked on it (through a handle of its own, within the reply limit) makes the library pass
  // on what it holds first. Nothing when no final reply came before the question.
  std::optional<WaitingReply> HeldFinalReply(int socket);
  // Takes `reply`, the final reply awaited after a preliminary one, as the transfer's.
  CURLcode TakeFinalReply(CURLcode rc, const WaitingReply& reply);
  // Takes the replies at the head of what waits on `socket`, up to `end` bytes, off the connection.
  void TakeOff(int socket, std::size_t end);
  // A transfer whose final reply the library took from a preliminary one: the real final reply is
  // awaited on `socket`, within the reply limit, and decides.
  CURLcode AwaitFinalReply(CURLcode rc, int socket);
  // How a wait on the control connection `socket` (AwaitReply) ended.
  enum class Awaited { Reply, Closed, TimedOut, Stopped };
  // Waits at most `milliseconds` for the first reply waiting on `socket` that `decides` holds for
  // (put in `reply`, left on the connection), or for the server to close it, the progress handler
  // raised meanwhile for a download or upload (Stopped when it stops the transfer).
  Awaited AwaitReply(int socket, long milliseconds, bool (*decides)(int code), WaitingReply& reply);
  // The reply limit, within what is left of the operation's time.
  long ReplyWaitMilliseconds() const;
  // Throws `number` with "WHAT failed: WHY" and the note.
  [[noreturn]] void FailRequest(std::int32_t number, const std::string& what, const std::string& why,
                                const std::string& note) const;

  // How a request gets back to the login folder before it changes to its own folder. The
  // transfer library returns there on a kept connection only when the server named it as an
  // absolute path; otherwise a connection that has left the login folder is not kept, and the
  // next request starts at the login folder on a new one.
  enum class LoginFolderReturn {
    ByLibrary,        // the server named an absolute login folder
    ByNewConnection,  // no name: a connection that changed folder is closed after its request
    NoKeptConnection  // a relative name, which the library would enter again from anywhere
  };

  CURL* curl_ = nullptr;
  CURLM* multi_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  RequestState req_;
  bool connected_ = false;
  bool busy_ = false;
  bool expectGreeting_ = true;  // the next request may open a new connection
  LoginFolderReturn loginFolderReturn_ = LoginFolderReturn::ByLibrary;
  std::chrono::steady_clock::time_point deadline_{};
  std::int32_t operationLimit_ = 0;  // seconds of the running operation's limit
  std::chrono::steady_clock::time_point lastHandlerCall_{};
  std::function<std::int64_t()> count_;  // the running transfer's count, asked at each tick
  std::function<bool()> resumeWhen_;     // the paused transfer goes on once this holds
  std::chrono::steady_clock::time_point pausedAt_{};
  // The transfer's count while its data flows, looked at about every tick, for TooSlow: the counts
  // of the last two low-speed times (the first one, as the flow began, the count before it).
  std::deque<std::pair<std::chrono::steady_clock::time_point, std::int64_t>> speedSamples_;
  std::int64_t countBeforeFlow_ = 0;            // the count at the last look before the data flowed
  std::uint64_t controlDelivered_ = 0;          // bytes of the control connection passed on as reply lines
  std::size_t madeUpLine_ = 0;                  // the length of the line the library made up last
  curl_socket_t keptSocket_ = CURL_SOCKET_BAD;  // the control connection kept after the last request
  zfiles::UniqueFd heldControl_;  // the running transfer's control connection, given up by the library (a copy)
  // An upload's data connection once the library has given it up, its end told: a copy, shut for
  // writing, so that what the server takes of the bytes still queued keeps being counted.
  zfiles::UniqueFd heldData_;
  // The connections opened during the running request (with their inodes, which tell a socket
  // from a later one that reuses its number), and the one known as its control connection.
  struct OpenedSocket {
    int fd = -1;
    ino_t inode = 0;
  };
  std::vector<OpenedSocket> opened_;
  OpenedSocket control_;
  curl_socket_t reused_ = CURL_SOCKET_BAD;  // the kept connection as the running request began
  bool renewBeforeNext_ = false;            // the kept connection is out of step: not used again, no QUIT
  std::string pendingLoss_;                 // the "421" reply the kept connection was closed with
  std::string keptFolder_;                  // the folder of the last request, where the kept connection is
  bool inRequestFolder_ = false;            // the prepared request names the folder the kept connection is in
  CurlList askFirst_;                       // what the running request asks before its own commands
};

}  // namespace zftp
