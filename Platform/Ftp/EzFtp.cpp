#include "Ftp/EzFtp.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Controls/AtomicFile.h"
#include "Ftp/FtpListing.h"
#include "Ftp/FtpPaths.h"

namespace zftp {
namespace {

using zcom::ComError;

constexpr long kMaxConnectionAgeSeconds = 365L * 24 * 3600;  // never drop an idle connection ourselves
constexpr long kTransferBufferSize = 256 * 1024;
constexpr long kQuitTimeoutSeconds = 2;
constexpr std::size_t kMaxReplyText = 300;

void EnsureCurlInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string U8(std::u16string_view text) { return zcom::Utf16ToUtf8(text); }
std::u16string U16(std::string_view text) { return zcom::Utf8ToUtf16(text); }

using namespace paths;

void CheckText(std::u16string_view text, const char* what) { RefuseLineBreaks(text, what); }

// ---- misc ----

std::string SanitizeReply(std::string_view line) { return listing::CleanReply(line, kMaxReplyText); }

std::string ErrnoText(int error) { return std::strerror(error); }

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

enum class OpKind { Command, List, Download, Upload };

constexpr int kMaxLinkProbes = 1000;  // links of one listing tried as folders; the rest are files

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  void Add(const std::string& line) { list = curl_slist_append(list, line.c_str()); }
};

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int Release() { return std::exchange(fd_, -1); }
  void Assign(int fd) {
    Reset();
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace

struct EzFtp::Impl {
  explicit Impl(EzFtp* self) : owner(self) {
    EnsureCurlInitialised();
    curl = curl_easy_init();
  }
  ~Impl() {
    if (curl) curl_easy_cleanup(curl);
  }

  EzFtp* owner;
  CURL* curl = nullptr;
  char errorBuffer[CURL_ERROR_SIZE] = {};

  // properties
  std::u16string host, user, password, remoteDirectory, localFile, remoteFile;
  bool binary = false;
  std::int32_t modeFlag = 0;
  bool abortRequested = false;
  std::int32_t connectTimeout = 30;
  std::int32_t responseTimeout = 60;
  std::int32_t totalTimeout = 6 * 3600;
  std::int32_t lowSpeedLimit = 1024;
  std::int32_t lowSpeedTime = 60;
  std::int32_t maxListingEntries = 200000;
  std::int64_t maxListingBytes = 64LL * 1024 * 1024;

  // session
  bool connected = false;
  HostPort session;
  std::string sessionUser, sessionPassword;
  std::string folder;  // current remote folder, normalised, in the server's bytes
  std::string loginFolder;
  // Names that are not UTF-8 are shown decoded as Latin-1 (or, when that would be taken for
  // another entry of the folder, with their undecodable bytes as lone surrogates) and sent back as
  // the server's bytes. Keys: the parent folder's bytes, "\0", then the name's bytes (shownAs) or
  // the shown name in lossless UTF-8 (bytesOf). Names that are UTF-8 need no entry.
  std::unordered_map<std::string, std::u16string> shownAs;
  std::unordered_map<std::string, std::string> bytesOf;
  bool expectGreeting = true;  // the next request may open a new connection
  bool busy = false;
  bool closeRequested = false;

  // What one request gathers: its replies and how it ended. Reset by Perform for each request.
  struct RequestState {
    OpKind kind = OpKind::Command;
    std::vector<int> replyCodes;
    std::string lastReply;
    int multiLineCode = 0;
    bool unexpectedGreeting = false;
    bool closingReply = false;  // 421 seen
    bool stoppedByUs = false;
    bool dataStarted = false;  // the server opened the data transfer (1xx reply)
    double seconds = 0;        // how long the request took
    std::exception_ptr handlerError;
    bool connectionAlive = false;
    std::int64_t reportedBytes = -1;
    std::int64_t reportedTotal = -1;
  } req;
  // Where a download writes. Set as a whole by Download.
  struct DownloadState {
    int fd = -1;
    int writeErrno = 0;
    std::int64_t received = 0;
    listing::TextContentCheck content;  // looked at in text mode only
    bool sawCr = false;
  } down;
  // What an upload reads. Set as a whole by Upload.
  struct UploadState {
    int fd = -1;
    int readErrno = 0;
    bool ascii = false;
    bool heldCr = false;
    std::string pending;  // converted bytes not yet handed over
    std::size_t pendingPos = 0;
    std::int64_t read = 0;
    std::int64_t total = 0;
    bool endReported = false;
  } up;
  // What a listing receives. Reset by List.
  struct ListingState {
    std::string data;
    std::int64_t lines = 0;
    bool tooLarge = false;
  } listed;

  // ---- errors ----

  // Our own texts never hold the password; server replies are masked as they arrive (OnHeader).
  [[noreturn]] void Fail(std::int32_t number, const std::string& text) const { throw ComError(number, text); }

  std::string Detail(CURLcode rc) const {
    if (!req.lastReply.empty() && (req.replyCodes.empty() || req.replyCodes.back() >= 400)) return req.lastReply;
    std::string text = curl_easy_strerror(rc);
    if (errorBuffer[0]) text += " (" + SanitizeReply(listing::MaskSecret(errorBuffer, sessionPassword)) + ")";
    return text;
  }

  void RequireConnected() const {
    if (!curl) Fail(kErrInternal, "The transfer library could not be initialised.");
    if (busy) Fail(kErrBusy, "Another FTP operation is in progress.");
    if (!connected) Fail(kErrConnectionLost, "There is no open connection to the server.");
  }

  // ---- callbacks ----

  static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t length = size * count;
    // The password is masked in the raw reply, before it is cleaned or cut.
    const std::string masked = listing::MaskSecret(std::string(data, length), self->sessionPassword);
    std::string_view line(masked);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    const bool coded = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                       std::isdigit(static_cast<unsigned char>(line[1])) &&
                       std::isdigit(static_cast<unsigned char>(line[2])) &&
                       (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (!coded) return length;
    const int code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    if (self->req.multiLineCode) {
      if (code != self->req.multiLineCode || (line.size() > 3 && line[3] == '-')) return length;
      self->req.multiLineCode = 0;
    } else if (line.size() > 3 && line[3] == '-') {
      self->req.multiLineCode = code;
      self->req.lastReply = SanitizeReply(line);
      return length;
    }
    self->req.replyCodes.push_back(code);
    if (line.size() > 4 || self->req.lastReply.empty()) self->req.lastReply = SanitizeReply(line);
    if (code == 421) self->req.closingReply = true;
    if (code == 125 || code == 150) self->req.dataStarted = true;
    if (code == 220) {
      if (!self->expectGreeting) {
        self->req.unexpectedGreeting = true;
        return 0;  // a new connection in the middle of a session: stop before anything is done on it
      }
      self->expectGreeting = false;
    }
    return length;
  }

  static size_t OnDiscard(char*, size_t size, size_t count, void*) { return size * count; }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    size_t length = size * count;
    const char* p = data;
    size_t left = length;
    while (left > 0) {
      const ssize_t written = ::write(self->down.fd, p, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        self->down.writeErrno = errno;
        return 0;
      }
      p += written;
      left -= static_cast<size_t>(written);
    }
    self->down.received += static_cast<std::int64_t>(length);
    if (!self->binary) {
      self->down.content.Feed(std::string_view(data, length));
      if (!self->down.sawCr && std::memchr(data, '\r', length)) self->down.sawCr = true;
    }
    curl_off_t total = -1;
    curl_easy_getinfo(self->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (!self->Report(self->down.received, total > 0 ? total : 0, false)) return 0;
    return length;
  }

  // Listing data, kept whole and bounded in bytes and lines.
  static size_t OnListData(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t length = size * count;
    ListingState& l = self->listed;
    l.lines += std::count(data, data + length, '\n');
    if (static_cast<std::int64_t>(l.data.size() + length) > self->maxListingBytes ||
        l.lines > self->maxListingEntries) {
      l.tooLarge = true;
      return 0;
    }
    l.data.append(data, length);
    return length;
  }

  ssize_t ReadLocal(char* buffer, size_t capacity) {
    for (;;) {
      const ssize_t got = ::read(up.fd, buffer, capacity);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) up.readErrno = errno;
      return got;
    }
  }

  static size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto* self = static_cast<Impl*>(user);
    const size_t capacity = size * count;
    if (self->req.stoppedByUs || self->req.handlerError) return CURL_READFUNC_ABORT;
    size_t produced = 0;
    if (!self->up.ascii) {
      const ssize_t got = self->ReadLocal(buffer, capacity);
      if (got < 0) return CURL_READFUNC_ABORT;
      self->up.read += got;
      produced = static_cast<size_t>(got);
      if (got > 0 && !self->Report(self->up.read, self->up.total, false)) return CURL_READFUNC_ABORT;
    } else {
      if (self->up.pendingPos >= self->up.pending.size()) {
        self->up.pending.clear();
        self->up.pendingPos = 0;
        char raw[64 * 1024];
        const ssize_t got = self->ReadLocal(raw, sizeof raw);
        if (got < 0) return CURL_READFUNC_ABORT;
        self->up.read += got;
        // The transfer library turns every LF into CR LF in ASCII mode, so CR LF pairs are
        // handed over as LF and every line goes out with exactly one CR LF.
        for (ssize_t i = 0; i < got; ++i) {
          const char c = raw[i];
          if (self->up.heldCr && c != '\n') self->up.pending += '\r';
          self->up.heldCr = c == '\r';
          if (!self->up.heldCr) self->up.pending += c;
        }
        if (got == 0 && self->up.heldCr) {
          self->up.pending += '\r';
          self->up.heldCr = false;
        }
        if (got > 0 && !self->Report(self->up.read, self->up.total, false)) return CURL_READFUNC_ABORT;
      }
      produced = std::min(capacity, self->up.pending.size() - self->up.pendingPos);
      std::memcpy(buffer, self->up.pending.data() + self->up.pendingPos, produced);
      self->up.pendingPos += produced;
    }
    if (produced == 0 && !self->up.endReported) {
      // the whole local file has been handed over
      self->up.endReported = true;
      if (!self->Report(self->up.read, std::max(self->up.total, self->up.read), true)) return CURL_READFUNC_ABORT;
    }
    return produced;
  }

  // Raises TransferProgress; false when the transfer must stop.
  bool Report(std::int64_t bytes, std::int64_t total, bool force) {
    if (!force && (bytes <= 0 || (bytes == req.reportedBytes && total == req.reportedTotal))) return true;
    if (bytes == req.reportedBytes && total == req.reportedTotal) return true;
    req.reportedBytes = bytes;
    req.reportedTotal = total;
    auto handler = owner->TransferProgress;
    if (handler) {
      try {
        handler(bytes, total);
      } catch (...) {
        req.handlerError = std::current_exception();
        return false;
      }
    }
    if (abortRequested || closeRequested) {
      req.stoppedByUs = true;
      return false;
    }
    return true;
  }

  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<Impl*>(user);
    if (self->req.handlerError) return 1;
    if (self->abortRequested || self->closeRequested) {
      self->req.stoppedByUs = true;
      return 1;
    }
    return 0;
  }

  // ---- requests ----

  void Prepare(const std::string& urlPath) {
    curl_easy_reset(curl);
    errorBuffer[0] = 0;
    const std::string url = "ftp://" + session.urlAuthority + "/" + urlPath;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    if (!sessionUser.empty()) {
      curl_easy_setopt(curl, CURLOPT_USERNAME, sessionUser.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, sessionPassword.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout));
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(responseTimeout));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(lowSpeedLimit));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(lowSpeedTime));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(totalTimeout));
    curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, kMaxConnectionAgeSeconds);
    curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kTransferBufferSize);
    curl_easy_setopt(curl, CURLOPT_UPLOAD_BUFFERSIZE, kTransferBufferSize);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnDiscard);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  }

  CURLcode Perform(OpKind opKind) {
    req = RequestState{};
    req.kind = opKind;
    abortRequested = false;
    busy = true;
    const auto start = std::chrono::steady_clock::now();
    const CURLcode rc = curl_easy_perform(curl);
    req.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    busy = false;
    curl_socket_t socket = CURL_SOCKET_BAD;
    req.connectionAlive =
        curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD;
    if (!req.connectionAlive) expectGreeting = true;
    return rc;
  }

  // True when something besides the server's answer ended the request: a new connection in the
  // middle of the session, an exception from an event handler, or a close requested meanwhile.
  bool Interrupted() const { return req.unexpectedGreeting || req.handlerError || closeRequested; }
  // The request got the transfer library's success and nothing interrupted it.
  bool RequestSucceeded(CURLcode rc) const { return rc == CURLE_OK && !Interrupted(); }

  // Ends the connection (QUIT when it is still usable) and starts over with a fresh handle.
  void Drop() noexcept {
    if (curl) {
      curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, std::min<long>(kQuitTimeoutSeconds, responseTimeout));
      curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, nullptr);
      curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
      curl_easy_cleanup(curl);
    }
    curl = curl_easy_init();
    connected = false;
    expectGreeting = true;
    closeRequested = false;
  }

  // Which limit ended a request that timed out.
  std::string TimeoutText() const {
    if (req.seconds + 0.5 >= totalTimeout)
      return "it took longer than the limit of " + std::to_string(totalTimeout) + " seconds";
    if (std::strstr(errorBuffer, "too slow"))
      return "less than " + std::to_string(lowSpeedLimit) + " bytes per second arrived for " +
             std::to_string(lowSpeedTime) + " seconds";
    return "the server did not answer within " + std::to_string(responseTimeout) + " seconds";
  }

  // Throws for a failed request of an open session. `what` names the action for the message;
  // `note` ends every message this gives.
  void CheckRequest(CURLcode rc, const std::string& what, const std::string& note = "") {
    if (RequestSucceeded(rc)) return;
    if (req.handlerError) {
      std::exception_ptr error = std::exchange(req.handlerError, nullptr);
      if (closeRequested) Drop();
      std::rethrow_exception(error);
    }
    if (closeRequested) {
      Drop();
      Fail(kErrTransferAborted, what + " was stopped because the connection was closed." + note);
    }
    if (req.stoppedByUs) Fail(kErrTransferAborted, what + " was aborted." + note);
    if (req.unexpectedGreeting || req.closingReply || IsTransportFailure(rc) ||
        (rc == CURLE_PARTIAL_FILE && !req.connectionAlive)) {
      std::string detail = req.unexpectedGreeting           ? std::string("the server closed the connection")
                           : rc == CURLE_OPERATION_TIMEDOUT ? TimeoutText()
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
        if (down.writeErrno)
          Fail(kErrLocalFile, what + " failed: cannot write the local file: " + ErrnoText(down.writeErrno) + note);
        break;
      case CURLE_ABORTED_BY_CALLBACK:
      case CURLE_READ_ERROR:
        if (up.readErrno)
          Fail(kErrLocalFile, what + " failed: cannot read the local file: " + ErrnoText(up.readErrno) + note);
        break;
      case CURLE_OUT_OF_MEMORY:
      case CURLE_FAILED_INIT:
      case CURLE_UNSUPPORTED_PROTOCOL:
      case CURLE_URL_MALFORMAT: Fail(kErrInternal, what + " failed: " + Detail(rc) + note);
      default: break;
    }
    Fail(kErrTransferFailed, what + " failed: " + Detail(rc) + note);
  }

  // Runs one FTP command (sent as typed) in `folderPath`; true with the reply when it succeeded.
  void RunCommand(const std::string& folderPath, const std::string& command, const std::string& what) {
    Prepare(FolderUrlPath(folderPath));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    CurlList quote;
    quote.Add("*" + command);
    curl_easy_setopt(curl, CURLOPT_POSTQUOTE, quote.list);
    const CURLcode rc = Perform(OpKind::Command);
    CheckRequest(rc, what);
    const int code = req.replyCodes.empty() ? 0 : req.replyCodes.back();
    if (code >= 200 && code < 300) return;
    if (code == 421) {
      const std::string detail = req.lastReply;
      Drop();
      Fail(kErrConnectionLost, "The connection to the server was lost (" + what + "): " + detail);
    }
    Fail(kErrRemoteRefused, what + " failed: " + (req.lastReply.empty() ? std::string("no answer") : req.lastReply));
  }

  // ---- names: shown texts <-> the server's bytes ----

  static std::string Key(const std::string& parent, std::string_view name) { return parent + '\0' + std::string(name); }

  // The text shown for entry `bytes` of folder `parent`. `taken` holds the names of the same
  // listing that are UTF-8, which a Latin-1 reading must not imitate.
  std::u16string ShowName(const std::string& parent, const std::string& bytes,
                          const std::unordered_map<std::u16string, bool>& taken) {
    if (listing::IsUtf8(bytes)) return zcom::Utf8ToUtf16(bytes);
    std::u16string shown = listing::DisplayName(bytes);
    if (taken.count(shown)) shown = zcom::Utf8ToUtf16Lossless(bytes);
    shownAs[Key(parent, bytes)] = shown;
    bytesOf[Key(parent, zcom::Utf16ToUtf8Lossless(shown))] = bytes;
    return shown;
  }

  // A path as the user gives it (shown names, "/" separated, relative to the current folder
  // unless it starts with "/") -> the normalised path in the server's bytes.
  std::string ServerPath(std::u16string_view value) const {
    std::string path;
    if (value.empty() || value.front() != u'/')
      path = folder;
    else
      path = "/";
    std::size_t pos = 0;
    while (pos <= value.size()) {
      std::size_t end = value.find(u'/', pos);
      if (end == std::u16string_view::npos) end = value.size();
      const std::u16string_view part = value.substr(pos, end - pos);
      pos = end + 1;
      if (part.empty() || part == u".") continue;
      if (part == u"..") {
        path = NormalizePath(path.empty() ? std::string("..") : path + "/..");
        continue;
      }
      const std::string lossless = zcom::Utf16ToUtf8Lossless(part);
      const auto known = bytesOf.find(Key(path, lossless));
      path = JoinPath(path, known != bytesOf.end() ? known->second : lossless);
    }
    return NormalizePath(path);
  }

  // A path in the server's bytes -> its shown text.
  std::u16string ShownPath(const std::string& path) const {
    std::u16string out = !path.empty() && path.front() == '/' ? u"/" : u"";
    std::string parent = !path.empty() && path.front() == '/' ? "/" : "";
    std::size_t pos = parent.size();
    bool first = true;
    while (pos < path.size()) {
      std::size_t end = path.find('/', pos);
      if (end == std::string::npos) end = path.size();
      const std::string part = path.substr(pos, end - pos);
      pos = end + 1;
      if (!first) out += u'/';
      first = false;
      const auto known = shownAs.find(Key(parent, part));
      out += known != shownAs.end() ? known->second : listing::DisplayName(part);
      parent = JoinPath(parent, part);
    }
    return out;
  }

  // ---- operations ----

  void Open() {
    if (!curl) Fail(kErrInternal, "The transfer library could not be initialised.");
    if (busy) Fail(kErrBusy, "Another FTP operation is in progress.");
    const HostPort target = ParseHost(host);
    CheckText(user, "The user name");
    CheckText(password, "The password");
    if (connected || !expectGreeting) Drop();
    session = target;
    sessionUser = U8(user);
    sessionPassword = U8(password);
    shownAs.clear();
    bytesOf.clear();
    expectGreeting = true;
    Prepare("");
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = Perform(OpKind::Command);
    if (rc != CURLE_OK) {
      std::string detail = rc == CURLE_OPERATION_TIMEDOUT ? TimeoutText() : Detail(rc);
      Drop();
      const std::string where = Quoted(session.display);
      switch (rc) {
        case CURLE_LOGIN_DENIED:
          Fail(kErrLoginFailed,
               "The server " + where + " refused the login of user " + Quoted(sessionUser) + ": " + detail);
        case CURLE_COULDNT_RESOLVE_HOST: Fail(kErrConnectFailed, "The server " + where + " cannot be found: " + detail);
        case CURLE_OPERATION_TIMEDOUT:
          Fail(kErrConnectFailed, "The server " + where + " did not answer in time: " + detail);
        default: Fail(kErrConnectFailed, "Cannot connect to the server " + where + ": " + detail);
      }
    }
    connected = true;
    char* entry = nullptr;
    loginFolder.clear();
    if (curl_easy_getinfo(curl, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && entry[0] == '/')
      loginFolder = NormalizePath(entry);
    folder = loginFolder;
    remoteDirectory = ShownPath(folder);
  }

  void Close() noexcept {
    if (busy) {
      closeRequested = true;
      return;
    }
    if (connected || !expectGreeting) Drop();
    connected = false;
  }

  // True when the server lets the client change into `path`; a refusal is no error.
  bool CanEnter(const std::string& path) {
    Prepare(FolderUrlPath(path));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = Perform(OpKind::Command);
    if (rc == CURLE_REMOTE_ACCESS_DENIED && !Interrupted()) return false;
    CheckRequest(rc, "Opening the remote folder " + Quoted(path));
    return true;
  }

  void ChangeDirectory(const std::u16string& value) {
    CheckText(value, "The remote folder");
    if (!connected) {
      remoteDirectory = U16(NormalizePath(zcom::Utf16ToUtf8Lossless(value)));
      return;
    }
    RequireConnected();
    const std::string target = value.empty() ? loginFolder : ServerPath(value);
    Prepare(FolderUrlPath(target));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode rc = Perform(OpKind::Command);
    if (rc == CURLE_REMOTE_ACCESS_DENIED && !Interrupted())
      Fail(kErrRemoteNotFound,
           "The remote folder " + Quoted(target) + " does not exist or cannot be opened: " + Detail(rc));
    CheckRequest(rc, "Changing to the remote folder " + Quoted(target));
    folder = target;
    remoteDirectory = ShownPath(folder);
  }

  void List(const std::u16string& mask) {
    CheckText(mask, "The file mask");
    RequireConnected();
    listed = ListingState{};
    Prepare(FolderUrlPath(folder));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnListData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    const CURLcode rc = Perform(OpKind::List);
    const std::string where = folder.empty() ? std::string("the login folder") : Quoted(folder);
    if (rc == CURLE_REMOTE_ACCESS_DENIED && !Interrupted())
      Fail(kErrRemoteNotFound, "Listing " + where + " failed: the folder cannot be opened: " + Detail(rc));
    if (listed.tooLarge && !Interrupted()) {
      listed = ListingState{};  // a connection the stop closed is opened again by the next request
      Fail(kErrBadListing, "Listing " + where + " was stopped: it is longer than the limit of " +
                               std::to_string(maxListingEntries) + " entries or " + std::to_string(maxListingBytes) +
                               " bytes.");
    }
    CheckRequest(rc, "Listing " + where);
    const std::string data = std::move(listed.data);
    listed = ListingState{};

    // Lines end in LF (CR LF from most servers). Listings come in ASCII mode, where a lone CR
    // arrives as LF too: a line that cannot be read right after an entry is the rest of that
    // entry's name, and the entry, whose name holds a line break, is left out alone.
    std::vector<listing::Entry> entries;
    bool unreadable = false;
    bool lastWasEntry = false;
    std::size_t pos = 0;
    while (pos < data.size()) {
      std::size_t end = data.find('\n', pos);
      if (end == std::string::npos) end = data.size();
      std::string_view line(data.data() + pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty() || line.substr(0, 6) == "total ") {
        lastWasEntry = false;
        continue;
      }
      std::optional<listing::Entry> entry = listing::ParseLine(line);
      if (!entry) {
        if (lastWasEntry) entries.pop_back();
        unreadable = !lastWasEntry || unreadable;
        lastWasEntry = false;
        continue;
      }
      lastWasEntry = listing::IsPlainEntryName(entry->name);
      if (lastWasEntry) entries.push_back(std::move(*entry));
    }
    if (entries.empty() && unreadable)
      Fail(kErrBadListing,
           "Listing " + where + " failed: the server's folder listing is in a format that cannot be read.");

    std::unordered_map<std::u16string, bool> taken;
    for (const listing::Entry& entry : entries)
      if (listing::IsUtf8(entry.name)) taken[zcom::Utf8ToUtf16(entry.name)] = true;
    struct Found {
      std::u16string name;
      std::int32_t attributes;
      std::int64_t length;
    };
    std::vector<Found> found;
    found.reserve(entries.size());
    int probes = 0;
    const std::string listedFolder = folder;
    for (const listing::Entry& entry : entries) {
      std::int32_t attributes = entry.type == listing::EntryType::Folder ? kAttrDirectory : kAttrNormal;
      if (entry.type == listing::EntryType::Link && probes++ < kMaxLinkProbes &&
          CanEnter(JoinPath(listedFolder, entry.name)))
        attributes = kAttrDirectory;
      found.push_back({ShowName(listedFolder, entry.name, taken), attributes, entry.length});
    }
    for (const Found& entry : found) {
      if (!MaskMatches(mask, entry.name)) continue;
      auto handler = owner->NextDirectoryEntry;
      if (handler) handler(entry.name, entry.attributes, entry.length);
    }
  }

  std::string RemoteTarget(const char* what) const {
    CheckText(remoteFile, "The remote file name");
    if (remoteFile.empty()) Fail(kErrInvalidArgument, std::string("No remote file is set for the ") + what + ".");
    const std::string path = ServerPath(remoteFile);
    const std::string base = BaseName(path);
    if (base.empty() || base == ".." || path == "/")
      Fail(kErrInvalidArgument, "The remote file name " + Quoted(U8(remoteFile)) + " does not name a file.");
    return path;
  }

  std::string LocalTarget(const char* what) const {
    CheckText(localFile, "The local file name");
    if (localFile.empty()) Fail(kErrInvalidArgument, std::string("No local file is set for the ") + what + ".");
    return zcom::Utf16ToUtf8Lossless(localFile);
  }

  void Download() {
    RequireConnected();
    const std::string remotePath = RemoteTarget("download");
    const std::string local = LocalTarget("download");
    struct stat info {};
    if (local.back() == '/' || (::stat(local.c_str(), &info) == 0 && S_ISDIR(info.st_mode)))
      Fail(kErrLocalFile, "The local file " + Quoted(local) + " is a folder.");
    const std::size_t slash = local.rfind('/');
    const std::string localFolder = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
    const std::string localBase = slash == std::string::npos ? local : local.substr(slash + 1);
    // A name the local file system cannot hold is refused before anything is fetched.
    const long nameMax = ::pathconf(localFolder.empty() ? "." : localFolder.c_str(), _PC_NAME_MAX);
    if (localBase.size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX))
      Fail(kErrLocalFile, "The local file name " + Quoted(localBase.substr(0, 60) + "...") +
                              " is too long for the local file system.");
    // The file is written unnamed beside LocalFile and named only when complete: a failed
    // transfer or a killed process leaves nothing behind.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    zcontrols::fs::AtomicFile out;
    if (const int error = out.Open(AT_FDCWD, local, mode))
      Fail(kErrLocalFile, "Cannot create a file in the folder of " + Quoted(local) + ": " + ErrnoText(error));

    // Always binary on the wire; text mode turns CR LF into LF here, on a text file only.
    Prepare(FileUrlPath(remotePath));
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Impl::OnWrite);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    down = DownloadState{};
    down.fd = out.Fd();
    const CURLcode rc = Perform(OpKind::Download);
    down.fd = -1;
    const std::string what = "Downloading " + Quoted(remotePath);
    if (rc == CURLE_REMOTE_FILE_NOT_FOUND && !Interrupted())
      Fail(kErrRemoteNotFound, what + " failed: the remote file was not found: " + Detail(rc));
    CheckRequest(rc, what);

    curl_off_t received = 0, size = -1;
    curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    if (!Report(received, size >= 0 ? std::max<curl_off_t>(size, received) : received, true)) {
      if (req.handlerError) std::rethrow_exception(std::exchange(req.handlerError, nullptr));
      if (closeRequested) {
        Drop();
        Fail(kErrTransferAborted, what + " was stopped because the connection was closed.");
      }
      Fail(kErrTransferAborted, what + " was aborted.");
    }
    if (!binary && down.sawCr && down.content.IsText()) {
      // A second file receives the text with LF line ends; the one as received is dropped.
      zcontrols::fs::AtomicFile text;
      if (const int error = text.Open(AT_FDCWD, local, mode))
        Fail(kErrLocalFile, "Cannot create a file in the folder of " + Quoted(local) + ": " + ErrnoText(error));
      ConvertLineEnds(out.Fd(), text.Fd(), local);
      out.Discard();
      if (const int error = text.Commit())
        Fail(kErrLocalFile, "Cannot put the downloaded file in place as " + Quoted(local) + ": " + ErrnoText(error));
      return;
    }
    if (const int error = out.Commit())
      Fail(kErrLocalFile, "Cannot put the downloaded file in place as " + Quoted(local) + ": " + ErrnoText(error));
  }

  // Copies `from` (from its start) to `to` with CR LF turned into LF.
  void ConvertLineEnds(int from, int to, const std::string& local) const {
    if (::lseek(from, 0, SEEK_SET) != 0)
      Fail(kErrLocalFile, "Cannot read back the downloaded file: " + ErrnoText(errno));
    listing::CrLfToLf convert;
    std::vector<char> buffer(256 * 1024);
    std::string outText;
    for (;;) {
      const ssize_t got = ::read(from, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(kErrLocalFile, "Cannot read back the downloaded file: " + ErrnoText(errno));
      outText.clear();
      if (got == 0)
        convert.Finish(outText);
      else
        convert.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)), outText);
      WriteAll(to, outText, local);
      if (got == 0) return;
    }
  }

  void WriteAll(int fd, std::string_view bytes, const std::string& local) const {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written < 0) Fail(kErrLocalFile, "Cannot write the local file " + Quoted(local) + ": " + ErrnoText(errno));
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // True when the whole file is text (no NUL, no UTF-16 or UTF-32 byte-order mark); the file
  // position is put back at the start.
  bool LocalFileIsText(int fd, const std::string& local) const {
    listing::TextContentCheck check;
    std::vector<char> buffer(256 * 1024);
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Fail(kErrLocalFile, "Cannot read the local file " + Quoted(local) + ": " + ErrnoText(errno));
      if (got == 0) break;
      check.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
      if (!check.IsText()) break;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0)
      Fail(kErrLocalFile, "Cannot read the local file " + Quoted(local) + ": " + ErrnoText(errno));
    return check.IsText();
  }

  void Upload() {
    RequireConnected();
    const std::string remotePath = RemoteTarget("upload");
    const std::string local = LocalTarget("upload");
    Fd in(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) Fail(kErrLocalFile, "Cannot open the local file " + Quoted(local) + ": " + ErrnoText(errno));
    struct stat info {};
    if (::fstat(in.Get(), &info) != 0 || !S_ISREG(info.st_mode))
      Fail(kErrLocalFile, "The local file " + Quoted(local) + " is not a plain file.");
    // ASCII mode (the server stores its own line ends) only for text; the file goes straight to
    // its name with one store, so the server keeps its mode, links and rights as they are.
    const bool ascii = !binary && LocalFileIsText(in.Get(), local);
    Prepare(FileUrlPath(remotePath));
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, ascii ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Impl::OnRead);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    if (!ascii) curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
    up = UploadState{};
    up.fd = in.Get();
    up.ascii = ascii;
    up.total = info.st_size;
    const CURLcode rc = Perform(OpKind::Upload);
    up.fd = -1;
    up.pending.clear();
    const std::string what = "Uploading to " + Quoted(remotePath);
    const bool started = req.dataStarted || up.read > 0;
    CheckRequest(rc, what, started ? " The remote file may be incomplete." : "");
    const int code = req.replyCodes.empty() ? 0 : req.replyCodes.back();
    if (code / 100 != 2) {
      const std::string reply = req.lastReply;
      if (code == 421) {
        Drop();
        Fail(kErrConnectionLost,
             "The connection to the server was lost (" + what + "): " + reply + " The remote file may be incomplete.");
      }
      Fail(kErrRemoteRefused, what + " failed: " + (reply.empty() ? std::string("no answer") : reply) +
                                  " The remote file may be incomplete.");
    }
  }

  void RemoveDirectory(const std::u16string& path) {
    CheckText(path, "The remote folder");
    RequireConnected();
    if (path.empty()) Fail(kErrInvalidArgument, "No remote folder is given to remove.");
    const std::string target = ServerPath(path);
    const std::string base = BaseName(target);
    if (target.empty() || target == "/" || base == "..")
      Fail(kErrInvalidArgument, "The remote folder " + Quoted(U8(path)) + " cannot be removed.");
    const std::string parent = ParentPath(target);
    RunCommand(parent, "RMD " + base, "Removing the remote folder " + Quoted(target));
    if (folder == target || (folder.size() > target.size() && folder.compare(0, target.size(), target) == 0 &&
                             folder[target.size()] == '/')) {
      folder = parent;
      remoteDirectory = ShownPath(folder);
    }
  }

  void SimpleCommand(const std::u16string& name, const char* verb, const char* noun, const char* action) {
    CheckText(name, noun);
    RequireConnected();
    if (name.empty()) Fail(kErrInvalidArgument, std::string(noun) + " is empty.");
    const std::string target = ServerPath(name);
    if (target.empty() || target == "/" || BaseName(target) == "..")
      Fail(kErrInvalidArgument, std::string(noun) + " " + Quoted(U8(name)) + " does not name an entry.");
    RunCommand(ParentPath(target), std::string(verb) + " " + BaseName(target),
               std::string(action) + " " + Quoted(target));
  }
};

EzFtp::EzFtp() : impl_(std::make_unique<Impl>(this)) {}

EzFtp::~EzFtp() {
  try {
    impl_->Close();
  } catch (...) {
  }
}

const std::u16string& EzFtp::RemoteHost() const { return impl_->host; }
void EzFtp::SetRemoteHost(const std::u16string& value) { impl_->host = value; }
const std::u16string& EzFtp::UserName() const { return impl_->user; }
void EzFtp::SetUserName(const std::u16string& value) { impl_->user = value; }
const std::u16string& EzFtp::UserPassword() const { return impl_->password; }
void EzFtp::SetUserPassword(const std::u16string& value) { impl_->password = value; }
const std::u16string& EzFtp::RemoteDirectory() const { return impl_->remoteDirectory; }
void EzFtp::SetRemoteDirectory(const std::u16string& value) { impl_->ChangeDirectory(value); }
const std::u16string& EzFtp::LocalFile() const { return impl_->localFile; }
void EzFtp::SetLocalFile(const std::u16string& value) { impl_->localFile = value; }
const std::u16string& EzFtp::RemoteFile() const { return impl_->remoteFile; }
void EzFtp::SetRemoteFile(const std::u16string& value) { impl_->remoteFile = value; }
bool EzFtp::BinaryTransfer() const { return impl_->binary; }
void EzFtp::SetBinaryTransfer(bool value) { impl_->binary = value; }
std::int32_t EzFtp::ModeFlag() const { return impl_->modeFlag; }
void EzFtp::SetModeFlag(std::int32_t value) { impl_->modeFlag = value; }
bool EzFtp::AbortTransfer() const { return impl_->abortRequested; }
void EzFtp::SetAbortTransfer(bool value) { impl_->abortRequested = value; }
std::int32_t EzFtp::ConnectTimeoutSeconds() const { return impl_->connectTimeout; }
void EzFtp::SetConnectTimeoutSeconds(std::int32_t value) { impl_->connectTimeout = std::max(1, value); }
std::int32_t EzFtp::ResponseTimeoutSeconds() const { return impl_->responseTimeout; }
void EzFtp::SetResponseTimeoutSeconds(std::int32_t value) { impl_->responseTimeout = std::max(1, value); }
std::int32_t EzFtp::TotalTimeoutSeconds() const { return impl_->totalTimeout; }
void EzFtp::SetTotalTimeoutSeconds(std::int32_t value) { impl_->totalTimeout = std::max(1, value); }
std::int32_t EzFtp::LowSpeedLimit() const { return impl_->lowSpeedLimit; }
void EzFtp::SetLowSpeedLimit(std::int32_t value) { impl_->lowSpeedLimit = std::max(1, value); }
std::int32_t EzFtp::LowSpeedTimeSeconds() const { return impl_->lowSpeedTime; }
void EzFtp::SetLowSpeedTimeSeconds(std::int32_t value) { impl_->lowSpeedTime = std::max(1, value); }
std::int32_t EzFtp::MaxListingEntries() const { return impl_->maxListingEntries; }
void EzFtp::SetMaxListingEntries(std::int32_t value) { impl_->maxListingEntries = std::max(1, value); }
std::int64_t EzFtp::MaxListingBytes() const { return impl_->maxListingBytes; }
void EzFtp::SetMaxListingBytes(std::int64_t value) { impl_->maxListingBytes = std::max<std::int64_t>(1, value); }
bool EzFtp::Connected() const { return impl_->connected; }

void EzFtp::OpenConnection() { impl_->Open(); }
void EzFtp::CloseConnection() { impl_->Close(); }
void EzFtp::ListRemoteDirectory(const std::u16string& mask) { impl_->List(mask); }
void EzFtp::DownloadFile() { impl_->Download(); }
void EzFtp::UploadFile() { impl_->Upload(); }
void EzFtp::DeleteRemoteFile(const std::u16string& name) {
  impl_->SimpleCommand(name, "DELE", "The remote file name", "Deleting the remote file");
}
void EzFtp::MakeRemoteDirectory(const std::u16string& name) {
  impl_->SimpleCommand(name, "MKD", "The remote folder name", "Creating the remote folder");
}
void EzFtp::RemoveRemoteDirectory(const std::u16string& path) { impl_->RemoveDirectory(path); }

}  // namespace zftp
