#include "Reasons.h"

#include <cerrno>
#include <cstring>

namespace zelmar::converter {

namespace {
// A text in the two languages.
struct Text {
  const char* english;
  const char* french;
  std::string In(TextLanguage language) const { return language == TextLanguage::French ? french : english; }
};

Text TextOf(Reason reason) {
  switch (reason) {
    case Reason::None: return {"", ""};
    case Reason::Changed: return {"changed during conversion", "modifié pendant la conversion"};
    case Reason::HardLinks: return {"has other hard links", "a d'autres liens physiques"};
    case Reason::OwnerNotKept:
      return {"owner or group cannot be kept", "propriétaire ou groupe impossible à conserver"};
    case Reason::FlagsNotKept: return {"inode flags cannot be kept", "attributs d'inode impossibles à conserver"};
    case Reason::ChangedWhileReplaced:
      return {"changed during conversion (it was replaced: the change may be lost)",
              "modifié pendant la conversion (il a été remplacé : la modification peut être perdue)"};
    case Reason::OutsideFolder:
      return {"outside the folder or through a symbolic link", "hors du dossier ou par un lien symbolique"};
    case Reason::NotRepresentable: return {"name not representable", "nom non représentable"};
    case Reason::NotRegularFile: return {"not a regular file", "pas un fichier ordinaire"};
    case Reason::AttributesNotKept:
      return {"extended attributes cannot be kept", "attributs étendus impossibles à conserver"};
    case Reason::InUse: return {"in use by another program", "utilisé par un autre programme"};
    case Reason::InUseWhileReplaced:
      return {"in use by another program (it was replaced: that program's writes may be lost)",
              "utilisé par un autre programme (il a été remplacé : ce que ce programme écrit peut être perdu)"};
    case Reason::ModeNotKept: return {"permission bits cannot be kept", "droits d'accès impossibles à conserver"};
    case Reason::ReadOnly: return {"read-only file", "fichier en lecture seule"};
    case Reason::Immutable: return {"immutable file", "fichier immuable"};
    case Reason::AppendOnly: return {"append-only file", "fichier en ajout seul"};
    case Reason::FolderImmutable: return {"immutable folder", "dossier immuable"};
    case Reason::FolderAppendOnly: return {"append-only folder", "dossier en ajout seul"};
    case Reason::FolderNotWritable: return {"folder not writable", "dossier non accessible en écriture"};
    case Reason::SymbolicLink: return {"symbolic link", "lien symbolique"};
    case Reason::NotText: return {"not text", "pas du texte"};
    case Reason::System: break;
  }
  return {nullptr, nullptr};
}

Text TextOfError(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return {"permission denied", "permission refusée"};
    case ENOSPC:
    case EDQUOT: return {"disk full", "disque plein"};
    case EFBIG: return {"file too large", "fichier trop grand"};
    case ENOENT: return {"no longer there", "n'existe plus"};
    case EROFS: return {"read-only file system", "système de fichiers en lecture seule"};
    case ENAMETOOLONG: return {"path too long", "chemin trop long"};
    case EMFILE:
    case ENFILE: return {"too many open files", "trop de fichiers ouverts"};
    default: return {nullptr, nullptr};
  }
}
}  // namespace

std::string ReasonText(Reason reason, int error, TextLanguage language) {
  Text text = TextOf(reason);
  if (!text.english) text = TextOfError(error);
  // Any other error in the system's own words.
  return text.english ? text.In(language) : ErrorText(error);
}

std::string LeftoverRemovedText(TextLanguage language) {
  return Text{"temporary copy left by an interrupted conversion, removed",
              "copie temporaire laissée par une conversion interrompue, supprimée"}
      .In(language);
}

std::string ErrorText(int error) { return std::strerror(error); }

}  // namespace zelmar::converter
