// The save dialog's filters: each description as the code gives it, its patterns added only
// when it does not already end with them; the chosen type's extension added to a bare name.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

#include "QtDriver.h"
#include "RealUser.h"
#include "SaveDialog.h"

namespace {
using zqt::testing::RealUser;

// The six filters are joined into one string of description|patterns pairs. Each description must
// appear as given, with " (patterns)" added only when it does not already end with them, and
// semicolons shown as spaces. For example, "Text files|*.txt" shows as "Text files (*.txt)". The
// match ignores case, so "Robots (*.TXT)|*.txt" stays as it is.
TEST(SaveDialog, FiltersShowTheDescriptionOnceWithItsPatterns) {
  struct Case {
    const char16_t* filter;  // description|patterns
    const char* shown;
  };
  const std::vector<Case> cases = {
      {u"Channel Files (*.cdf)|*.cdf", "Channel Files (*.cdf)"},
      {u"All Files (*.*)|*.*", "All Files (*.*)"},
      {u"Text files|*.txt", "Text files (*.txt)"},
      {u"Web pages|*.htm;*.html", "Web pages (*.htm *.html)"},
      {u"Web pages (*.htm;*.html)|*.htm;*.html", "Web pages (*.htm *.html)"},
      {u"Robots (*.TXT)|*.txt", "Robots (*.TXT)"},
  };
  std::u16string filter;
  QStringList expected;
  for (const Case& c : cases) {
    // The pipe goes only between entries, so there is no leading empty field and the pairs stay
    // aligned.
    filter += (filter.empty() ? u"" : u"|") + std::u16string(c.filter);
    expected << QString::fromUtf8(c.shown);
  }
  zqt::QtDriver driver;
  QStringList shown;
  QString selected;
  RealUser user;
  // The handler runs once the dialog is up: it records the filter list and the selection, then
  // rejects, so ShowSave must return no value.
  user.On("SaveDialog", [&](QWidget& w) {
    auto* dialog = qobject_cast<QFileDialog*>(&w);
    ASSERT_NE(dialog, nullptr);
    shown = dialog->nameFilters();
    selected = dialog->selectedNameFilter();
    dialog->reject();
  });
  zforms::SaveRequest r;
  r.title = u"Save";
  r.filter = filter;
  // filterIndex counts from one, so 2 selects All Files, which is expected[1].
  r.filterIndex = 2;
  r.fileName = u"index.cdf";
  EXPECT_FALSE(driver.ShowSave(r).has_value());
  EXPECT_TRUE(user.Failures().empty());
  EXPECT_EQ(shown.join(u'|').toStdString(), expected.join(u'|').toStdString());
  EXPECT_EQ(selected.toStdString(), expected[1].toStdString());
}

}  // namespace

namespace {

// A name typed without an extension gets the chosen type's; a name with one, or a type without a
// single extension, keeps the name as typed.
TEST(SaveDialog, ANameTypedWithoutExtensionGetsTheChosenTypes) {
  struct Case {
    const char* typed;
    // filterIndex counts from one here too.
    int filterIndex;  // 1: Channel Files, 2: All Files
    const char* saved;
  };
  // With Channel Files, a bare "mychannel" gains ".cdf", while "notes.txt" keeps its own
  // extension. All Files has no single extension, so the bare name is saved as typed.
  const Case cases[] = {{"mychannel", 1, "mychannel.cdf"},
                        {"mychannel.cdf", 1, "mychannel.cdf"},
                        {"notes.txt", 1, "notes.txt"},
                        {"mychannel", 2, "mychannel"}};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  zqt::QtDriver driver;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh RealUser on each pass, so the handler captures this case and Failures holds only its
    // problems.
    RealUser user;
    user.On("SaveDialog", [&](QWidget& w) {
      QWidget* edit = RealUser::Find(w, "fileNameEdit");
      ASSERT_NE(edit, nullptr);
      // Ctrl+A selects whatever the edit already holds so the typed name replaces it; Return then
      // accepts the dialog.
      QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
      RealUser::Type(edit, QString::fromUtf8(c.typed));
      QTest::keyClick(edit, Qt::Key_Return);
    });
    zforms::SaveRequest r;
    r.title = u"Save";
    r.filter = u"Channel Files (*.cdf)|*.cdf|All Files (*.*)|*.*";
    r.filterIndex = static_cast<std::int16_t>(c.filterIndex);
    // The dialog opens in the temporary directory, so the saved path is dir.filePath of the
    // expected name.
    r.initDir = dir.path().toStdU16String();
    const auto saved = driver.ShowSave(r);
    // Problems met inside the handler are reported here before the result is checked.
    for (const auto& f : user.Failures()) ADD_FAILURE() << f;
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(QString::fromStdU16String(*saved).toStdString(), dir.filePath(QString::fromUtf8(c.saved)).toStdString());
  }
}

// The extension is the first pattern's, so "*.htm *.html" gives "htm". It is empty for a wildcard
// extension, no extension, two dots or no pattern at all.
TEST(SaveDialog, TheExtensionOfAFilter) {
  EXPECT_EQ(zqt::ExtensionOfFilter("Channel Files (*.cdf)").toStdString(), "cdf");
  EXPECT_EQ(zqt::ExtensionOfFilter("Web pages (*.htm *.html)").toStdString(), "htm");
  for (const char* none : {"All Files (*.*)", "Everything (*)", "Backups (*.b?k)", "Odd (*.tar.gz)", "No patterns ()"})
    EXPECT_EQ(zqt::ExtensionOfFilter(none).toStdString(), "") << none;
}

}  // namespace
