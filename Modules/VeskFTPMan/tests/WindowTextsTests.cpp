// The texts the connect dialog and the FTP window set when they load, in both languages and, for
// the window, in both modes: captions, menu items, tooltips and column headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FrmFtpClient.h"
#include "FrmFtpConnect.h"
#include "ModFtpManager.h"

using namespace zelmar::ftp;

namespace {

// One expected set of texts per language code and mode. The rows use 2 for English and 1 for
// French, and the mode is "Open" or "Save".
struct WindowTexts {
  std::int16_t language;
  const char16_t* mode;
  // connect dialog
  const char16_t* connectCaption;
  const char16_t* tab;
  const char16_t* host;
  const char16_t* user;
  const char16_t* password;
  const char16_t* connect;
  const char16_t* cancel;
  // FTP window
  const char16_t* caption;
  const char16_t* file;
  const char16_t* menuConnect;
  const char16_t* menuDisconnect;
  const char16_t* menuTransfer;
  const char16_t* menuExit;
  const char16_t* tipConnect;
  const char16_t* tipDisconnect;
  const char16_t* tipTransfer;
  const char16_t* tipExit;
  const char16_t* columnName;
  const char16_t* columnLength;
};

// Two languages times two modes. The connect dialog texts repeat within a language, since only the
// window caption, the transfer item and its tooltip change with the mode.
const WindowTexts kTexts[] = {
    {2,
     u"Open",
     u"FTP Connection",
     u"Server",
     u"&Host:",
     u"&User ID:",
     u"&Password:",
     u"&Connect",
     u"Cancel",
     u"Open a Remote File",
     u"&File",
     u"&Connect...",
     u"&Disconnect...",
     u"&Download...",
     u"&Exit",
     u"Connect",
     u"Disconnect",
     u"Download the selected file",
     u"Exit",
     u"FileName",
     u"Length"},
    {2,
     u"Save",
     u"FTP Connection",
     u"Server",
     u"&Host:",
     u"&User ID:",
     u"&Password:",
     u"&Connect",
     u"Cancel",
     u"Save to the Server",
     u"&File",
     u"&Connect...",
     u"&Disconnect...",
     u"&Upload...",
     u"&Exit",
     u"Connect",
     u"Disconnect",
     u"Upload the file",
     u"Exit",
     u"FileName",
     u"Length"},
    {1,
     u"Open",
     u"Connexion FTP",
     u"Serveur",
     u"&Serveur :",
     u"&Utilisateur :",
     u"&Mot de passe :",
     u"&Connecter",
     u"Annuler",
     u"Ouvrir un fichier distant",
     u"&Fichier",
     u"&Connecter...",
     u"&Déconnecter...",
     u"&Télécharger...",
     u"&Quitter",
     u"Connecter",
     u"Déconnecter",
     u"Télécharger le fichier choisi",
     u"Quitter",
     u"Nom",
     u"Taille"},
    {1,
     u"Save",
     u"Connexion FTP",
     u"Serveur",
     u"&Serveur :",
     u"&Utilisateur :",
     u"&Mot de passe :",
     u"&Connecter",
     u"Annuler",
     u"Enregistrer sur le serveur",
     u"&Fichier",
     u"&Connecter...",
     u"&Déconnecter...",
     u"&Envoyer...",
     u"&Quitter",
     u"Connecter",
     u"Déconnecter",
     u"Envoyer le fichier",
     u"Quitter",
     u"Nom",
     u"Taille"},
};

TEST(VeskFtpWindowTexts, EveryCaptionMenuTooltipAndColumnHeaderInBothLanguagesAndModes) {
  for (const WindowTexts& t : kTexts) {
    // Failures are labelled with the row's language and mode.
    SCOPED_TRACE(std::to_string(t.language) + " " + zcom::Utf16ToUtf8(t.mode));
    // The language is set before each Load, because the forms take their texts when they load.
    SetLanguage(t.language);

    FrmFtpConnect& dlg = *frmFtpConnect();
    dlg.Load();
    EXPECT_EQ(dlg.Caption(), t.connectCaption);
    EXPECT_EQ(dlg.TabStrip1->Tabs(1).Caption(), t.tab);
    EXPECT_EQ(dlg.Label3->Caption(), t.host);
    EXPECT_EQ(dlg.Label1->Caption(), t.user);
    EXPECT_EQ(dlg.Label2->Caption(), t.password);
    EXPECT_EQ(dlg.cmdConnect->Caption(), t.connect);
    EXPECT_EQ(dlg.cmdCancel->Caption(), t.cancel);
    // The same form instances are loaded again on the next row, so each one is unloaded here with
    // CanUnload set first.
    dlg.CanUnload = true;
    dlg.Unload();

    FrmFtpClient& w = *frmFTPClient();
    // The mode must be set before Load, since the caption, the transfer item and its tooltip
    // depend on it.
    w.vrFTP_COMMAND = std::u16string_view(t.mode) == u"Open" ? SessionCommand::Open : SessionCommand::Save;
    w.Load();
    EXPECT_EQ(w.Caption(), t.caption);
    EXPECT_EQ(w.mnuFile->Caption(), t.file);
    auto& items = *w.mnuFileItem;
    EXPECT_EQ(items[0].Caption(), t.menuConnect);
    EXPECT_EQ(items[1].Caption(), t.menuDisconnect);
    // Separator items stay "-" in every language and mode.
    EXPECT_EQ(items[2].Caption(), u"-");
    EXPECT_EQ(items[3].Caption(), t.menuTransfer);
    EXPECT_EQ(items[4].Caption(), u"-");
    EXPECT_EQ(items[5].Caption(), t.menuExit);
    auto& b = w.FTPClientToolbar->Buttons();
    EXPECT_EQ(b(FrmFtpClient::kConnectButton).ToolTipText(), t.tipConnect);
    EXPECT_EQ(b(FrmFtpClient::kDisconnectButton).ToolTipText(), t.tipDisconnect);
    EXPECT_EQ(b(FrmFtpClient::kTransferButton).ToolTipText(), t.tipTransfer);
    EXPECT_EQ(b(FrmFtpClient::kExitButton).ToolTipText(), t.tipExit);
    auto& columns = w.RemoteSystemFiles->ColumnHeaders();
    EXPECT_EQ(columns(1).Text(), t.columnName);
    // The middle column header is the same untranslated text in every row.
    EXPECT_EQ(columns(2).Text(), u"Content-Type");
    EXPECT_EQ(columns(3).Text(), t.columnLength);
    w.CanUnload = true;
    w.Unload();
  }
  // The language is a shared setting; it is reset to 2 so tests that run later do not inherit the
  // last row's French.
  SetLanguage(2);
}

}  // namespace
