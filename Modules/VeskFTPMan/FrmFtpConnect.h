// The connect dialog: the user confirms or types the server name, user ID and password before a
// connection is opened. A hide-on-close dialog: the caller fills the fields, shows it modally,
// reads CanConnect and the fields, sets CanUnload and unloads it.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Forms/HideOnClose.h"

namespace zftp {
class EzFtp;
}

namespace zelmar::ftp {

class FrmFtpConnect : public zforms::HideOnCloseForm {
 public:
  FrmFtpConnect();

  // True once the user pressed Connect during this load of the form.
  bool CanConnect = false;
  // True once the user pressed Cancel during this load of the form: also after Connect, before the
  // dialog is shown again to connect (its window stays on the screen meanwhile), which stops the
  // attempt before it starts.
  bool Cancelled() const { return cancelled_; }

  zforms::Ctl<zcontrols::TabStrip> TabStrip1{this, u"TabStrip1"};
  zforms::Ctl<zcontrols::Frame> Frame1{this, u"Frame1"};
  zforms::Ctl<zcontrols::Label> Label3{this, u"Label3"};
  zforms::Ctl<zcontrols::TextBox> CHost{this, u"CHost"};
  zforms::Ctl<zcontrols::Label> Label1{this, u"Label1"};
  zforms::Ctl<zcontrols::TextBox> CUserID{this, u"CUserID"};
  zforms::Ctl<zcontrols::Label> Label2{this, u"Label2"};
  zforms::Ctl<zcontrols::TextBox> CPassword{this, u"CPassword"};
  zforms::Ctl<zcontrols::CommandButton> cmdConnect{this, u"cmdConnect"};
  zforms::Ctl<zcontrols::CommandButton> cmdCancel{this, u"cmdCancel"};

  // Connect is enabled exactly when host, user ID and password are all non-empty.
  void SetCmdOk();
  // Shows the dialog modally again while `work` (the connection it asked for) runs, from its
  // activation, its fields locked and Connect disabled; it hides when the work ends. Cancel, Escape
  // or the close box hide it sooner, as ever: work that lets events run sees it hidden and stops.
  // What the work throws reaches the caller.
  void ShowConnecting(const std::function<void()>& work);

 protected:
  void Form_Load() override;
  void Form_Activate() override;

 private:
  std::function<void()> connectWork_;
  std::exception_ptr connectError_;
  bool connecting_ = false;
  bool cancelled_ = false;
};

// The dialog's default instance.
zforms::DefaultInstance<FrmFtpConnect>& frmFtpConnect();

// A connection made with the connect dialog on screen, so that a server slow to answer leaves the
// user a window to cancel in. AskConnection gives one when the user confirmed the dialog, which it
// keeps loaded; Open connects the FTP control with the dialog shown again (ShowConnecting), its
// events let run by the control's progress, raised while it waits for the server, and stops the
// attempt (kErrTransferAborted) as soon as the user cancels. The dialog unloads when Open returns
// or throws, or when the attempt ends unopened.
class ConnectAttempt {
 public:
  ConnectAttempt();
  ~ConnectAttempt();
  ConnectAttempt(const ConnectAttempt&) = delete;
  ConnectAttempt& operator=(const ConnectAttempt&) = delete;

  // Connects, then runs `then` (the first listing) with the dialog still on screen: a cancel while
  // it waits ends the attempt as a cancel while connecting does (kErrTransferAborted), the
  // connection closed. `first` runs before the connection is opened, once the dialog is shown
  // again: what lets events run belongs there (between the Connect and the dialog's showing again
  // none may run, so that the dialog never leaves the screen and the keys typed meanwhile reach it).
  void Open(zftp::EzFtp& ftp, const std::function<void()>& then = {}, const std::function<void()>& first = {});

 private:
  void End() noexcept;
  std::weak_ptr<zforms::Form> dialog_;
};

// Shows the connect dialog filled with the three texts (the host locked when asked). When the user
// pressed Connect: the texts replaced by what he confirmed (the host only when not locked), and the
// attempt that keeps the dialog on screen while the connection is made. Otherwise nullptr, the
// dialog unloaded.
std::unique_ptr<ConnectAttempt> AskConnection(std::u16string& host, std::u16string& user, std::u16string& password,
                                              bool lockHost);

// Gives a form of the library the library's font (CommonServices.ApplyFont) and language.
void ApplyLibraryFont(zforms::Form& form);

}  // namespace zelmar::ftp
