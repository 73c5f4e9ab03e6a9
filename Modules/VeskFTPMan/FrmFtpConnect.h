// The connect dialog: the user confirms or types the server name, user ID and password before a
// connection is opened. A hide-on-close dialog: the caller fills the fields, shows it modally,
// reads CanConnect and the fields, sets CanUnload and unloads it.
#pragma once
#include "Controls/Intrinsic.h"
#include "Controls/Toolbar.h"
#include "Forms/HideOnClose.h"

namespace zelmar::ftp {

class FrmFtpConnect : public zforms::HideOnCloseForm {
 public:
  FrmFtpConnect();

  // True once the user pressed Connect during this load of the form.
  bool CanConnect = false;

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

 protected:
  void Form_Load() override;
  void Form_Activate() override;
};

// The dialog's default instance.
zforms::DefaultInstance<FrmFtpConnect>& frmFtpConnect();

// Shows the connect dialog filled with the three texts (the host locked when asked); true when
// the user pressed Connect, the texts then replaced by what he confirmed (the host only when not
// locked). The dialog is unloaded whatever he chose.
bool AskConnection(std::u16string& host, std::u16string& user, std::u16string& password, bool lockHost);

// Gives a form of the library the library's font (CommonServices.ApplyFont) and language.
void ApplyLibraryFont(zforms::Form& form);

}  // namespace zelmar::ftp
