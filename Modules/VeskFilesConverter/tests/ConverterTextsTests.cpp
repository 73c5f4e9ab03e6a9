// The converter's texts: each window text, each reason and each error it names in its own words,
// in both languages. Two texts that swapped places in the table, or two reasons that swapped texts,
// fail here although every text still comes from the table.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <tuple>

#include "ConverterTexts.h"
#include "Reasons.h"

namespace zelmar::converter {
namespace {

using L = TextLanguage;

// Each case gives one identifier with both wordings. If two entries swap places in the table, each
// then mismatches its own case, even though both texts are still valid table texts.
TEST(ConverterTexts, WindowTextsInBothLanguages) {
  struct Case {
    ConverterText id;
    std::string_view french;
    std::string_view english;
  };
  // The count texts start with a space because a number is written right before them, as in the
  // end message "2 Files Could Not Be Converted." Dropping that space would glue the number to the
  // word.
  const Case cases[] = {
      {ConverterText::Verifying, "Vérification du format des fichiers. Patientez SVP !",
       "Verifying Files Format. Please Wait !"},
      {ConverterText::TargetLabel, "&Plateforme:", "&Target Platform"},
      {ConverterText::FileColumn, "Fichier", "File"},
      {ConverterText::ConvertButton, "&Convertir", "C&onvert"},
      {ConverterText::CloseButton, "&Fermer", "&Close"},
      {ConverterText::Processing, "Traitement de ", "Processing "},
      {ConverterText::EndOfConversion, "Convertion des Fichiers Terminée.", "End of Convertion."},
      {ConverterText::NothingToConvert, "Aucun Fichiers à Convertir.", "No Files To Convert."},
      {ConverterText::OneFileFailed, " Fichier n'a pu être Converti.", " File Could Not Be Converted."},
      {ConverterText::FilesFailed, " Fichiers n'ont pu être Convertis.", " Files Could Not Be Converted."},
      {ConverterText::OneFolderUnread, " Dossier n'a pu être Lu.", " Folder Could Not Be Read."},
      {ConverterText::FoldersUnread, " Dossiers n'ont pu être Lus.", " Folders Could Not Be Read."},
      {ConverterText::OneFileUnprotected, " Fichier Converti Sans Protection Contre les Autres Programmes.",
       " File Converted Without Protection Against Other Programs."},
      {ConverterText::FilesUnprotected, " Fichiers Convertis Sans Protection Contre les Autres Programmes.",
       " Files Converted Without Protection Against Other Programs."},
  };
  for (const Case& c : cases) {
    // The English text goes into the failure message, so a French mismatch still names the entry
    // that broke.
    EXPECT_EQ(TextOf(c.id, L::French), c.french) << c.english;
    EXPECT_EQ(TextOf(c.id, L::English), c.english);
  }
}

// Both languages are checked for each reason, so a reason given another reason's words fails even
// though that text exists in the table.
TEST(ConverterTexts, EachReasonHasItsOwnText) {
  struct Case {
    Reason reason;
    const char* english;
    const char* french;
  };
  // These cases list English before French, the opposite order from the window cases above.
  const Case cases[] = {
      {Reason::Changed, "changed during conversion", "modifié pendant la conversion"},
      {Reason::HardLinks, "has other hard links", "a d'autres liens physiques"},
      {Reason::OwnerNotKept, "owner or group cannot be kept", "propriétaire ou groupe impossible à conserver"},
      {Reason::FlagsNotKept, "inode flags cannot be kept", "attributs d'inode impossibles à conserver"},
      {Reason::OutsideFolder, "outside the folder or through a symbolic link",
       "hors du dossier ou par un lien symbolique"},
      {Reason::NotRepresentable, "name not representable", "nom non représentable"},
      {Reason::NotRegularFile, "not a regular file", "pas un fichier ordinaire"},
      {Reason::AttributesNotKept, "extended attributes cannot be kept", "attributs étendus impossibles à conserver"},
      {Reason::ChangedWhileReplaced, "changed during conversion (it was replaced: the change may be lost)",
       "modifié pendant la conversion (il a été remplacé : la modification peut être perdue)"},
      {Reason::InUse, "in use by another program", "utilisé par un autre programme"},
      {Reason::InUseWhileReplaced, "in use by another program (it was replaced: that program's writes may be lost)",
       "utilisé par un autre programme (il a été remplacé : ce que ce programme écrit peut être perdu)"},
      {Reason::ModeNotKept, "permission bits cannot be kept", "droits d'accès impossibles à conserver"},
      {Reason::ReadOnly, "read-only file", "fichier en lecture seule"},
      {Reason::Immutable, "immutable file", "fichier immuable"},
      {Reason::AppendOnly, "append-only file", "fichier en ajout seul"},
      {Reason::FolderImmutable, "immutable folder", "dossier immuable"},
      {Reason::FolderAppendOnly, "append-only folder", "dossier en ajout seul"},
      {Reason::SymbolicLink, "symbolic link", "lien symbolique"},
      {Reason::NotText, "not text", "pas du texte"},
      {Reason::CopyKept, "changed during conversion, and another program wrote to the converted copy too, kept as ",
       "modifié pendant la conversion, et un autre programme a aussi écrit dans la copie convertie, gardée sous le "
       "nom "},
  };
  for (const Case& c : cases) {
    // A reason's text does not depend on the error that came with it.
    for (int error : {0, EACCES, EIO}) {
      // With no language argument ReasonText gives the English text, so this call and the French
      // one below cover both languages for each error. The error is streamed so a failure shows
      // which of 0, EACCES or EIO was passed.
      EXPECT_EQ(ReasonText(c.reason, error), c.english) << error;
      EXPECT_EQ(ReasonText(c.reason, error, L::French), c.french) << c.english;
    }
  }
  // Reason::None gives the empty text even when an error comes with it.
  EXPECT_EQ(ReasonText(Reason::None, EACCES), "");
  // The text for a removed leftover copy is checked only in French here.
  EXPECT_EQ(LeftoverRemovedText(L::French), "copie temporaire laissée par une conversion interrompue, supprimée");
}

TEST(ConverterTexts, WhatAConvertedFileLackedInBothLanguages) {
  // Each tuple is guard, English, French. Lease gives empty text in both languages, so it adds
  // nothing to a report.
  const std::tuple<Guard, const char*, const char*> texts[] = {
      {Guard::Lease, "", ""},  // nothing to say where a lease saw every program
      {Guard::NoLease,
       "converted without protection against other programs (no lease on this file): what another program wrote to "
       "it meanwhile may be lost",
       "converti sans protection contre les autres programmes (aucun bail sur ce fichier) : ce qu'un autre programme "
       "y écrivait au même moment a pu être perdu"},
      {Guard::BlindLease,
       "converted without protection against other programs (FUSE, network or unknown file system): what another "
       "program wrote to it meanwhile may be lost",
       "converti sans protection contre les autres programmes (système de fichiers FUSE, réseau ou inconnu) : ce "
       "qu'un autre programme y écrivait au même moment a pu être perdu"},
  };
  for (const auto& [guard, english, french] : texts) {
    // GuardText without a language gives the English text, as ReasonText does.
    EXPECT_EQ(GuardText(guard), english);
    EXPECT_EQ(GuardText(guard, L::French), french) << english;
  }
}

// Reason::System is the reason whose text depends on the error. Known errors get the converter's
// own words, and any other error gets the system's text.
TEST(ConverterTexts, SystemErrorsInTheConvertersWordsOrElseTheSystems) {
  struct Case {
    int error;
    const char* english;  // nullptr: the system's own text
    const char* french;
  };
  // Some distinct errors share one wording: EACCES and EPERM, ENOSPC and EDQUOT, EMFILE and
  // ENFILE. EIO and EXDEV have none and fall through to strerror.
  const Case cases[] = {
      {EACCES, "permission denied", "permission refusée"},
      {EPERM, "permission denied", "permission refusée"},
      {ENOSPC, "disk full", "disque plein"},
      {EDQUOT, "disk full", "disque plein"},
      {EFBIG, "file too large", "fichier trop grand"},
      {ENOENT, "no longer there", "n'existe plus"},
      {EROFS, "read-only file system", "système de fichiers en lecture seule"},
      {ENAMETOOLONG, "path too long", "chemin trop long"},
      {EMFILE, "too many open files", "trop de fichiers ouverts"},
      {ENFILE, "too many open files", "trop de fichiers ouverts"},
      {EIO, nullptr, nullptr},
      {EXDEV, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    // strerror may reuse a static buffer, so its text is copied into a std::string before the
    // converter is called.
    const std::string system = std::strerror(c.error);
    EXPECT_EQ(ReasonText(Reason::System, c.error), c.english ? c.english : system) << c.error;
    // The fallback for French is the same strerror text as for English, not a translation, so an
    // untranslated error shows the system's wording in either language.
    EXPECT_EQ(ReasonText(Reason::System, c.error, L::French), c.french ? c.french : system) << c.error;
  }
}

}  // namespace
}  // namespace zelmar::converter
