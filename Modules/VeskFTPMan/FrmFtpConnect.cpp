/*
 * Builds the connect dialog and runs a connection attempt while that dialog stays on screen. The
 * constructor lays out the three fields and two buttons and wires them: each field change
 * re-checks whether Connect may be pressed, and Connect or Cancel sets its flag and hides the
 * dialog. ShowConnecting stores the work, shows the dialog modally, and lets Form_Activate run
 * that work, keep any exception it throws and hide the dialog; the exception is then rethrown to
 * the caller. ConnectAttempt::Open sends the FTP connection through that path, and End unloads the
 * dialog whether the attempt succeeded or failed.
 */
#include "FrmFtpConnect.h"

#include "Com/BStr.h"
#include "Controls/Screen.h"
#include "Forms/Driver.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpMessages.h"
#include "Ftp/FtpPaths.h"
#include "FtpRules.h"
#include "ModFtpManager.h"
#include "VeskFtp.h"

namespace zelmar::ftp {

FrmFtpConnect::FrmFtpConnect() : HideOnCloseForm(u"frmFtpConnect") {
  TabStrip1.Design().AddTab(u"", u"");
  for (zcontrols::Control* c :
       {static_cast<zcontrols::Control*>(&Label3.Design()), static_cast<zcontrols::Control*>(&CHost.Design()),
        static_cast<zcontrols::Control*>(&Label1.Design()), static_cast<zcontrols::Control*>(&CUserID.Design()),
        static_cast<zcontrols::Control*>(&Label2.Design()), static_cast<zcontrols::Control*>(&CPassword.Design())})
    Frame1.Design().Hold(*c);
  CPassword.Design().SetPasswordChar(u"*");
  cmdConnect.Design().SetEnabled(false);
  cmdConnect.Design().SetDefault(true);  // Enter in a field connects once the three are filled
  CHost.Design().Change = [this] { SetCmdOk(); };
  CUserID.Design().Change = [this] { SetCmdOk(); };
  CPassword.Design().Change = [this] { SetCmdOk(); };
  // Hiding instead of unloading keeps the confirmed texts readable by the caller, which sets
  // CanUnload and unloads the dialog itself.
  cmdConnect.Design().Click = [this] {
    CanConnect = true;
    Hide();
  };
  cmdCancel.Design().Click = [this] {
    cancelled_ = true;
    Hide();
  };
  // The fields stand one under another in the order host, user ID, password, each with its label
  // to its left; Connect and Cancel stand side by side below them, Connect first.
  using zforms::Show;
  Layout().look = zforms::WindowLook{zforms::BorderStyle::FixedDialog, true, false, false, true};
  Layout().SetClientSize(4800, 2400);
  Layout().Arrange(zforms::TopToBottom({
      zforms::On(TabStrip1.Design(),
                 zforms::On(Frame1.Design(), zforms::LabelledFields({{&Label3.Design(), &CHost.Design()},
                                                                     {&Label1.Design(), &CUserID.Design()},
                                                                     {&Label2.Design(), &CPassword.Design()}})),
                 1),
      zforms::LeftToRight({zforms::Space(), Show(cmdConnect.Design()), Show(cmdCancel.Design())}),
  }));
}

void FrmFtpConnect::SetCmdOk() {
  // Called on every change of the three fields, so Connect's state always follows their current
  // texts.
  cmdConnect->SetEnabled(ConnectEnabled(CHost->Text(), CUserID->Text(), CPassword->Text()));
}

void FrmFtpConnect::Form_Load() {
  ApplyLibraryFont(*this);
  // All three flags are reset on each load, so a reloaded default instance keeps no Connect or
  // Cancel from an earlier showing.
  CanUnload = false;
  CanConnect = false;
  cancelled_ = false;
  SetCaption(Text(FtpText::ID_FTP_CONNECT_CAPTION));
  TabStrip1->Tabs(1).SetCaption(Text(FtpText::ID_FTP_CONNECT_TAB));
  Label3->SetCaption(Text(FtpText::ID_FTP_LBL_HOST));
  Label1->SetCaption(Text(FtpText::ID_FTP_LBL_USERID));
  Label2->SetCaption(Text(FtpText::ID_FTP_LBL_PASSWORD));
  cmdConnect->SetCaption(Text(FtpText::ID_FTP_BTN_CONNECT));
  cmdCancel->SetCaption(Text(FtpText::ID_FTP_BTN_CANCEL));
}

void FrmFtpConnect::ShowConnecting(const std::function<void()>& work) {
  // Locking the fields and disabling Connect keeps the confirmed values fixed and stops a second
  // Connect while the work runs.
  for (zcontrols::TextBox* field : {&*CHost, &*CUserID, &*CPassword}) field->SetLocked(true);
  cmdConnect->SetEnabled(false);
  connectWork_ = work;
  connecting_ = true;
  // Done's destructor clears the flag and any work not yet run, also when Show throws, so a later
  // activation neither repeats stale work nor keeps the hourglass.
  struct Done {
    FrmFtpConnect& f;
    ~Done() {
      f.connecting_ = false;
      f.connectWork_ = nullptr;
    }
  } done{*this};
  Show(zforms::vbModal);  // the activation runs the work, then hides the dialog
  // exchange empties the stored error before rethrowing it, so the next ShowConnecting does not
  // start with an old failure.
  if (connectError_) std::rethrow_exception(std::exchange(connectError_, nullptr));
}

void FrmFtpConnect::Form_Activate() {
  // The work is taken out before it runs, so an activation raised by the events it lets run does
  // not start it a second time.
  if (auto work = std::exchange(connectWork_, nullptr)) {
    try {
      work();
    } catch (...) {
      connectError_ = std::current_exception();
    }
    // A cancel may already have hidden the dialog, or the work may have unloaded it; it is hidden
    // here only when still loaded and visible.
    if (IsLoaded() && Visible()) Hide();
    return;
  }
  // While the connection is made the hourglass stays.
  if (!connecting_) zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
}

// A weak pointer keeps the attempt from holding the dialog alive; if the dialog is gone, Open
// connects without it.
ConnectAttempt::ConnectAttempt() : dialog_(frmFtpConnect()->weak_from_this()) {}

ConnectAttempt::~ConnectAttempt() { End(); }

void ConnectAttempt::Open(zftp::EzFtp& ftp, const std::function<void()>& then, const std::function<void()>& first) {
  // Watch puts back the control's earlier progress handler on every way out of Open, thrown errors
  // included.
  struct Watch {
    zftp::EzFtp& ftp;
    decltype(ftp.TransferProgress) saved;
    ~Watch() { ftp.TransferProgress = std::move(saved); }
  } watch{ftp, ftp.TransferProgress};
  const std::weak_ptr<zforms::Form> dialog = dialog_;
  // Each progress event lets pending events run, so a Cancel click gets processed; the transfer is
  // then aborted once the dialog is destroyed, unloaded or hidden.
  ftp.TransferProgress = [&ftp, dialog](std::int64_t, std::int64_t) {
    zforms::DoEvents();
    const auto form = dialog.lock();
    if (!form || !form->IsLoaded() || !form->Visible()) ftp.SetAbortTransfer(true);
  };
  // Cancelled once the connection was made (while the first listing waited): the attempt fails
  // as one cancelled sooner does, the connection closed.
  const auto cancelled = [&ftp, dialog] {
    // A dialog still loaded and visible means no cancel happened, so the check returns and the
    // attempt goes on.
    const auto form = dialog.lock();
    if (form && form->IsLoaded() && form->Visible()) return;
    ftp.CloseConnection();
    const zftp::Language language = zftp::LanguageOf(ftp.MessageLanguage());
    const std::string what = zftp::Say(language, zftp::Message::WhatConnect,
                                       {zftp::paths::Quoted(zcom::Utf16ToUtf8Lossless(ftp.RemoteHost()))});
    throw zcom::ComError(zftp::kErrTransferAborted, zftp::Say(language, zftp::Message::Aborted, {what}));
  };
  // The cancel check comes after `then` because a cancel during the first listing may not abort
  // it; the check turns that cancel into the same aborted-error failure.
  const auto work = [&] {
    if (first) first();
    ftp.OpenConnection();
    if (then) {
      then();
      cancelled();
    }
  };
  const auto form = dialog.lock();
  try {
    // Cancel pressed after Connect, before the dialog could be shown again: the attempt stops as
    // one cancelled while connecting does.
    if (form && form->IsLoaded() && static_cast<FrmFtpConnect&>(*form).Cancelled()) {
      // `first` runs on this path as well, so its setup has happened before the cancel is raised,
      // as on the normal path.
      if (first) first();
      form->Hide();
      cancelled();
    }
    // Without a loaded dialog the work runs directly and nothing is shown.
    if (form && form->IsLoaded())
      static_cast<FrmFtpConnect&>(*form).ShowConnecting(work);
    else
      work();
  } catch (...) {
    // End runs before the rethrow so the dialog unloads on failure too; End empties dialog_, so
    // the destructor's later call does nothing.
    End();
    throw;
  }
  End();
}

void ConnectAttempt::End() noexcept {
  // Taking dialog_ out makes End run at most once across Open and the destructor.
  const auto form = std::exchange(dialog_, {}).lock();
  if (!form || !form->IsLoaded()) return;
  // CanUnload is set first so the hide-on-close dialog accepts this unload; any error is swallowed
  // because End is noexcept and also runs from the destructor.
  try {
    static_cast<FrmFtpConnect&>(*form).CanUnload = true;
    form->Unload();
  } catch (...) {
  }
}

zforms::DefaultInstance<FrmFtpConnect>& frmFtpConnect() {
  static zforms::DefaultInstance<FrmFtpConnect> instance;
  return instance;
}

void ApplyLibraryFont(zforms::Form& form) {
  // Only zrFrench selects French; every other library language gets English.
  form.SetTextLanguage(Strings().Language() == zrFrench ? zforms::Language::kFrench : zforms::Language::kEnglish);
  zcom::IUnknown* target = form.FontTarget();
  zcom::BStr name(FontName());
  zcom::HRESULT hr = Services().ApplyFont(&target, name.Get());
  // A failed ApplyFont is raised as a ComError that carries its HRESULT.
  if (zcom::Failed(hr)) throw zcom::ComError(hr, "ApplyFont failed");
}

}  // namespace zelmar::ftp
