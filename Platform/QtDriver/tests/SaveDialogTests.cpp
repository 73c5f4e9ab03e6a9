// The save dialog's filters: each description as the code gives it, its patterns added only
// when it does not already end with them.
#include <gtest/gtest.h>

#include <QFileDialog>

#include "QtDriver.h"
#include "RealUser.h"

namespace {
using zqt::testing::RealUser;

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
    filter += (filter.empty() ? u"" : u"|") + std::u16string(c.filter);
    expected << QString::fromUtf8(c.shown);
  }
  zqt::QtDriver driver;
  QStringList shown;
  QString selected;
  RealUser user;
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
  r.filterIndex = 2;
  r.fileName = u"index.cdf";
  EXPECT_FALSE(driver.ShowSave(r).has_value());
  EXPECT_TRUE(user.Failures().empty());
  EXPECT_EQ(shown.join(u'|').toStdString(), expected.join(u'|').toStdString());
  EXPECT_EQ(selected.toStdString(), expected[1].toStdString());
}

}  // namespace
