// The FTP client's transfers of one file over a Session.
//
// Download writes to an unnamed file in the local file's folder and names it only when the whole
// file has arrived; in text mode a text file then has its CR LF turned into LF. A transfer counts
// as whole when the server confirms it and exactly the file's size arrived: the size the last
// listing showed, else the server's SIZE reply (asked for with the download), else the transfer
// may bring up to the order's bound. The transfer library is told to ask for no size and to trust
// none it is given: it reads until the server ends the transfer, and the client counts.
//
// Upload stores the local file with one STOR. In text mode it goes in ASCII mode when its content
// is text, judged from its first piece; should a later piece show other content, the upload is
// sent again in binary. The bytes read must match the file's size when it was opened and when
// the last byte was read, else the upload fails (the file changed meanwhile). Its progress counts
// what the server has acknowledged; the end of the file is told to the transfer library only once
// the server has taken what the socket still held (but a short tail), so that the wait for the
// server's last reply starts then, and the low-speed limit holds on what the server takes; that
// wait ends too when the server resets the data connection, or when its reply comes meanwhile. A
// store the server answers with a reply that opens no transfer ends before any byte goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zftp {

class Session;

struct DownloadOrder {
  std::string remotePath;  // the server's bytes
  std::string local;       // local path (native bytes)
  bool binary = false;
  std::optional<std::int64_t> listedSize;  // from the last listing, when it showed the file
  std::int64_t unsizedLimit = 0;           // the bound when no size is known
};
void Download(Session& session, const DownloadOrder& order);

struct UploadOrder {
  std::string remotePath;
  std::string local;
  bool binary = false;
};
void Upload(Session& session, const UploadOrder& order);

}  // namespace zftp
