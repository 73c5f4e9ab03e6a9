#include "SaveDialog.h"

#include <QFileDialog>

namespace zqt {

QString ExtensionOfFilter(const QString& nameFilter) {
  const qsizetype open = nameFilter.lastIndexOf(QChar(u'('));
  const qsizetype close = nameFilter.lastIndexOf(QChar(u')'));
  const QString patterns = open >= 0 && close > open ? nameFilter.mid(open + 1, close - open - 1) : nameFilter;
  const QString first = patterns.trimmed().section(QChar(u' '), 0, 0, QString::SectionSkipEmpty);
  if (!first.startsWith(QStringLiteral("*."))) return {};
  const QString ext = first.mid(2);
  for (QChar c : ext)
    if (c == u'*' || c == u'?' || c == u'[' || c == u'.' || c == u'/' || c == u'\\') return {};
  return ext;
}

void AddExtensionOfChosenType(QFileDialog& dialog) {
  dialog.setDefaultSuffix(ExtensionOfFilter(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& filter) { dialog.setDefaultSuffix(ExtensionOfFilter(filter)); });
}

}  // namespace zqt
