/*
 * Holds the language the process follows and installs or removes Qt's French base translator to
 * match it. LanguageOfWindow answers from the form behind a widget's window, falling back to the
 * followed language. FollowLanguage changes the translator only when French-ness changes and an
 * application exists.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <memory>

#include "FormWindow.h"

namespace zqt {
namespace {
zforms::Language g_followed = zforms::Language::kEnglish;
std::unique_ptr<QTranslator> g_french;
bool g_frenchInstalled = false;
}  // namespace

QLocale LocaleOf(zforms::Language language) {
  return language == zforms::Language::kFrench ? QLocale(QLocale::French, QLocale::France)
                                               : QLocale(QLocale::English, QLocale::UnitedStates);
}

zforms::Language LanguageOfWindow(const QWidget* widget) {
  const auto* window = widget ? dynamic_cast<const FormWindow*>(widget->window()) : nullptr;
  // A null widget, a window that is not a FormWindow, or a detached one answers with the followed
  // language.
  if (!window || window->Detached()) return g_followed;
  return window->Form().TextLanguage();
}

void FollowLanguage(zforms::Language language) {
  g_followed = language;
  const bool french = language == zforms::Language::kFrench;
  // With no application yet the language is still recorded, and a later call installs the
  // translator.
  if (french == g_frenchInstalled || !QCoreApplication::instance()) return;
  if (french) {
    if (!g_french) {
      g_french = std::make_unique<QTranslator>();
      // Without the translation files the texts stay English.
      if (!g_french->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Dropping the failed translator means a later switch to French tries loading again, and
        // the installed flag stays false.
        g_french.reset();
        return;
      }
    }
    QCoreApplication::installTranslator(g_french.get());
  } else {
    // The translator is kept after removal, so switching back to French reuses it without loading.
    QCoreApplication::removeTranslator(g_french.get());
  }
  g_frenchInstalled = french;
}

zforms::Language FollowedLanguage() { return g_followed; }

}  // namespace zqt
