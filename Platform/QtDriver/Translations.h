// The platform's own texts in the language of the window they belong to: Qt's translations of its
// dialogs' buttons and texts (message box, input box, save dialog, a text box's context menu) and
// the locale of dates. Qt's translator is process-wide, so the driver follows the language of the
// form whose window takes input and of the window a dialog opens over; the process's environment
// and default locale are left alone.
#pragma once
#include <QLocale>

#include "Forms/Form.h"

class QWidget;

namespace zqt {

// The locale of texts in that language (dates, numbers).
QLocale LocaleOf(zforms::Language language);
// The language of the form whose window holds `widget`; the language last followed when the
// widget belongs to no form's window (or is nullptr).
zforms::Language LanguageOfWindow(const QWidget* widget);
// Makes Qt's own texts speak that language from now on (French loads Qt's French translations
// once; English takes them out).
void FollowLanguage(zforms::Language language);
// The language last followed (English at first).
zforms::Language FollowedLanguage();

}  // namespace zqt
