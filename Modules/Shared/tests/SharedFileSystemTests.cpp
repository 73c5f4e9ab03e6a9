/*
 * Tests of the folder-tree fill and the file texts. The text tests install a ztext::Locale and
 * restore the previous one afterwards. The AddSubFolders tests build real folders under a fresh
 * temporary directory, fill a tree whose top node's text is that directory, and compare node
 * texts, keys, full paths, images and flags.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Text/Locale.h"
#include "Shared/ModFileSystem.h"

using namespace zelmar::shared;
namespace zc = zcontrols;
namespace stdfs = std::filesystem;

namespace {

TEST(StripNullTest, CutsAtTheFirstNul) {
  struct Case {
    std::u16string in, out;
  };
  // The last case holds 259 NULs after "a"; only the text before the first one survives.
  const Case cases[] = {
      {std::u16string(u"abc\0def", 7), u"abc"},
      {u"abcdef", u"abcdef"},
      {std::u16string(u"\0abc", 4), u""},
      {u"", u""},
      {std::u16string(u"a\0\0", 3) + std::u16string(257, u'\0'), u"a"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripNull(c.in), c.out);
}

TEST(FileSizeTextTest, ThousandsPlusOne) {
  ztext::Locale l;
  l.thousandsSeparator = u',';
  ztext::Locale previous = ztext::SetLocale(l);
  struct Case {
    std::uint64_t bytes;
    std::u16string text;
  };
  // FileSizeText adds 0.5 to bytes / 1000, and the expected texts round that half up: 0 gives 0.5
  // to 1, 999 gives 1.499 to 1, 1000 gives 1.5 to 2, and 5000000000 gives 5000000.5 to 5,000,001.
  const Case cases[] = {{0, u"1 Ko"},    {999, u"1 Ko"},         {1000, u"2 Ko"},
                        {1500, u"2 Ko"}, {1234567, u"1,235 Ko"}, {5000000000ULL, u"5,000,001 Ko"}};
  for (const auto& c : cases) EXPECT_EQ(FileSizeText(c.bytes), c.text) << c.bytes;
  ztext::SetLocale(previous);
}

TEST(FileDateTextTest, TheLocalDateAloneInTheShortDateFormat) {
  ztext::Locale l;
  l.shortDate = u"dd/MM/yyyy";
  // Two hours east of UTC, so a late-evening UTC time falls on the next local day.
  l.utcOffsetMinutes = 120;
  ztext::Locale previous = ztext::SetLocale(l);
  // 28 March 1998, 11:45 UTC = 13:45 local.
  EXPECT_EQ(FileDateText(zfiles::FileTimeFromUnix(891085500)), u"28/03/1998");
  // 22:30 UTC is already the next day two hours east.
  EXPECT_EQ(FileDateText(zfiles::FileTimeFromUnix(891124200)), u"29/03/1998");
  EXPECT_EQ(FileDateText(0x8000000000000000ULL), u"");
  // A time the local conversion refuses leaves the local time at zero: 1 January 1601.
  EXPECT_EQ(FileDateText(0xFFFFFFFFFFFFFFFFULL), u"01/01/1601");
  ztext::SetLocale(previous);
}

class AddSubFoldersTest : public ::testing::Test {
 protected:
  // Each test gets its own temporary root, a two-image list, and a tree using "/" as
  // PathSeparator, so a node's FullPath equals the folder path that Fill reads.
  void SetUp() override {
    std::string t = (stdfs::temp_directory_path() / "zshared-XXXXXX").string();
    root_ = ::mkdtemp(t.data());
    images_ = zc::ImageList::Create();
    images_->Add(u"Closed");
    images_->Add(u"Open");
    tree_ = zc::TreeView::Create();
    tree_->SetImageList(images_.Get());
    tree_->SetPathSeparator(u"/");
  }
  void TearDown() override { stdfs::remove_all(root_); }
  void Dir(const std::string& rel) { stdfs::create_directories(root_ + "/" + rel); }
  // Every top node gets the key "Root", so one tree holds only one such node; the missing-folder
  // test uses a second tree.
  zc::Node& Top(const std::u16string& text) {
    return tree_->Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"Root"),
                              zcom::Variant(std::u16string_view(text)));
  }
  std::u16string RootU() const { return zcom::Utf8ToUtf16(root_); }
  std::vector<std::u16string> Collection() const {
    std::vector<std::u16string> v;
    for (auto* n : tree_->Nodes().All()) v.push_back(n->Text());
    return v;
  }

  std::string root_;
  zcom::ComPtr<zc::ImageList> images_;
  zcom::ComPtr<zc::TreeView> tree_;
};

TEST_F(AddSubFoldersTest, DepthFirstKeysImagesAndSortedDisplay) {
  Dir("b/inner");
  Dir("A");
  Dir(".hidden");
  Dir("empty");
  std::ofstream(root_ + "/file.txt") << "x";
  std::ofstream(root_ + "/b/page.htm") << "x";
  zc::Node& top = Top(RootU());
  // The image is passed as text and the selected image as a number; every child gets both
  // unchanged.
  AddSubFolders(*tree_, top, zcom::Variant(u"Closed"), zcom::Variant(std::int32_t{2}));

  // Depth first: b's sub-tree is in the tree before the next folder of the root.
  EXPECT_EQ(Collection(), (std::vector<std::u16string>{RootU(), u".hidden", u"A", u"b", u"inner", u"empty"}));
  // A key is the folder path, then the name, then "Dir": here the root's path, "/b/" and "inner".
  zc::Node& inner = tree_->Nodes().Item(RootU() + u"/b/innerDir");
  EXPECT_EQ(inner.Parent()->Text(), u"b");
  EXPECT_EQ(inner.FullPath(), RootU() + u"/b/inner");
  EXPECT_EQ(inner.Image().ToText(), u"Closed");
  EXPECT_EQ(inner.SelectedImage().I4Val(), 2);
  // Every filled node is sorted, the childless ones too; nothing is collapsed or expanded.
  for (auto* n : tree_->Nodes().All()) EXPECT_TRUE(n->Sorted()) << zcom::Utf16ToUtf8(n->Text());
  std::vector<std::u16string> shown;
  for (auto* n : top.DisplayedChildren()) shown.push_back(n->Text());
  // Folders whose names begin with a dot appear like any other, and the two files give no nodes.
  EXPECT_EQ(shown, (std::vector<std::u16string>{u".hidden", u"A", u"b", u"empty"}));
}

TEST_F(AddSubFoldersTest, ConverterVariantAddsNoImagesAndLeavesEveryFilledNodeCollapsed) {
  Dir("x/y");
  tree_->SetImageList(nullptr);
  zc::Node& top = Top(RootU());
  // Expanded beforehand, so the test shows that the converter variant collapses it.
  top.SetExpanded(true);
  AddSubFolders(*tree_, top, zfiles::ListSubFolders);
  ASSERT_EQ(tree_->Nodes().Count(), 3);
  for (auto* n : tree_->Nodes().All()) {
    EXPECT_FALSE(n->Expanded());
    EXPECT_TRUE(n->Sorted());
    EXPECT_TRUE(n->Image().IsMissing() || n->Image().IsEmpty());
  }
}

TEST_F(AddSubFoldersTest, ASymbolicLinkLoopEnds) {
  Dir("site/images");
  stdfs::create_directory_symlink(root_, root_ + "/site/images/back");
  zc::Node& top = Top(RootU());
  AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing());
  // The link back to the root is not followed, so images gets no child and the fill ends.
  EXPECT_EQ(Collection(), (std::vector<std::u16string>{RootU(), u"site", u"images"}));
}

TEST_F(AddSubFoldersTest, ATrailingSeparatorIsNotDoubledAndAMissingFolderGetsNoChildren) {
  Dir("sub");
  // The top text already ends with "/", so FolderPathOf adds none and the child's key is the root
  // + "/subDir".
  zc::Node& top = Top(RootU() + u"/");
  AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing());
  ASSERT_EQ(tree_->Nodes().Count(), 2);
  EXPECT_EQ(tree_->Nodes().Item(2).Key(), RootU() + u"/subDir");
  // The child's full path doubles the separator and is used as it stands.
  EXPECT_EQ(tree_->Nodes().Item(2).FullPath(), RootU() + u"//sub");

  zcom::ComPtr<zc::TreeView> other = zc::TreeView::Create();
  zc::Node& gone = other->Nodes().Add(zcom::Variant::Missing(), zcom::Variant::Missing(), zcom::Variant(u"R"),
                                      zcom::Variant(u"/no/such/folder"));
  AddSubFolders(*other, gone, zcom::Variant::Missing(), zcom::Variant::Missing());
  // Listing a folder that does not exist yields no names, yet the node still ends up Sorted.
  EXPECT_EQ(other->Nodes().Count(), 1);
  EXPECT_TRUE(gone.Sorted());
}

TEST_F(AddSubFoldersTest, OnlySlashSeparatesAndNamesThatDifferInCaseKeepDistinctKeys) {
  Dir("Images/a");
  Dir("images/b");
  Dir("x\\..\\..\\victim");  // one folder whose name holds backslashes
  // The last check shows that the full path built from this name still names the folder on disk.
  Dir("caf\xE9");            // a name that is not UTF-8
  zc::Node& top = Top(RootU());
  AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing());
  std::vector<std::u16string> paths;
  for (auto* n : tree_->Nodes().All()) paths.push_back(n->FullPath());
  // Siblings come in byte order of their names: "Images", "caf…", "images", then the backslash
  // name.
  EXPECT_EQ(paths, (std::vector<std::u16string>{RootU(), RootU() + u"/Images", RootU() + u"/Images/a",
                                                RootU() + u"/caf\xDCE9", RootU() + u"/images", RootU() + u"/images/b",
                                                RootU() + u"/x\\..\\..\\victim"}));
  EXPECT_EQ(tree_->Nodes().Item(2).Key(), RootU() + u"/ImagesDir");
  // "images" + "Dir" matches "ImagesDir" without case, so FreeKey gives it "#2".
  EXPECT_EQ(tree_->Nodes().Item(5).Key(), RootU() + u"/imagesDir#2");
  EXPECT_EQ(tree_->Nodes().Item(6).Key(), RootU() + u"/images/bDir");
  // Every full path names exactly the folder on the disk.
  for (auto* n : tree_->Nodes().All()) EXPECT_TRUE(stdfs::is_directory(zfiles::NativePath(n->FullPath())));
}

TEST_F(AddSubFoldersTest, AThousandSubFoldersAllBecomeNodes) {
  for (int i = 0; i < 1000; ++i) Dir("d" + std::to_string(i));
  zc::Node& top = Top(RootU());
  AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing());
  EXPECT_EQ(top.Children(), 1000);
}

TEST_F(AddSubFoldersTest, FillingANodeTwiceStopsAtTheDuplicateKey) {
  Dir("a");
  Dir("b");
  zc::Node& top = Top(RootU());
  AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing());
  // Cleared so the test can see whether the second fill reaches SetSorted, which comes after the
  // loop.
  top.SetSorted(false);
  // The first child's key already exists with exactly the same text, so FreeKey returns it and Add
  // throws before any node is added.
  EXPECT_THROW(AddSubFolders(*tree_, top, zcom::Variant::Missing(), zcom::Variant::Missing()), zcom::ComError);
  EXPECT_EQ(tree_->Nodes().Count(), 3);
  EXPECT_FALSE(top.Sorted()) << "the interrupted fill does not sort";
}

}  // namespace
