// The save dialog's file type choice, as the platform's common dialog has it: a name typed
// without an extension gets the extension of the chosen type ("mychannel" saved as "Channel
// Files (*.cdf)" is "mychannel.cdf"); a type whose first pattern names no single extension
// ("*.*", "*") adds none.
#pragma once
#include <QString>

class QFileDialog;

namespace zqt {

// The extension the first pattern of a Qt name filter names ("cdf" for "Channel Files (*.cdf)"),
// or "" when it names none.
QString ExtensionOfFilter(const QString& nameFilter);
// Makes the dialog add the chosen type's extension to a name typed without one, following the
// person's choice of type.
void AddExtensionOfChosenType(QFileDialog& dialog);

}  // namespace zqt
