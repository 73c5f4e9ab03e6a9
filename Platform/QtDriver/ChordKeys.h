// A chord with Alt is a command, never typed text. One that no access key of the window takes
// reaches the focused field as a key that carries its letter (Alt+X carries "x", Alt+Shift+X "X"),
// and a field of the window system types that letter: a user name became "ux" after Alt+X. Here
// such a key types nothing, and goes on to the field's parents as a key the field leaves.
//
// AltGr, the key many layouts type @ [ ] { } € with, is the level-3 shift, not Alt: its keys come
// with no modifier (or the group switch) and type their characters. The logo key's chords are
// commands too, as Alt's are.
#pragma once

class QKeyEvent;
class QWidget;

namespace zqt {

// Whether `key` is a chord with Alt or the logo key that carries printable text.
bool IsChordText(const QKeyEvent& key);

// Keeps the chords' text out of `field`, a field the window system edits by itself (the input
// box's, the save dialog's file name, a combo box's).
void TypeNoChords(QWidget& field);

}  // namespace zqt
