// The FTP library's text catalogue: every caption, message and log prefix of its dialogs, in
// French and English. One catalogue serves the whole library (see ModFtpManager).
#pragma once
#include <cstdint>
#include <string>

namespace zelmar::ftp {

// The entries, in the catalogue's interface order.
enum class FtpText : int {
  MG_FTP_FILE_NOT_FOUND,
  MG_FTP_FOLDER_NOT_FOUND,
  DG_FTP_TITLE,
  DG_FTP_FILTER,
  ID_FTP_CAPTION_OPEN,
  ID_FTP_CAPTION_SAVE,
  ID_FTP_CONNECT_CAPTION,
  ID_FTP_CONNECT_TAB,
  ID_FTP_LBL_HOST,
  ID_FTP_LBL_USERID,
  ID_FTP_LBL_PASSWORD,
  ID_FTP_BTN_CONNECT,
  ID_FTP_BTN_CANCEL,
  ID_FTP_MNU_FILE,
  ID_FTP_MNU_CONNECT,
  ID_FTP_MNU_DISCONNECT,
  ID_FTP_MNU_DOWNLOAD,
  ID_FTP_MNU_UPLOAD,
  ID_FTP_MNU_EXIT,
  ID_FTP_TBR_CONNECT,
  ID_FTP_TBR_DISCONNECT,
  ID_FTP_TBR_DOWNLOAD,
  ID_FTP_TBR_UPLOAD,
  ID_FTP_TBR_EXIT,
  ID_FTP_LV_FILENAME,
  ID_FTP_LV_LENGTH,
  MG_FTP_LOG_CONNECT,
  MG_FTP_LOG_UPLOAD,
  MG_FTP_UPLOAD_DONE,
  MG_FTP_LOG_DOWNLOAD,
  MG_FTP_DOWNLOAD_DONE,
  MG_FTP_LOG_CHDIR,
  MG_FTP_CONNECTION_LOST,
  MG_FTP_LOG_DELETE_FILE,
  MG_FTP_LOG_MAKE_DIR,
  MG_FTP_LOG_REMOVE_DIR,
  MG_FTP_INVALID_FILENAME,
  MG_FTP_ASK_REMOTE_FILENAME,
  MG_FTP_ASK_DIR_NAME,
  ID_FTP_MNU_REMOTE,
  ID_FTP_MNU_NEW_DIR,
  ID_FTP_MNU_DELETE_DIR,
  ID_FTP_MNU_DELETE_FILES,
  ID_FTP_LOCAL_SYSTEM,
  ID_FTP_REMOTE_SYSTEM,
  ID_FTP_BINARY,
  Count_
};

inline constexpr int kFtpTextCount = static_cast<int>(FtpText::Count_);

class FtpStrings {
 public:
  // 1 selects French; every other value English.
  void SetLanguage(std::int32_t language) { language_ = language; }
  std::int32_t Language() const { return language_; }
  const std::u16string& Text(FtpText id) const;
  // The entry's name as it appears in the interface ("MG_FTP_LOG_CONNECT").
  static const char* Name(FtpText id);

 private:
  std::int32_t language_ = 2;
};

}  // namespace zelmar::ftp
