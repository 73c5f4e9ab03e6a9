#include "Ftp/FtpTransfers.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "Com/ComError.h"
#include "Files/AtomicFile.h"
#include "Files/Descriptor.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpFolderListing.h"
#include "Ftp/FtpListing.h"
#include "Ftp/FtpMessages.h"
#include "Ftp/FtpPaths.h"
#include "Ftp/FtpSession.h"
#include "Ftp/FtpText.h"

namespace zftp {
namespace {

using paths::FileUrlPath;
using paths::Quoted;

constexpr std::size_t kPieceSize = 256 * 1024;
constexpr std::size_t kTextHeadSize = 64 * 1024;  // the first piece of an upload, judged text or not
// What an upload's socket may still hold when its end is told to the transfer library: a short
// tail (64 KiB at most), which a server reading at the low-speed limit's pace takes within half the
// reply limit; the reply to the end is awaited within that limit while the server reads the rest.
std::int64_t SocketTail(const SessionLimits& limits) {
  return std::min<std::int64_t>(64 * 1024, std::int64_t{limits.lowSpeedLimit} * limits.responseTimeout / 2);
}

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

using zfiles::ErrorText;

// A buffer for file pieces, not zeroed.
std::unique_ptr<char[]> PieceBuffer(std::size_t size) { return std::unique_ptr<char[]>(new char[size]); }

ssize_t ReadSome(int fd, char* buffer, std::size_t capacity) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, capacity);
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

void WriteAll(const Session& session, int fd, std::string_view bytes, const std::string& local) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) Fail(kErrLocalFile, session.Say(Message::CannotWriteLocal, {Quoted(local), ErrorText(errno)}));
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// What a local entry that is no plain file is, for messages.
Message KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return Message::KindFolder;
  if (S_ISFIFO(mode)) return Message::KindPipe;
  if (S_ISSOCK(mode)) return Message::KindSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return Message::KindDevice;
  return Message::KindOther;
}

[[noreturn]] void FailNotPlain(const Session& session, const std::string& local, mode_t mode) {
  Fail(kErrLocalFile, session.Say(Message::LocalNotPlain, {Quoted(local), session.Say(KindOf(mode))}));
}

// ---- download ----

// Where the size a download must bring comes from.
enum class Measure { Listing, SizeReply, Bound };

struct Downloader {
  Session& session;
  bool binary;
  std::optional<std::int64_t> listedSize;
  std::int64_t bound;
  int fd = -1;
  std::int64_t received = 0;
  bool tooMany = false;            // more bytes came than the size: the transfer was stopped
  text::TextContentCheck content;  // looked at in text mode only
  bool sawCr = false;

  // The size the transfer must bring and where it comes from (the SIZE reply arrives before the
  // first byte).
  std::pair<Measure, std::int64_t> Expected() const {
    if (listedSize) return {Measure::Listing, *listedSize};
    if (session.Request().sizeReply) return {Measure::SizeReply, *session.Request().sizeReply};
    return {Measure::Bound, bound};
  }

  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Downloader*>(user);
    const size_t length = size * count;
    const auto [measure, expected] = self->Expected();
    if (self->received + static_cast<std::int64_t>(length) > expected) {
      self->received += static_cast<std::int64_t>(length);
      self->tooMany = true;
      return 0;
    }
    const char* p = data;
    size_t left = length;
    while (left > 0) {
      const ssize_t written = ::write(self->fd, p, left);
      if (written < 0) {
        if (errno == EINTR) continue;
        self->session.Request().localWriteErrno = errno;
        return 0;
      }
      p += written;
      left -= static_cast<size_t>(written);
    }
    self->received += static_cast<std::int64_t>(length);
    if (!self->binary) {
      self->content.Feed(std::string_view(data, length));
      if (!self->sawCr && std::memchr(data, '\r', length)) self->sawCr = true;
    }
    if (!self->session.Report(self->received, measure == Measure::Bound ? 0 : expected, false)) return 0;
    return length;
  }
};

// Copies `from` (from its start) to `to` with CR LF turned into LF.
void ConvertLineEnds(const Session& session, int from, int to, const std::string& local) {
  const auto failed = [&] { Fail(kErrLocalFile, session.Say(Message::CannotReadBack, {ErrorText(errno)})); };
  if (::lseek(from, 0, SEEK_SET) != 0) failed();
  text::CrLfToLf convert;
  const std::unique_ptr<char[]> buffer = PieceBuffer(kPieceSize);
  std::string outText;
  for (;;) {
    const ssize_t got = ReadSome(from, buffer.get(), kPieceSize);
    if (got < 0) failed();
    outText.clear();
    if (got == 0)
      convert.Finish(outText);
    else
      convert.Feed(std::string_view(buffer.get(), static_cast<std::size_t>(got)), outText);
    WriteAll(session, to, outText, local);
    if (got == 0) return;
  }
}

// ---- upload ----

struct Uploader {
  Session& session;
  int fd;
  bool ascii = false;
  std::int64_t total = 0;  // the file's size when it was opened
  std::int64_t read = 0;
  std::int64_t handedOver = 0;          // bytes handed to the transfer library, as it sends them (CR LF)
  std::int64_t textBytes = 0;           // ASCII mode: the bytes handed over, each line end one byte
  std::unique_ptr<char[]> raw;          // the piece read last
  std::size_t rawSize = 0, rawPos = 0;  // bytes of `raw` not yet handed over (binary mode)
  std::string pending;                  // converted bytes not yet handed over (ASCII mode)
  std::size_t pendingPos = 0;
  text::CrLfToLf toLf;             // the library turns every LF into CR LF in ASCII mode
  text::TextContentCheck content;  // ASCII mode: the rest of the file is looked at as it goes
  bool notText = false;            // a later piece was not text: send again in binary
  bool atEnd = false;
  bool endReported = false;

  // Reads the next piece into `raw`; false when the transfer must stop.
  bool ReadPiece() {
    const ssize_t got = ReadSome(fd, raw.get(), kPieceSize);
    if (got < 0) {
      session.Request().localReadErrno = errno;
      return false;
    }
    return TakePiece(static_cast<std::size_t>(got));
  }

  // Bytes of the local file the server has taken: those handed over, less what the transfer
  // library and the socket still hold (sent but not acknowledged, or not sent yet). A socket
  // buffer holds megabytes: what leaves it is what the server takes.
  std::int64_t Taken() const {
    curl_off_t written = 0;
    if (curl_easy_getinfo(session.Handle(), CURLINFO_SIZE_UPLOAD_T, &written) != CURLE_OK) written = handedOver;
    const std::int64_t held = std::max<std::int64_t>(0, handedOver - written) + Unacknowledged();
    const std::size_t unread = (rawSize - rawPos) + (pending.size() - pendingPos);
    return std::max<std::int64_t>(0, read - static_cast<std::int64_t>(unread) - held);
  }

  // Bytes in the data connection's send queue that the server has not acknowledged; 0 once the
  // library has closed that connection.
  std::int64_t Unacknowledged() const {
    const int socket = session.DataSocket();
    int queued = 0;
    return socket >= 0 && ::ioctl(socket, SIOCOUTQ, &queued) == 0 ? queued : 0;
  }

  // Whether the data connection may still take bytes: the server has not reset or closed it (what
  // its queue holds then never leaves).
  bool DataConnectionAlive() const {
    const int socket = session.DataSocket();
    tcp_info info{};
    socklen_t size = sizeof info;
    return socket >= 0 && ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
           info.tcpi_state != TCP_CLOSE;
  }

  // `got` bytes have arrived in `raw`; checks them against the file's size.
  bool TakePiece(std::size_t got) {
    rawSize = got;
    rawPos = 0;
    read += static_cast<std::int64_t>(got);
    if (read > total) {
      session.Request().localFault = session.Say(Message::LocalGrew, {std::to_string(total)});
      return false;
    }
    if (got == 0) {
      atEnd = true;
      if (read < total) {
        session.Request().localFault = session.Say(Message::LocalShrank, {std::to_string(read), std::to_string(total)});
        return false;
      }
      return true;
    }
    return session.Report(Taken(), total, false);
  }

  static size_t OnRead(char* buffer, size_t size, size_t count, void* user) {
    auto* self = static_cast<Uploader*>(user);
    const size_t capacity = size * count;
    RequestState& req = self->session.Request();
    if (req.stoppedByUs || req.handlerError || req.stopNow) return CURL_READFUNC_ABORT;
    if (!req.dataPhase) {
      // The library asks for the first bytes once the server has answered the store with a reply
      // that refuses nothing: unless it opened the transfer, that reply is of the wrong kind
      // ("331"), and the server will take none of them.
      if (!self->session.StoreOpened()) {
        req.wrongKindReply = true;
        self->session.StopRequest();
        return CURL_READFUNC_ABORT;
      }
      req.dataPhase = true;
    }
    size_t produced = 0;
    if (!self->ascii) {
      if (self->rawPos >= self->rawSize && !self->atEnd && !self->ReadPiece()) return CURL_READFUNC_ABORT;
      produced = std::min(capacity, self->rawSize - self->rawPos);
      std::memcpy(buffer, self->raw.get() + self->rawPos, produced);
      self->rawPos += produced;
    } else {
      if (self->pendingPos >= self->pending.size() && !self->atEnd) {
        self->pending.clear();
        self->pendingPos = 0;
        if (self->rawPos >= self->rawSize && !self->ReadPiece()) return CURL_READFUNC_ABORT;
        const std::string_view piece(self->raw.get(), self->rawSize);
        self->rawPos = self->rawSize;
        self->content.Feed(piece);
        if (!self->content.IsText()) {
          // The file goes again in binary, over what this store wrote. This store is ended as any
          // other (its end told, its final reply read) rather than cut: the server has then done
          // with it, and nothing of it can change the file once the second store has begun.
          self->notText = true;
          self->atEnd = true;
        } else if (self->atEnd) {
          self->toLf.Finish(self->pending);
        } else {
          self->toLf.Feed(piece, self->pending);
        }
      }
      produced = std::min(capacity, self->pending.size() - self->pendingPos);
      std::memcpy(buffer, self->pending.data() + self->pendingPos, produced);
      self->pendingPos += produced;
      self->textBytes += static_cast<std::int64_t>(produced);
      self->handedOver += std::count(buffer, buffer + produced, '\n');  // each goes out as CR LF
    }
    self->handedOver += static_cast<std::int64_t>(produced);
    if (produced == 0 && !self->endReported) {
      // The whole local file has been handed over. While the socket still holds more than a
      // short tail (SocketTail), the end is told to the transfer library only once the server has
      // taken the rest: the library then waits for the server's reply with its response time, and
      // its transfer loop keeps the progress events coming (and counting) meanwhile. A short tail
      // goes at once: it leaves in the time the server's reply takes to come back. The wait ends
      // too when the server resets the data connection (its reply is then awaited), when its
      // reply comes meanwhile, and at the low-speed limit (see Session).
      const std::int64_t tail = SocketTail(self->session.limits);
      const auto drained = [self, tail] { return self->Unacknowledged() <= tail || !self->DataConnectionAlive(); };
      if (!drained()) {
        self->session.PauseUntil(drained);
        return CURL_READFUNC_PAUSE;
      }
      self->endReported = true;
      self->session.Request().dataHandedOver = true;
      if (!self->session.Report(self->Taken(), self->total, true)) return CURL_READFUNC_ABORT;
    }
    return produced;
  }
};

// Sends the file once; the first piece is in `up.raw` already. Returns the library's code. A NOOP
// and a SIZE follow the store on the same connection (see CheckStoreVerdict).
CURLcode SendOnce(Session& session, Uploader& up, const std::string& remotePath) {
  session.Prepare(FileUrlPath(remotePath));
  CURL* curl = session.Handle();
  CurlList after;
  after.Add("*NOOP");
  // Some servers give no SIZE in ASCII mode: it is asked in binary mode, and ASCII mode set again
  // (as the transfer library takes it to be).
  if (up.ascii) after.Add("*TYPE I");
  after.Add("*SIZE " + paths::BaseName(remotePath));
  if (up.ascii) after.Add("*TYPE A");
  curl_easy_setopt(curl, CURLOPT_POSTQUOTE, after.list);
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, up.ascii ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, &Uploader::OnRead);
  curl_easy_setopt(curl, CURLOPT_READDATA, &up);
  return session.Perform(OpKind::Upload, 0, up.total, [&up] { return up.Taken(); });
}

// Whether the server confirmed the store of a request that then failed: a "226" or "250" came
// after the reply that opened the transfer and nothing after it refused the file, nor did anything
// else stop the request.
bool StoreConfirmed(const Session& session) {
  const RequestState& req = session.Request();
  if (session.Interrupted() || req.stoppedByUs || req.tooSlow || !req.localFault.empty() || req.closingReply ||
      req.stopNow)
    return false;
  const auto opened =
      std::find_if(req.replyCodes.rbegin(), req.replyCodes.rend(), [](int code) { return code == 125 || code == 150; });
  if (opened == req.replyCodes.rbegin() || opened == req.replyCodes.rend()) return false;
  const auto after = opened.base();  // the replies that came after the opening one
  // Only "226" or "250" confirms a store: another success ("200", "213") comes out of turn.
  return *after >= 200 && *after < 300 &&
         std::all_of(after, req.replyCodes.end(), [](int code) { return code >= 200 && code < 300; }) &&
         std::any_of(after, req.replyCodes.end(), [](int code) { return code == 226 || code == 250; });
}

// The server's last word on a store, and the size it then gave the file. A server answers NOOP
// with "200" (or, without NOOP, with "500" or "502"), TYPE with a success, and SIZE with "213 N" or
// a refusal. A refusal in the NOOP's place is the store's own, come after a success the server had
// sent too early (before all the bytes were in): that late reply is the verdict. Another reply in
// its place (a preliminary one, a success, one of the wrong kind) leaves the store as it stands.
// Either way, or when another place holds no answer to its command, the replies are out of step,
// and the connection is left; the size is then asked again.
std::optional<std::int64_t> CheckStoreVerdict(Session& session, bool ascii, const std::string& what,
                                              const std::string& note) {
  const RequestState& req = session.Request();
  const auto& after = req.afterTransfer;
  const std::size_t expected = ascii ? 4 : 2;
  const auto code = [&](std::size_t at) { return at < after.size() ? after[at].first : 0; };
  const auto success = [&](std::size_t at) { return code(at) >= 200 && code(at) < 300; };
  const int noop = code(0);
  const int size = code(ascii ? 2 : 1);
  if ((noop == 200 || noop == 500 || noop == 502) && after.size() == expected && (size == 213 || size >= 400) &&
      (!ascii || (success(1) && success(3))))
    return size == 213 ? req.sizeReply : std::nullopt;
  if (noop >= 400) {
    if (noop != 421) session.Renew();
    session.FailWithReply(noop, after.front().second, what, note);
  }
  session.Renew();
  return std::nullopt;
}

// What the server says it holds of the file at `remotePath` after a store: its SIZE reply (asked
// in binary mode, which some servers require), else the size its folder listing gives the file;
// nothing when neither tells. Only a close or the caller's handler stops this.
std::optional<std::int64_t> StoredSize(Session& session, const std::string& remotePath, const std::string& what) {
  session.Prepare(FileUrlPath(remotePath));
  curl_easy_setopt(session.Handle(), CURLOPT_NOBODY, 1L);
  curl_easy_setopt(session.Handle(), CURLOPT_TRANSFERTEXT, 0L);
  const CURLcode rc = session.Perform(OpKind::Command);
  if (session.Interrupted()) session.CheckRequest(rc, what);
  if (rc == CURLE_OK && session.Request().sizeReply) return session.Request().sizeReply;
  // A refusal of SIZE ("550" included, which the transfer library takes for a missing file) says
  // nothing of the file: its listing does. So does a question left unanswered (the server took
  // too long, or closed the connection): the connection is left, and the listing is read on a
  // new one.
  const bool sizeRefused = session.LastCode() >= 400 && session.LastCode() != 421 && session.Request().connectionAlive;
  if (rc != CURLE_OK && !sizeRefused) session.Renew();
  try {
    const std::string folder = paths::ParentPath(remotePath);
    const std::string base = paths::BaseName(remotePath);
    for (const listing::Entry& entry : listing::ParseListing(FetchListing(session, folder, ListingLimits{})).entries)
      if (entry.name == base && entry.type == listing::EntryType::File) return entry.length;
  } catch (const zcom::ComError&) {
    if (session.Interrupted()) throw;
  }
  return std::nullopt;
}

// Fails unless the server holds at least what an honest server keeps of the file sent: `held` as
// the store's SIZE gave it, else asked again.
void CheckStoredSize(Session& session, const Uploader& up, std::optional<std::int64_t> held,
                     const std::string& remotePath, const std::string& what) {
  if (!held) held = StoredSize(session, remotePath, what);
  // In ASCII mode a server may store each line end as one byte.
  const std::int64_t least = up.ascii ? up.textBytes : up.total;
  if (!held || *held >= least) return;
  const std::string why =
      up.ascii ? session.Say(Message::ServerHoldsFewerText,
                             {std::to_string(*held), std::to_string(up.total), std::to_string(least)})
               : session.Say(Message::ServerHoldsFewer, {std::to_string(*held), std::to_string(up.total)});
  Fail(kErrTransferFailed, session.Say(Message::Failed, {what, why}));
}

}  // namespace

void Download(Session& session, const DownloadOrder& order) {
  const std::string& local = order.local;
  struct stat info {};
  const bool exists = ::stat(local.c_str(), &info) == 0;
  if (local.back() == '/') FailNotPlain(session, local, S_IFDIR);
  // A folder, pipe, socket or device in the file's place is named as what it is, and stays.
  if (exists && !S_ISREG(info.st_mode)) FailNotPlain(session, local, info.st_mode);
  const std::size_t slash = local.rfind('/');
  const std::string localFolder = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
  const std::string localBase = slash == std::string::npos ? local : local.substr(slash + 1);
  // A name the local file system cannot hold is refused before anything is fetched.
  const long nameMax = ::pathconf(localFolder.empty() ? "." : localFolder.c_str(), _PC_NAME_MAX);
  if (localBase.size() > static_cast<std::size_t>(nameMax > 0 ? nameMax : NAME_MAX))
    Fail(kErrLocalFile, session.Say(Message::LocalNameTooLong, {Quoted(localBase.substr(0, 60) + "...")}));
  // The file is written unnamed beside LocalFile and named only when complete: a failed
  // transfer or a killed process leaves nothing behind. A file it replaces keeps its permission
  // bits, as a copy over it would (not the set-ID ones, which a copy's write clears).
  const mode_t mode = exists ? (info.st_mode & 0777) : zfiles::NewFileMode();
  zfiles::AtomicFile out;
  if (const int error = out.Open(AT_FDCWD, local, mode))
    Fail(kErrLocalFile, session.Say(Message::CannotCreateLocal, {Quoted(local), ErrorText(error)}));

  // Always binary on the wire; text mode turns CR LF into LF here, on a text file only. The
  // transfer library asks for no size and trusts none it is given (a SIZE reply, the count in the
  // reply that opens the transfer): it reads until the server ends the transfer, and the bytes are
  // counted here against the listing's size. Only a file the listing did not show is asked its
  // SIZE, with the download itself; a refusal of that question is no failure.
  Downloader down{session, order.binary, order.listedSize, order.unsizedLimit};
  down.fd = out.Fd();
  session.Prepare(FileUrlPath(order.remotePath));
  CURL* curl = session.Handle();
  curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
  curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Downloader::OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &down);
  CurlList askSize;
  if (!order.listedSize) {
    askSize.Add("*SIZE " + paths::BaseName(order.remotePath));
    curl_easy_setopt(curl, CURLOPT_PREQUOTE, askSize.list);
  }
  const CURLcode rc =
      session.Perform(OpKind::Download, 0, order.listedSize.value_or(0), [&down] { return down.received; });
  const std::string what = session.Say(Message::WhatDownload, {Quoted(order.remotePath)});
  const auto failed = [&](std::int32_t number, const std::string& why) {
    Fail(number, session.Say(Message::Failed, {what, why}));
  };
  if (rc == CURLE_REMOTE_FILE_NOT_FOUND && !session.Interrupted())
    failed(kErrRemoteNotFound, session.Say(Message::RemoteFileNotFound, {session.Detail(rc)}));
  const auto [measure, expected] = down.Expected();
  if (down.tooMany && !session.Interrupted()) {
    // Stopped by the count: the connection the stop closed is opened again by the next request.
    const std::string seen = std::to_string(down.received);
    failed(kErrTransferFailed,
           measure == Measure::Listing     ? session.Say(Message::MoreThanListed, {std::to_string(expected), seen})
           : measure == Measure::SizeReply ? session.Say(Message::MoreThanSize, {std::to_string(expected), seen})
                                           : session.Say(Message::BeyondBound, {std::to_string(expected)}));
  }
  session.CheckRequest(rc, what);
  // The server ended the transfer, and said it was complete: as many bytes as the size, no fewer.
  if (measure != Measure::Bound && down.received < expected)
    failed(kErrTransferFailed,
           session.Say(measure == Measure::Listing ? Message::FewerThanListed : Message::FewerThanSize,
                       {std::to_string(down.received), std::to_string(expected)}));
  session.ReportComplete(down.received, what);
  if (!order.binary && down.sawCr && down.content.IsText()) {
    // A second file receives the text with LF line ends; the one as received is dropped.
    zfiles::AtomicFile text;
    if (const int error = text.Open(AT_FDCWD, local, mode))
      Fail(kErrLocalFile, session.Say(Message::CannotCreateLocal, {Quoted(local), ErrorText(error)}));
    ConvertLineEnds(session, out.Fd(), text.Fd(), local);
    out.Discard();
    if (const int error = text.Commit())
      Fail(kErrLocalFile, session.Say(Message::CannotPutInPlace, {Quoted(local), ErrorText(error)}));
    return;
  }
  if (const int error = out.Commit())
    Fail(kErrLocalFile, session.Say(Message::CannotPutInPlace, {Quoted(local), ErrorText(error)}));
}

void Upload(Session& session, const UploadOrder& order) {
  const std::string& local = order.local;
  // Opened without waiting (a named pipe would block), then refused unless a plain file.
  const zfiles::UniqueFd in(::open(local.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!in) {
    const int error = errno;
    // A socket cannot be opened at all: it is named as what it is all the same.
    if (::stat(local.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) FailNotPlain(session, local, info.st_mode);
    Fail(kErrLocalFile, session.Say(Message::CannotOpenLocal, {Quoted(local), ErrorText(error)}));
  }
  if (::fstat(in.Get(), &info) != 0)
    Fail(kErrLocalFile, session.Say(Message::CannotReadLocal, {Quoted(local), ErrorText(errno)}));
  if (!S_ISREG(info.st_mode)) FailNotPlain(session, local, info.st_mode);
  ::fcntl(in.Get(), F_SETFL, ::fcntl(in.Get(), F_GETFL) & ~O_NONBLOCK);

  std::optional<Uploader> up;
  up.emplace(Uploader{session, in.Get()});
  up->total = info.st_size;
  up->raw = PieceBuffer(kPieceSize);
  const std::string what = session.Say(Message::WhatUpload, {Quoted(order.remotePath)});
  const auto cannotRead = [&] {
    Fail(kErrLocalFile, session.Say(Message::CannotReadLocal, {Quoted(local), ErrorText(errno)}));
  };
  // ASCII mode (the server stores its own line ends) only for text, judged from the first piece;
  // the file goes straight to its name with one store, so the server keeps its mode, links and
  // rights as they are.
  if (!order.binary) {
    const ssize_t got = ReadSome(in.Get(), up->raw.get(), kTextHeadSize);
    if (got < 0) cannotRead();
    up->content.Feed(std::string_view(up->raw.get(), static_cast<std::size_t>(got)));
    up->ascii = up->content.IsText();
    // The piece is handed over by the first reads of the transfer.
    up->read = got;
    up->rawSize = static_cast<std::size_t>(got);
    up->atEnd = got == 0;
    if (up->ascii) {
      up->rawPos = up->rawSize;
      up->toLf.Feed(std::string_view(up->raw.get(), up->rawSize), up->pending);
      if (up->atEnd) up->toLf.Finish(up->pending);
    }
  }
  // Whether the server may have begun to store, or may still begin: it opened the transfer, bytes
  // went out, or it answered the store with a reply that opens none (its own answer, and the
  // store, may follow that reply).
  bool started = false;
  const auto send = [&] {
    const CURLcode rc = SendOnce(session, *up, order.remotePath);
    curl_off_t sent = 0;
    curl_easy_getinfo(session.Handle(), CURLINFO_SIZE_UPLOAD_T, &sent);
    const RequestState& req = session.Request();
    started = started || req.dataStarted || req.wrongKindReply || sent > 0;
    return rc;
  };
  CURLcode rc = send();
  const std::string incomplete = session.Say(Message::MayBeIncomplete);
  // A later piece was not text: the file goes again, byte for byte, over what was stored, once the
  // server has ended the first store with its own final reply (else that store fails as it stands).
  if (up->notText && !session.Interrupted() && (rc == CURLE_OK || StoreConfirmed(session))) {
    if (rc == CURLE_OK)
      CheckStoreVerdict(session, true, what, incomplete);
    else
      session.Renew();
    if (::lseek(in.Get(), 0, SEEK_SET) != 0) cannotRead();
    std::unique_ptr<char[]> raw = std::move(up->raw);
    up.emplace(Uploader{session, in.Get()});
    up->total = info.st_size;
    up->raw = std::move(raw);
    rc = send();
  }
  const std::string note = started ? incomplete : "";
  std::optional<std::int64_t> held;
  if (rc != CURLE_OK && StoreConfirmed(session)) {
    // Only the NOOP or SIZE after a confirmed store went unanswered (the server closed the
    // connection, or took too long): the file was taken, and the next request opens a new connection.
    session.Renew();
  } else {
    session.CheckRequest(rc, what, note);
    held = CheckStoreVerdict(session, up->ascii, what, incomplete);
  }
  // Every byte the file had when it was opened, and no more, was sent; a file that changed size
  // meanwhile (seen by the size now) is no complete upload either.
  struct stat after {};
  if (up->read != up->total || ::fstat(in.Get(), &after) != 0 || after.st_size != up->total)
    Fail(kErrLocalFile,
         session.Say(Message::Failed,
                     {what, session.Say(Message::LocalChanged, {std::to_string(up->read), std::to_string(up->total),
                                                                std::to_string(after.st_size)})}) +
             note);
  CheckStoredSize(session, *up, held, order.remotePath, what);
  session.ReportComplete(up->total, what);
}

}  // namespace zftp
