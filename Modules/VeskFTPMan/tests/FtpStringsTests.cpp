/*
 * Checks the FTP module's text catalogue and its formatted notes in French (language 1) and
 * English (language 2). Every text id needs a distinct name and non-empty texts in both languages.
 * Each text must have well-formed access-key marks and match the exact text listed for its place
 * in the interface. Other tests check that a new catalogue speaks English, that other language
 * codes fall back to English, and that the file filter alternates descriptions and patterns. The
 * notes test switches the shared Strings() language for each note and restores the starting one at
 * the end, so later tests are unaffected.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FtpNotes.h"
#include "FtpStrings.h"
#include "ModFtpManager.h"

using namespace zelmar::ftp;

namespace {

// The size check comes first so the substr start never underflows; an empty tail always matches.
bool EndsWith(const std::u16string& s, std::u16string_view tail) {
  return s.size() >= tail.size() && std::u16string_view(s).substr(s.size() - tail.size()) == tail;
}

// "&&" is a literal ampersand; a single "&" marks the access letter: at most one, and never last.
bool MnemonicsWellFormed(const std::u16string& s) {
  // Example: "&&Save &As" skips the doubled pair as a literal and counts one mark at "&A", so it
  // passes; "Save&" fails on its last character and "&a&b" fails with two marks.
  int marks = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') continue;
    // Jumping past the second ampersand stops it from being counted as a mark in its own right.
    if (i + 1 < s.size() && s[i + 1] == u'&') {
      ++i;
      continue;
    }
    // A lone ampersand as the last character marks no letter at all.
    if (i + 1 == s.size()) return false;
    ++marks;
  }
  return marks <= 1;
}

TEST(FtpStrings, EveryEntryHasBothLanguages) {
  FtpStrings fr, en;
  fr.SetLanguage(1);
  en.SetLanguage(2);
  std::set<std::string> names;
  int differing = 0;
  for (int i = 0; i < kFtpTextCount; ++i) {
    auto id = static_cast<FtpText>(i);
    std::string name = FtpStrings::Name(id);
    // set::insert reports false for a name already seen, so a duplicate name fails here.
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_FALSE(fr.Text(id).empty()) << name;
    EXPECT_FALSE(en.Text(id).empty()) << name;
    EXPECT_TRUE(MnemonicsWellFormed(fr.Text(id))) << name;
    EXPECT_TRUE(MnemonicsWellFormed(en.Text(id))) << name;
    // Counts the entries whose two texts differ; the total is checked after the loop.
    if (fr.Text(id) != en.Text(id)) ++differing;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (name.rfind("MG_FTP_LOG_", 0) == 0) {
      // Log prefixes go directly before a name: they end in ": " or a blank.
      EXPECT_TRUE(EndsWith(fr.Text(id), u" ")) << name;
      EXPECT_TRUE(EndsWith(en.Text(id), u" ")) << name;
    }
  }
  // Pins the count so that any added or removed text id forces these tests, and the table below,
  // to be updated.
  EXPECT_EQ(kFtpTextCount, 46);
  // In the table of the next test only the title reads the same in both languages, so 45 of 46
  // entries differ, above the threshold.
  EXPECT_GT(differing, 40);  // a real translation, not one language twice
}

// Each entry by its place in the interface: its name, its French text and its English one. Two
// entries whose texts were swapped (the local and remote pane captions, say) show the wrong text
// in both windows while every caption still comes from the catalogue.
TEST(FtpStrings, EachEntryHasItsNameAndTextsInTheInterfaceOrder) {
  // One expected row, matched to the catalogue by array position, so the order must follow the
  // FtpText values from 0 upward.
  struct Entry {
    const char* name;
    std::u16string_view french;
    std::u16string_view english;
  };
  const Entry entries[] = {
      {"MG_FTP_FILE_NOT_FOUND", u"Le fichier indiqué est introuvable.", u"The file cannot be found."},
      {"MG_FTP_FOLDER_NOT_FOUND", u"Le dossier indiqué est introuvable.", u"The folder cannot be found."},
      {"DG_FTP_TITLE", u"Zelmar Vesk.FTP", u"Zelmar Vesk.FTP"},
      {"DG_FTP_FILTER",
       u"Tous les fichiers (*.*)|*.*|Pages Web (*.htm;*.html)|*.htm;*.html|Fichiers texte (*.txt)|*.txt",
       u"All Files (*.*)|*.*|Web Pages (*.htm;*.html)|*.htm;*.html|Text Files (*.txt)|*.txt"},
      {"ID_FTP_CAPTION_OPEN", u"Ouvrir un fichier distant", u"Open a Remote File"},
      {"ID_FTP_CAPTION_SAVE", u"Enregistrer sur le serveur", u"Save to the Server"},
      {"ID_FTP_CONNECT_CAPTION", u"Connexion FTP", u"FTP Connection"},
      {"ID_FTP_CONNECT_TAB", u"Serveur", u"Server"},
      {"ID_FTP_LBL_HOST", u"&Serveur :", u"&Host:"},
      {"ID_FTP_LBL_USERID", u"&Utilisateur :", u"&User ID:"},
      {"ID_FTP_LBL_PASSWORD", u"&Mot de passe :", u"&Password:"},
      {"ID_FTP_BTN_CONNECT", u"&Connecter", u"&Connect"},
      {"ID_FTP_BTN_CANCEL", u"Annuler", u"Cancel"},
      {"ID_FTP_MNU_FILE", u"&Fichier", u"&File"},
      {"ID_FTP_MNU_CONNECT", u"&Connecter...", u"&Connect..."},
      {"ID_FTP_MNU_DISCONNECT", u"&Déconnecter...", u"&Disconnect..."},
      {"ID_FTP_MNU_DOWNLOAD", u"&Télécharger...", u"&Download..."},
      {"ID_FTP_MNU_UPLOAD", u"&Envoyer...", u"&Upload..."},
      {"ID_FTP_MNU_EXIT", u"&Quitter", u"&Exit"},
      {"ID_FTP_TBR_CONNECT", u"Connecter", u"Connect"},
      {"ID_FTP_TBR_DISCONNECT", u"Déconnecter", u"Disconnect"},
      {"ID_FTP_TBR_DOWNLOAD", u"Télécharger le fichier choisi", u"Download the selected file"},
      {"ID_FTP_TBR_UPLOAD", u"Envoyer le fichier", u"Upload the file"},
      {"ID_FTP_TBR_EXIT", u"Quitter", u"Exit"},
      {"ID_FTP_LV_FILENAME", u"Nom", u"FileName"},
      {"ID_FTP_LV_LENGTH", u"Taille", u"Length"},
      {"MG_FTP_LOG_CONNECT", u"Connexion à ", u"Connecting to "},
      {"MG_FTP_LOG_UPLOAD", u"Envoi de ", u"Uploading "},
      {"MG_FTP_UPLOAD_DONE", u"Envoi terminé.", u"Upload complete."},
      {"MG_FTP_LOG_DOWNLOAD", u"Téléchargement de ", u"Downloading "},
      {"MG_FTP_DOWNLOAD_DONE", u"Téléchargement terminé.", u"Download complete."},
      {"MG_FTP_LOG_CHDIR", u"Dossier distant : ", u"Remote folder: "},
      {"MG_FTP_CONNECTION_LOST", u"La connexion au serveur a été perdue.", u"The connection to the server was lost."},
      {"MG_FTP_LOG_DELETE_FILE", u"Suppression de ", u"Deleting "},
      {"MG_FTP_LOG_MAKE_DIR", u"Création du dossier ", u"Creating folder "},
      {"MG_FTP_LOG_REMOVE_DIR", u"Suppression du dossier ", u"Removing folder "},
      {"MG_FTP_INVALID_FILENAME", u"Ce nom de fichier n'est pas valide.", u"This file name is not valid."},
      {"MG_FTP_ASK_REMOTE_FILENAME", u"Nom du fichier sur le serveur :", u"File name on the server:"},
      {"MG_FTP_ASK_DIR_NAME", u"Nom du nouveau dossier :", u"Name of the new folder:"},
      {"ID_FTP_MNU_REMOTE", u"&Serveur", u"&Remote System"},
      {"ID_FTP_MNU_NEW_DIR", u"&Nouveau dossier...", u"&New Directory..."},
      {"ID_FTP_MNU_DELETE_DIR", u"&Supprimer le dossier...", u"&Delete Directory..."},
      {"ID_FTP_MNU_DELETE_FILES", u"Supprimer les &fichiers...", u"Delete &File(s)..."},
      {"ID_FTP_LOCAL_SYSTEM", u"Site local", u"Local System"},
      {"ID_FTP_REMOTE_SYSTEM", u"Site distant", u"Remote System"},
      {"ID_FTP_BINARY", u"Binaire", u"Binary"},
  };
  // ASSERT stops the test before the loop could index past the end of the table when the counts
  // disagree.
  ASSERT_EQ(std::size(entries), static_cast<std::size_t>(kFtpTextCount));
  FtpStrings fr, en;
  fr.SetLanguage(1);
  en.SetLanguage(2);
  for (int i = 0; i < kFtpTextCount; ++i) {
    const auto id = static_cast<FtpText>(i);
    const Entry& e = entries[i];
    // The name is checked by position too, so a reordered enum shows up here even when the texts
    // still match.
    EXPECT_STREQ(FtpStrings::Name(id), e.name) << i;
    EXPECT_EQ(fr.Text(id), e.french) << e.name;
    EXPECT_EQ(en.Text(id), e.english) << e.name;
  }
}

TEST(FtpStrings, EnglishDesignCaptionsAndLanguageFallback) {
  // No SetLanguage call has been made, so these checks pin the default language to English.
  FtpStrings s;  // a new catalogue speaks English
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_FILE), u"&File");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_CONNECT), u"&Connect...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_DISCONNECT), u"&Disconnect...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_DOWNLOAD), u"&Download...");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_MNU_EXIT), u"&Exit");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_LV_FILENAME), u"FileName");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_LV_LENGTH), u"Length");
  EXPECT_EQ(s.Text(FtpText::ID_FTP_BINARY), u"Binary");
  const std::u16string english = s.Text(FtpText::MG_FTP_CONNECTION_LOST);
  s.SetLanguage(1);
  // Proves that language 1 really changes the text, so the fallback checks below are not trivially
  // true.
  EXPECT_NE(s.Text(FtpText::MG_FTP_CONNECTION_LOST), english);
  // Codes 0, 3, -1 and 70000 are neither 1 nor 2; each must give the English text.
  for (std::int32_t other : {0, 3, -1, 70000}) {
    s.SetLanguage(other);
    EXPECT_EQ(s.Text(FtpText::MG_FTP_CONNECTION_LOST), english) << other;
  }
}

TEST(FtpStrings, DownloadFilterAlternatesDescriptionsAndPatterns) {
  for (std::int32_t lang : {1, 2}) {
    FtpStrings s;
    s.SetLanguage(lang);
    const std::u16string& f = s.Text(FtpText::DG_FTP_FILTER);
    std::size_t bars = 0;
    for (char16_t c : f) bars += c == u'|';
    // The English filter has three pairs, six fields joined by five bars, and 5 % 2 == 1.
    EXPECT_EQ(bars % 2, 1u);                           // pairs: description|pattern|description|pattern
    EXPECT_NE(f.find(u"|*.*"), std::u16string::npos);  // the first filter keeps any proposed name
    // "|*.*" starts with a bar, so finding it no later than the first bar means it is the first
    // bar: the first description's pattern is "*.*".
    EXPECT_LT(f.find(u"|*.*"), f.find(u'|') + 1);
  }
}

// The library's own notes say the same values in both languages.
TEST(FtpNotes, EveryNoteShowsTheSameValuesInBothLanguages) {
  struct Named {
    const char* name;
    FtpNote id;
  };
  // FtpNotes.def is expanded through FTP_NOTE into one {name, id} pair per note, so the loop below
  // covers every note that file declares.
  constexpr Named kNotes[] = {
#define FTP_NOTE(id, fr, en) {#id, FtpNote::id},
#include "FtpNotes.def"
#undef FTP_NOTE
  };
  // Strings() is shared by the whole library, so its language is saved here and put back at the
  // end.
  const std::int32_t before = Strings().Language();
  // Formats the note with three recognisable arguments and collects each three-character "<x>"
  // token it finds. A multiset keeps repeats, so a value shown twice counts twice. For example,
  // "Fichier <1> : <2>" gives {<1>, <2>}.
  auto shown = [](std::int32_t language, FtpNote id) {
    Strings().SetLanguage(language);
    const std::u16string text = Note(id, {u"<1>", u"<2>", u"<3>"});
    std::multiset<std::u16string> values;
    for (std::size_t at = text.find(u'<'); at != std::u16string::npos; at = text.find(u'<', at + 1))
      if (at + 2 < text.size() && text[at + 2] == u'>') values.insert(text.substr(at, 3));
    return std::pair(text, values);
  };
  for (const Named& n : kNotes) {
    const auto [french, frenchValues] = shown(1, n.id);
    const auto [english, englishValues] = shown(2, n.id);
    // The two texts must differ, so a note left untranslated fails.
    EXPECT_NE(french, english) << n.name;
    // Both languages must show the same arguments the same number of times, in whatever order the
    // sentence needs.
    EXPECT_EQ(frenchValues, englishValues) << n.name;
  }
  // Restores the language saved before the loop.
  Strings().SetLanguage(before);
}

}  // namespace
