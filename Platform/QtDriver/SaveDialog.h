// The save dialog's file type choice, as the platform's common dialog has it: a name typed
// without an extension gets the extension of the chosen type ("mychannel" saved as "Channel
// Files (*.cdf)" is "mychannel.cdf"); a type whose first pattern names no single extension
// ("*.*", "*") adds none.
//
// Its file list speaks the language of the window it opens over: sizes, type names and dates in
// that language's words and formats (Qt's own dialog writes them in the process's locale).
#pragma once
#include <QString>

#include "Forms/Form.h"

class QFileDialog;

namespace zqt {

// The extension the first pattern of a Qt name filter names ("cdf" for "Channel Files (*.cdf)"),
// or "" when it names none.
QString ExtensionOfFilter(const QString& nameFilter);
// Makes the dialog add the chosen type's extension to a name typed without one, following the
// person's choice of type.
void AddExtensionOfChosenType(QFileDialog& dialog);
// Makes the dialog's file list show each entry's size, type and date in `language`: sizes and
// dates as that language writes them, type names from the shared MIME database ("dossier",
// "document HTML" in French).
void ShowFilesInLanguage(QFileDialog& dialog, zforms::Language language);

}  // namespace zqt
