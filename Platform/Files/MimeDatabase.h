// The system's names of file types, from the shared MIME database (shared-mime-info) that the
// desktop keeps under $XDG_DATA_HOME/mime and each folder of $XDG_DATA_DIRS/mime: what a file
// manager shows in its Type column, in the language asked for, whatever the process's locale.
//
// Only the database's own files are read (globs2, aliases and one TYPE.xml per type); nothing of
// the process's environment is changed. A database that is missing or unreadable gives no type
// and the fallback names below. Safe to call from any thread.
#pragma once
#include <string>
#include <string_view>

namespace zfiles::mime {

// The languages a name can be asked in.
enum class Language { kEnglish, kFrench };

// The MIME type the database gives a file name from its glob patterns (highest weight first,
// then the longest pattern), e.g. "text/html" for "index.htm"; "" when no pattern matches.
std::string TypeOfName(std::string_view fileName);

// The database's description of a MIME type (an alias is taken to its type) in that language,
// its English one when it has none in that language: "HTML document", "document HTML". "" when
// the database does not know the type, or the text is not a MIME type.
std::u16string Description(std::string_view mimeType, Language language);

// The type name of a file as the system shows it: the description of `contentType` when given
// and known, else (no content type given) of the type its name has in the database; else, for a
// name with an extension, "EXT file" / "fichier EXT"; else the database's name of an unknown
// type ("unknown" / "inconnu").
std::u16string FileTypeName(std::u16string_view fileName, Language language, std::string_view contentType = {});

}  // namespace zfiles::mime
