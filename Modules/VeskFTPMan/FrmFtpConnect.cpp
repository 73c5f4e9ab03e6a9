#include "FrmFtpConnect.h"

#include "Com/BStr.h"
#include "Controls/Screen.h"
#include "FtpRules.h"
#include "ModFtpManager.h"

namespace zelmar::ftp {

FrmFtpConnect::FrmFtpConnect() : HideOnCloseForm(u"frmFtpConnect") {
  TabStrip1.Design().AddTab(u"", u"");
  for (zcontrols::Control* c : {static_cast<zcontrols::Control*>(&Label3.Design()), static_cast<zcontrols::Control*>(&CHost.Design()),
                                static_cast<zcontrols::Control*>(&Label1.Design()), static_cast<zcontrols::Control*>(&CUserID.Design()),
                                static_cast<zcontrols::Control*>(&Label2.Design()), static_cast<zcontrols::Control*>(&CPassword.Design())})
    Frame1.Design().Hold(*c);
  CPassword.Design().SetPasswordChar(u"*");
  cmdConnect.Design().SetEnabled(false);
  CHost.Design().Change = [this] { SetCmdOk(); };
  CUserID.Design().Change = [this] { SetCmdOk(); };
  CPassword.Design().Change = [this] { SetCmdOk(); };
  cmdConnect.Design().Click = [this] {
    CanConnect = true;
    Hide();
  };
  cmdCancel.Design().Click = [this] { Hide(); };
}

void FrmFtpConnect::SetCmdOk() {
  cmdConnect->SetEnabled(ConnectEnabled(CHost->Text(), CUserID->Text(), CPassword->Text()));
}

void FrmFtpConnect::Form_Load() {
  ApplyLibraryFont(*this);
  CanUnload = false;
  CanConnect = false;
  SetCaption(Text(FtpText::ID_FTP_CONNECT_CAPTION));
  TabStrip1->Tabs(1).SetCaption(Text(FtpText::ID_FTP_CONNECT_TAB));
  Label3->SetCaption(Text(FtpText::ID_FTP_LBL_HOST));
  Label1->SetCaption(Text(FtpText::ID_FTP_LBL_USERID));
  Label2->SetCaption(Text(FtpText::ID_FTP_LBL_PASSWORD));
  cmdConnect->SetCaption(Text(FtpText::ID_FTP_BTN_CONNECT));
  cmdCancel->SetCaption(Text(FtpText::ID_FTP_BTN_CANCEL));
}

void FrmFtpConnect::Form_Activate() { zcontrols::Screen::SetMousePointer(zcontrols::kDefault); }

zforms::DefaultInstance<FrmFtpConnect>& frmFtpConnect() {
  static zforms::DefaultInstance<FrmFtpConnect> instance;
  return instance;
}

void ApplyLibraryFont(zforms::Form& form) {
  zcom::IUnknown* target = form.FontTarget();
  zcom::BStr name(FontName());
  zcom::HRESULT hr = Services().ApplyFont(&target, name.Get());
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "ApplyFont failed");
}

}  // namespace zelmar::ftp
