// The pictures of files in lists: a row that a library gives one of its file pictures ("HtmlFile",
// "TextFile", "OtherFile", "Pictures", "File") shows the icon of its file's type, as a file
// manager does: the MIME type of the row's name, its icon from the desktop's icon theme (Adwaita
// when the desktop names none that has it), else its generic icon, else the style's file icon.
#pragma once
#include <QIcon>
#include <QString>
#include <string_view>

namespace zqt {

// Makes the icon theme reachable where the platform gives none: called once by the driver.
void UseDesktopIcons();
// True for the picture names that stand for a file.
bool IsFilePicture(std::u16string_view picture);
// The theme icon name that shows a file of that name ("text-html" for "index.htm"); the generic
// icon name of its type in `generic`.
QString FileIconName(const QString& fileName, QString* generic = nullptr);
// The icon of a file of that name (a path or a bare name).
QIcon FileIcon(const QString& fileName);

}  // namespace zqt
