// A field of one line in the platform's own dialogs (the input box's field, the save dialog's file
// name): the line ends a paste brings, CR, LF and CR LF alike, are left out, as the forms'
// single-line text boxes leave them out, and the caret stays after what was pasted. Without it
// such a field keeps them inside the name it returns (a file named "a\rb.cdf").
#pragma once

class QLineEdit;

namespace zqt {

void KeepToOneLine(QLineEdit& field);

}  // namespace zqt
