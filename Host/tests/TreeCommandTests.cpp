// zhost tree: the tag tree and the META list, printed node by node.
#include <gmock/gmock.h>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

using ::testing::HasSubstr;

// How many printed nodes have that image key (the third field).
int WithImage(const std::string& out, const std::string& image) {
  int count = 0;
  for (const std::string& line : Lines(out)) {
    auto first = line.find('\t');
    auto second = line.find('\t', first + 1);
    if (first != std::string::npos && second != std::string::npos &&
        line.compare(second + 1, image.size() + 1, image + "\t") == 0)
      ++count;
  }
  return count;
}

class ZhostTree : public ZhostTest {
 protected:
  void SetUp() override { Register(); }
};

TEST_F(ZhostTree, PrintsTheTagTreeInEitherLanguage) {
  Outcome fr = Run({"tree", "--set", "Language=1"});
  ASSERT_EQ(fr.exitCode, 0) << fr;
  std::vector<std::string> lines = Lines(fr.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Html\tHtml\tFerme\t-\tE\t6");
  EXPECT_EQ(lines[1], "  Structure de Documents\tStructure\tFerme\t-\t-\t6");
  EXPECT_EQ(lines[2], "    Type du Document\t-\tScriptObject\t59\t-\t-");
  EXPECT_EQ(fr.err, "");

  Outcome en = Run({"tree"});
  ASSERT_EQ(en.exitCode, 0) << en;
  EXPECT_EQ(Lines(en.out).size(), lines.size());  // the same nodes in English
  EXPECT_NE(en.out, fr.out);
}

TEST_F(ZhostTree, PrintsTheMetaList) {
  Outcome r = Run({"tree", "--meta", "--set", "Language=1"});
  ASSERT_EQ(r.exitCode, 0) << r;
  ASSERT_FALSE(Lines(r.out).empty());
  EXPECT_EQ(Lines(r.out)[0], "Auteur du Document\tAuthor\tAuthor\tAuthor\t-\t-");
}

TEST_F(ZhostTree, NodesWithoutTheirImageAreLeftOut) {
  Outcome all = Run({"tree"});
  Outcome without = Run({"tree", "--without-image", "ScriptObject"});
  ASSERT_EQ(without.exitCode, 0) << without;
  EXPECT_GT(WithImage(all.out, "ScriptObject"), 100);
  EXPECT_EQ(WithImage(without.out, "ScriptObject"), 0);
  EXPECT_GT(WithImage(without.out, "ScriptProperty"), 0);  // the others stay
  EXPECT_LT(Lines(without.out).size(), Lines(all.out).size());
}

TEST_F(ZhostTree, RefusesBadArguments) {
  Outcome language = Run({"tree", "--set", "Language=french"});
  EXPECT_EQ(language.exitCode, 2) << language;
  EXPECT_EQ(language.out, "");
  EXPECT_THAT(language.err, HasSubstr("zhost tree: 'french' is not a value of Language. Language: 1 (French) or 2 "
                                      "(English)\n"));
  Outcome unexpected = Run({"tree", "--deep"});
  EXPECT_EQ(unexpected.exitCode, 2) << unexpected;
  EXPECT_THAT(unexpected.err, HasSubstr("zhost tree: unexpected argument '--deep'\n"));
  // An image key the list does not have (a key of the other list, a letter's case) would leave
  // every node as it is: refused with the keys of the list printed.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c :
       {Case{{"tree", "--without-image", "ferme"},
             "zhost tree: 'ferme' is not a value of --without-image. --without-image: Ferme, ScriptObject, Script, "
             "ScriptProperty or ScriptMethod\n"},
        Case{{"tree", "--without-image", "Ferme", "--meta"},
             "zhost tree: 'Ferme' is not a value of --without-image. --without-image: Author, Description, Keywords, "
             "Expires, Refresh, Reply-To or Pics\n"},
        // What was typed comes back escaped once, as in every other refusal.
        Case{{"tree", "--without-image", "F\\e\x1b"},
             "zhost tree: 'F\\\\e\\u001B' is not a value of --without-image. --without-image: Ferme, ScriptObject, "
             "Script, ScriptProperty or ScriptMethod\n"}}) {
    Outcome key = Run(c.args);
    EXPECT_EQ(key.exitCode, 2) << key;
    EXPECT_EQ(key.out, "");
    EXPECT_EQ(key.err, c.err);
  }
}

}  // namespace
}  // namespace zhost::test
