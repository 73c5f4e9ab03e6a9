/*
 * Stops Alt and logo-key chords that carry printable text from typing into a field. TypeNoChords
 * gives the field a filter, owned by the field, that takes each such key press and marks it
 * ignored.
 */
#include "ChordKeys.h"

#include <QKeyEvent>
#include <QObject>
#include <QWidget>

#include "EntryGuard.h"

namespace zqt {

namespace {

class ChordsTypeNothing : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* /*watched*/, QEvent* e) override {
    return Guarded(false, [e] {
      if (e->type() != QEvent::KeyPress || !IsChordText(*static_cast<QKeyEvent*>(e))) return false;
      e->ignore();  // the field's parents may still take it
      return true;
    });
  }
};

}  // namespace

bool IsChordText(const QKeyEvent& key) {
  // AltGr keys carry neither modifier, so they still type.
  if ((key.modifiers() & (Qt::AltModifier | Qt::MetaModifier)) == Qt::NoModifier) return false;
  const QString text = key.text();
  return !text.isEmpty() && text.front().isPrint();
}

void TypeNoChords(QWidget& field) { field.installEventFilter(new ChordsTypeNothing(&field)); }

}  // namespace zqt
