/*
 * Makes the save dialog's file list show its size, type and date columns in a chosen language, and
 * keeps its default suffix equal to the extension of the chosen file type. ShowFilesInLanguage
 * sets the dialog's locale and installs a proxy model that rewrites those columns' display text,
 * caching type names by file name. AddExtensionOfChosenType sets the suffix from the current
 * filter, then again on each filterSelected.
 */
#include "SaveDialog.h"

#include <QDateTime>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QIdentityProxyModel>

#include "Binding.h"
#include "EntryGuard.h"
#include "Files/MimeDatabase.h"
#include "Translations.h"

namespace zqt {

namespace {

// The file system model's columns: name, size, type, date modified.
enum Column { kName = 0, kSize = 1, kType = 2, kModified = 3 };

// The dialog's file list with its size, type and date columns written in one language; every
// other role, and the order, are the file system model's.
class FileColumnsInLanguage : public QIdentityProxyModel {
 public:
  FileColumnsInLanguage(zforms::Language language, QObject* parent)
      : QIdentityProxyModel(parent), language_(language), locale_(LocaleOf(language)) {}

  QVariant data(const QModelIndex& index, int role) const override {
    // DataOf runs inside Guarded, with an empty QVariant as what the view gets when it fails.
    return Guarded(QVariant(), [&] { return DataOf(index, role); });
  }

 private:
  QVariant DataOf(const QModelIndex& index, int role) const {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    const int column = index.column();
    // Only the display text of the size, type and date columns is rewritten; names, icons, other
    // roles and any source that is not a QFileSystemModel pass through unchanged.
    if (role != Qt::DisplayRole || !files || column == kName) return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const bool folder = files->isDir(source);
    switch (column) {
      case kSize: return folder ? QString() : locale_.formattedDataSize(files->size(source));
      // The index is in the type column, so the file name is read from its sibling in the name
      // column.
      case kType: return TypeName(files->fileName(source.siblingAtColumn(kName)), folder);
      case kModified: {
        const QDateTime at = files->lastModified(source);
        return at.isValid() ? locale_.toString(at, QLocale::ShortFormat) : QString();
      }
      default: return QIdentityProxyModel::data(index, role);
    }
  }

  QString TypeName(const QString& name, bool folder) const {
    // Every language other than French takes the English descriptions.
    const auto language =
        language_ == zforms::Language::kFrench ? zfiles::mime::Language::kFrench : zfiles::mime::Language::kEnglish;
    if (folder) return Q(zfiles::mime::Description("inode/directory", language));
    // The database's look-up walks its patterns: each name is looked up once.
    auto it = types_.find(name);
    // The cache is keyed by whole file name, not extension, so "a.txt" and "b.txt" are each looked
    // up once; it is mutable because data() is const.
    if (it == types_.end()) it = types_.insert(name, Q(zfiles::mime::FileTypeName(U(name), language)));
    return *it;
  }

  zforms::Language language_;
  QLocale locale_;
  mutable QHash<QString, QString> types_;
};

}  // namespace

void ShowFilesInLanguage(QFileDialog& dialog, zforms::Language language) {
  dialog.setLocale(LocaleOf(language));
  // The proxy is parented to the dialog and goes with it.
  dialog.setProxyModel(new FileColumnsInLanguage(language, &dialog));
}

QString ExtensionOfFilter(const QString& nameFilter) {
  const qsizetype open = nameFilter.lastIndexOf(QChar(u'('));
  const qsizetype close = nameFilter.lastIndexOf(QChar(u')'));
  // For "Channel Files (*.cdf)" the text between the last parentheses is "*.cdf"; a filter without
  // them is taken whole as its patterns.
  const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
  const QString first = patterns.trimmed().section(QChar(u' '), 0, 0, QString::SectionSkipEmpty);
  if (!first.startsWith(QStringLiteral("*."))) return {};
  const QString ext = first.mid(2);
  for (QChar c : ext)
    if (c == u'*' || c == u'?' || c == u'[' || c == u'.' || c == u'/' || c == u'\\') return {};
  return ext;
}

void AddExtensionOfChosenType(QFileDialog& dialog) {
  // The first call covers the filter selected before any choice; the connection's context is the
  // dialog, so the captured reference never outlives it.
  dialog.setDefaultSuffix(ExtensionOfFilter(dialog.selectedNameFilter()));
  On(&dialog, &QFileDialog::filterSelected, &dialog,
     [&dialog](const QString& filter) { dialog.setDefaultSuffix(ExtensionOfFilter(filter)); });
}

}  // namespace zqt
