// The FTP client's transfers of one file over a Session.
//
// Download writes to an unnamed file in the local file's folder and names it only when the whole
// file has arrived; in text mode a text file then has its CR LF turned into LF. A transfer counts
// as whole when the server confirms it and, when the server gives the size (SIZE) or the last
// listing announced one, when that many bytes arrived.
//
// Upload stores the local file with one STOR. In text mode it goes in ASCII mode when its content
// is text, judged from its first piece; should a later piece show other content, the upload is
// sent again in binary. The bytes read must match the file's size when it was opened and when
// the last byte was read, else the upload fails (the file changed meanwhile).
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
};
void Download(Session& session, const DownloadOrder& order);

struct UploadOrder {
  std::string remotePath;
  std::string local;
  bool binary = false;
};
void Upload(Session& session, const UploadOrder& order);

}  // namespace zftp
