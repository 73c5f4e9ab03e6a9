#include "FtpStrings.h"

#include <array>

namespace zelmar::ftp {

namespace {

struct Entry {
  FtpText id;
  const char* name;
  std::u16string french;
  std::u16string english;
};

#define E(id, fr, en) \
  Entry { FtpText::id, #id, fr, en }

const std::array<Entry, kFtpTextCount>& Table() {
  static const std::array<Entry, kFtpTextCount> t = {{
      E(MG_FTP_FILE_NOT_FOUND, u"Le fichier indiqué est introuvable.", u"The file cannot be found."),
      E(MG_FTP_FOLDER_NOT_FOUND, u"Le dossier indiqué est introuvable.", u"The folder cannot be found."),
      E(DG_FTP_TITLE, u"Zelmar Vesk.FTP", u"Zelmar Vesk.FTP"),
      E(DG_FTP_FILTER,
        u"Tous les fichiers (*.*)|*.*|Pages Web (*.htm;*.html)|*.htm;*.html|Fichiers texte (*.txt)|*.txt",
        u"All Files (*.*)|*.*|Web Pages (*.htm;*.html)|*.htm;*.html|Text Files (*.txt)|*.txt"),
      E(ID_FTP_CAPTION_OPEN, u"Ouvrir un fichier distant", u"Open a Remote File"),
      E(ID_FTP_CAPTION_SAVE, u"Enregistrer sur le serveur", u"Save to the Server"),
      E(ID_FTP_CONNECT_CAPTION, u"Connexion FTP", u"FTP Connection"),
      E(ID_FTP_CONNECT_TAB, u"Serveur", u"Server"),
      E(ID_FTP_LBL_HOST, u"&Serveur :", u"&Host:"),
      E(ID_FTP_LBL_USERID, u"&Utilisateur :", u"&User ID:"),
      E(ID_FTP_LBL_PASSWORD, u"&Mot de passe :", u"&Password:"),
      E(ID_FTP_BTN_CONNECT, u"&Connecter", u"&Connect"),
      E(ID_FTP_BTN_CANCEL, u"Annuler", u"Cancel"),
      E(ID_FTP_MNU_FILE, u"&Fichier", u"&File"),
      E(ID_FTP_MNU_CONNECT, u"&Connecter...", u"&Connect..."),
      E(ID_FTP_MNU_DISCONNECT, u"&Déconnecter...", u"&Disconnect..."),
      E(ID_FTP_MNU_DOWNLOAD, u"&Télécharger...", u"&Download..."),
      E(ID_FTP_MNU_UPLOAD, u"&Envoyer...", u"&Upload..."),
      E(ID_FTP_MNU_EXIT, u"&Quitter", u"&Exit"),
      E(ID_FTP_TBR_CONNECT, u"Connecter", u"Connect"),
      E(ID_FTP_TBR_DISCONNECT, u"Déconnecter", u"Disconnect"),
      E(ID_FTP_TBR_DOWNLOAD, u"Télécharger le fichier choisi", u"Download the selected file"),
      E(ID_FTP_TBR_UPLOAD, u"Envoyer le fichier", u"Upload the file"),
      E(ID_FTP_TBR_EXIT, u"Quitter", u"Exit"),
      E(ID_FTP_LV_FILENAME, u"Nom", u"FileName"),
      E(ID_FTP_LV_LENGTH, u"Taille", u"Length"),
      E(MG_FTP_LOG_CONNECT, u"Connexion à ", u"Connecting to "),
      E(MG_FTP_LOG_UPLOAD, u"Envoi de ", u"Uploading "),
      E(MG_FTP_UPLOAD_DONE, u"Envoi terminé.", u"Upload complete."),
      E(MG_FTP_LOG_DOWNLOAD, u"Téléchargement de ", u"Downloading "),
      E(MG_FTP_DOWNLOAD_DONE, u"Téléchargement terminé.", u"Download complete."),
      E(MG_FTP_LOG_CHDIR, u"Dossier distant : ", u"Remote folder: "),
      E(MG_FTP_CONNECTION_LOST, u"La connexion au serveur a été perdue.", u"The connection to the server was lost."),
      E(MG_FTP_LOG_DELETE_FILE, u"Suppression de ", u"Deleting "),
      E(MG_FTP_LOG_MAKE_DIR, u"Création du dossier ", u"Creating folder "),
      E(MG_FTP_LOG_REMOVE_DIR, u"Suppression du dossier ", u"Removing folder "),
      E(MG_FTP_INVALID_FILENAME, u"Ce nom de fichier n'est pas valide.", u"This file name is not valid."),
      E(MG_FTP_ASK_REMOTE_FILENAME, u"Nom du fichier sur le serveur :", u"File name on the server:"),
      E(MG_FTP_ASK_DIR_NAME, u"Nom du nouveau dossier :", u"Name of the new folder:"),
      E(ID_FTP_MNU_REMOTE, u"&Serveur", u"&Remote System"),
      E(ID_FTP_MNU_NEW_DIR, u"&Nouveau dossier...", u"&New Directory..."),
      E(ID_FTP_MNU_DELETE_DIR, u"&Supprimer le dossier...", u"&Delete Directory..."),
      E(ID_FTP_MNU_DELETE_FILES, u"Supprimer les &fichiers...", u"Delete &File(s)..."),
      E(ID_FTP_LOCAL_SYSTEM, u"Site local", u"Local System"),
      E(ID_FTP_REMOTE_SYSTEM, u"Site distant", u"Remote System"),
      E(ID_FTP_BINARY, u"Binaire", u"Binary"),
  }};
  return t;
}

#undef E

}  // namespace

const std::u16string& FtpStrings::Text(FtpText id) const {
  const Entry& e = Table()[static_cast<std::size_t>(id)];
  return language_ == 1 ? e.french : e.english;
}

const char* FtpStrings::Name(FtpText id) { return Table()[static_cast<std::size_t>(id)].name; }

}  // namespace zelmar::ftp
