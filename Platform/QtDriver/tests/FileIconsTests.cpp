// The pictures of file rows: the icon of each file's MIME type from the icon theme, not one
// picture for every file of a kind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QTreeView>

#include "Controls/ListView.h"
#include "FileIcons.h"
#include "Forms/Form.h"
#include "ShownForm.h"

namespace {
namespace zc = zcontrols;

QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }

TEST(FileIcons, EachTypeHasTheIconOfItsMimeType) {
  zqt::UseDesktopIcons();  // what the driver does when it starts
  struct Case {
    const char* file;
    const char* icon;
    const char* generic;
  };
  for (const Case& c :
       {Case{"/site/index.htm", "text-html", "text-x-generic"}, Case{"notes.txt", "text-plain", "text-x-generic"},
        Case{"logo.gif", "image-gif", "image-x-generic"}, Case{"run.pl", "application-x-perl", "text-x-script"},
        Case{"data.zqxw", "application-octet-stream", "application-x-generic"}}) {
    QString generic;
    EXPECT_EQ(zqt::FileIconName(QString::fromUtf8(c.file), &generic).toStdString(), c.icon) << c.file;
    EXPECT_EQ(generic.toStdString(), c.generic) << c.file;
  }
  // The theme has pictures for these: a page, a text and a picture look different, and a page is
  // no longer the style's link icon.
  const QImage page = Picture(zqt::FileIcon("index.htm"));
  const QImage text = Picture(zqt::FileIcon("notes.txt"));
  const QImage image = Picture(zqt::FileIcon("logo.gif"));
  ASSERT_FALSE(page.isNull());
  EXPECT_NE(page, text);
  EXPECT_NE(page, image);
  EXPECT_NE(text, image);
  EXPECT_NE(page, Picture(QApplication::style()->standardIcon(QStyle::SP_FileLinkIcon)));
  // A file of no known type still shows a picture.
  EXPECT_FALSE(Picture(zqt::FileIcon("data.zqxw")).isNull());
}

class Files : public zforms::Form {
 public:
  Files() : Form(u"frmFiles") { List.Design().SetView(zc::lvwReport); }
  zforms::Ctl<zc::ListView> List{this, u"List"};
};

class FileRows : public zqt::testing::ShownFormTest<Files> {};

TEST_F(FileRows, ShowTheirFilesTypeIconsAndOtherRowsTheirPicture) {
  form->List->ColumnHeaders().Add(-1, u"", u"Name", 2880);
  for (const char16_t* name : {u"index.htm", u"notes.txt", u"news.htm"})
    form->List->ListItems().Add(-1, u"", name, zcom::Variant(), zcom::Variant(u"HtmlFile"));
  form->List->ListItems().Add(-1, u"", u"images", zcom::Variant(), zcom::Variant(u"Closed"));
  driver.Flush();
  auto* view = qobject_cast<QTreeView*>(driver.WidgetOf(&*form->List));
  ASSERT_NE(view, nullptr);
  auto icon = [&](int row) { return Picture(view->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>()); };
  // The picture the library names says "a file"; the name says which type.
  EXPECT_EQ(icon(0), Picture(zqt::FileIcon("index.htm")));
  EXPECT_EQ(icon(1), Picture(zqt::FileIcon("notes.txt")));
  EXPECT_NE(icon(0), icon(1));
  EXPECT_EQ(icon(0), icon(2));
  EXPECT_EQ(icon(3), Picture(QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon)));
}

}  // namespace
