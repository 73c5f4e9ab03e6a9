// A field of one line.
//
// In the platform's own dialogs (the input box's field, the save dialog's file name) the line ends
// a paste brings, CR, LF and CR LF alike, are left out, as the forms' single-line text boxes leave
// them out, and the caret stays after what was pasted. Without it such a field keeps them inside
// the name it returns (a file named "a\rb.cdf").
//
// The window system's field holds 32,767 characters unless told otherwise, and silently cuts what
// goes past them: a text box's control then held a longer text than its field showed, and saved
// it. Every one-line field of ours holds the limit its control sets, or none.
#pragma once
#include <cstdint>

class QLineEdit;

namespace zqt {

void KeepToOneLine(QLineEdit& field);

// Makes `field` hold at most `limit` characters (UTF-16 units); 0: as many as it is given.
void LimitLength(QLineEdit& field, std::int32_t limit);

}  // namespace zqt
