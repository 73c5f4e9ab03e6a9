#include "FileIcons.h"

#include <QApplication>
#include <QHash>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>

#include "Controls/ImageList.h"

namespace zqt {

bool IsFilePicture(std::u16string_view picture) {
  for (std::u16string_view p : {u"HtmlFile", u"TextFile", u"OtherFile", u"Pictures", u"File"})
    if (zcontrols::KeysEqual(p, picture)) return true;
  return false;
}

QString FileIconName(const QString& fileName, QString* generic) {
  static const QMimeDatabase db;
  const QMimeType type = db.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  if (generic) *generic = type.genericIconName();
  return type.iconName();
}

void UseDesktopIcons() {
  // The desktop's icon folders, which a platform without a desktop theme (offscreen, a bare X
  // server) does not search; without a desktop theme, or where its theme lacks an icon, the
  // installed Adwaita theme has it.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    if (!paths.contains(dir + QStringLiteral("/icons"))) paths << dir + QStringLiteral("/icons");
  QIcon::setThemeSearchPaths(paths);
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("Adwaita"));
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

QIcon FileIcon(const QString& fileName) {
  // Icons are looked up once per type name; a view asks for each row's picture on every paint.
  static QHash<QString, QIcon> cache;
  QString generic;
  const QString name = FileIconName(fileName, &generic);
  auto it = cache.constFind(name);
  if (it != cache.constEnd()) return *it;
  QIcon icon = QIcon::fromTheme(name);
  if (icon.isNull()) icon = QIcon::fromTheme(generic);
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  cache.insert(name, icon);
  return icon;
}

}  // namespace zqt
