// The connection procedures on the library's forms: the single-file session (connect dialog, then
// the FTP window) and the site manager's session. FormsSessionDriver (ModFtpManager.h) runs them
// for the classes. In both, the connect dialog stays on screen while the connection is made, and
// its Cancel stops the attempt, which then fails as any connection does (ConnectAttempt).
#pragma once
#include <string>

#include "ModFtpManager.h"

namespace zelmar::ftp {

// The single-file session: the connect dialog, then the FTP window connected, listed and shown
// modally (unless it is already visible). Returns when the dialog was cancelled or the window has
// hidden itself. `command` is the window's mode: Open (download) or Save (upload).
void RunSingleFileSession(std::u16string host, std::u16string user, std::u16string password,
                          const std::u16string& downloadFolder, const std::u16string& localFile,
                          SessionCommand command);
// The site manager's session: the connect dialog (host locked), then the site manager window
// connected, listed and shown modally unless it is already visible. Returns when the dialog was
// cancelled or the window has unloaded itself (at once when the window was already shown).
void OpenSiteManagerSession(const std::u16string& baseFolder, const std::u16string& host, std::u16string login,
                            std::u16string password);
// Disconnects the site manager; its window stays loaded, emptied, in the disconnected state.
void CloseSiteManagerSession();

}  // namespace zelmar::ftp
