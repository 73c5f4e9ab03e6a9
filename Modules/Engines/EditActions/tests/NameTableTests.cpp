// The name table and the CommandConstants member list: shape, counts and invariants.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EditActions.h"

using namespace zelmar::editactions;

namespace {

// One contiguous block of command values: the values at both ends, the enum member names expected
// there, and the start shared by its member names and by its name texts.
struct Family {
  std::int32_t first, last;
  const char* firstMember;
  const char* lastMember;
  const char* memberPrefix;        // "" when the family has none
  std::u16string_view namePrefix;  // empty when the family's names share no start
};

// The sixteen blocks run back to back from 1 to 1275, each starting one past the previous end,
// with no gap or overlap; 1196..1196 is a block of one. Only blocks from 197 on have a member
// prefix, and only those from 374 on have a text prefix.
const Family kFamilies[] = {
    {1, 10, "xvccCut", "xvccTyping", "", u""},
    {11, 23, "xvccBulletedListWizard", "xvccUserDefTag", "", u""},
    {24, 169, "xvccAbbreviation", "xvccWordBreak", "", u""},
    {170, 196, "xvccAbove", "xvccVec", "", u""},
    {197, 373, "xvccAtrAbove", "xvccAtrZIndex", "xvccAtr", u""},
    {374, 397, "xvccSsiBreak", "xvccSsiOdbcStatement", "xvccSsi", u"Ssi+ : "},
    {398, 639, "xvccJscAddClient", "xvccJscVoid", "xvccJsc", u"JavaScript : "},
    {640, 808, "xvccVbsDictionaryAdd", "xvccVbsXOr", "xvccVbs", u"Visual Basic Script : "},
    {809, 826, "xvccAspSign", "xvccAspTitle", "xvccAsp", u"ASP : "},
    {827, 1065, "xvccHomAlert", "xvccHomTopName", "xvccHom", u"Html Object Model : "},
    {1066, 1080, "xvccNcrAbsoluteTime", "xvccNcrWidthHint", "xvccNcr", u"NetCaster : "},
    {1081, 1166, "xvccLdsDatabasePrototype", "xvccLdsBlobBlobLink", "xvccLds", u"LiveWire : "},
    {1167, 1195, "xvccSmsClientProperty", "xvccSmsServerUnlock", "xvccSms", u"SMS : "},
    {1196, 1196, "xvccSecEnablePrivilege", "xvccSecEnablePrivilege", "xvccSec", u"Netscape Security : "},
    {1197, 1231, "xvccUtlFilePrototype", "xvccUtlSendMailSend", "xvccUtl", u"Utilities : "},
    {1232, 1275, "xvccCfnAbort", "xvccCfnUpdate", "xvccCfn", u"Cold Fusion : "},
};

// Comparing the substring avoids a throw when s is shorter than p: "xv" against "xvcc" yields
// "xv", which differs, so the result is false.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Every text of a command, one or two.
std::vector<std::u16string_view> TextsOf(const CommandName& e) {
  // A None entry yields no text, so loops over TextsOf never see one. The return after the switch
  // covers a kind value outside the four enumerators.
  switch (e.kind) {
    case NameKind::One: return {e.french};
    case NameKind::Pair:
    case NameKind::PairEn2: return {e.french, e.english};
    case NameKind::None: return {};
  }
  return {};
}

}  // namespace

// Tallies every command by kind: 1117 + 152 + 2 + 4 = 1275, the last value the next test still
// finds an entry for.
TEST(NameTable, KindsAddUpToTheFourCounts) {
  int one = 0, pair = 0, pairEn2 = 0, none = 0;
  std::vector<std::int32_t> en2, empty;
  for (std::int32_t c = kFirstCommand; c <= kLastCommand; ++c) {
    const CommandName* e = FindCommandName(c);
    // ASSERT rather than EXPECT, so a missing entry ends the test before e is dereferenced.
    ASSERT_NE(e, nullptr) << c;
    switch (e->kind) {
      case NameKind::One:
        ++one;
        EXPECT_FALSE(e->french.empty()) << c;
        break;
      case NameKind::Pair: ++pair; break;
      case NameKind::PairEn2:
        ++pairEn2;
        en2.push_back(c);
        break;
      case NameKind::None:
        ++none;
        empty.push_back(c);
        break;
    }
    // Both two-language kinds need two non-empty, distinct texts. A command whose text is the same
    // in both languages must therefore be stored as a single text.
    if (e->kind == NameKind::Pair || e->kind == NameKind::PairEn2) {
      EXPECT_LE(c, 192) << "two-language commands lie in 1..192";
      EXPECT_FALSE(e->french.empty()) << c;
      EXPECT_FALSE(e->english.empty()) << c;
      EXPECT_NE(e->french, e->english) << c;
    }
  }
  EXPECT_EQ(one, 1117);
  EXPECT_EQ(pair, 152);
  EXPECT_EQ(pairEn2, 2);
  EXPECT_EQ(none, 4);
  // Values are collected in ascending order, so the expected vectors list them in that order.
  EXPECT_EQ(en2, (std::vector<std::int32_t>{xvccObject, xvccObjectAttribute}));
  EXPECT_EQ(empty, (std::vector<std::int32_t>{184, 565, 572, 838}));
}

TEST(NameTable, OutsideOneTo1275ThereIsNoEntry) {
  // Covers zero, negatives, the first value past the table and both int32 extremes, with language
  // 0 as well as 1 and 2.
  for (std::int32_t c : {0, -1, 1276, 100000, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(FindCommandName(c), nullptr) << c;
    for (std::int32_t lang : {1, 2, 0}) EXPECT_TRUE(CommandText(c, lang).empty()) << c << " " << lang;
  }
  EXPECT_NE(FindCommandName(1), nullptr);
  EXPECT_NE(FindCommandName(1275), nullptr);
}

TEST(NameTable, FamiliesShareTheirCommonStart) {
  // The only names that break their family's start: two JavaScript operators written without
  // the blank before the colon.
  const std::set<std::int32_t> exceptions{xvccJscMultiplication, xvccJscLessThan};
  // Blocks with an empty text prefix are skipped. Inside the others a None entry is passed over,
  // and every other entry must be single-text.
  for (const Family& f : kFamilies) {
    if (f.namePrefix.empty()) continue;
    for (std::int32_t c = f.first; c <= f.last; ++c) {
      const CommandName* e = FindCommandName(c);
      ASSERT_NE(e, nullptr);
      if (e->kind == NameKind::None) continue;
      ASSERT_EQ(e->kind, NameKind::One) << c;
      // Requiring text after the prefix rejects a name that is the prefix alone. The two exception
      // texts lack the blank before the colon, so starts must be false for them.
      bool starts = e->french.starts_with(f.namePrefix) && e->french.size() > f.namePrefix.size();
      EXPECT_EQ(starts, !exceptions.contains(c)) << c;
    }
  }
  // One check uses language 2 and the other language 1; a single-text entry answers both with its
  // one text.
  EXPECT_EQ(CommandText(xvccJscMultiplication, 2), u"JavaScript: *");
  EXPECT_EQ(CommandText(xvccJscLessThan, 1), u"JavaScript: <");
}

TEST(NameTable, TextsAreShortAndUseOnlyTheFourAccentedLetters) {
  std::size_t longest = 0;
  std::int32_t longestCommand = 0;
  for (std::int32_t c = kFirstCommand; c <= kLastCommand; ++c) {
    const CommandName* e = FindCommandName(c);
    // The entry is dereferenced without a null check, which relies on the first test asserting an
    // entry for every value.
    for (std::u16string_view t : TextsOf(*e)) {
      // The strict > keeps the lowest-valued command among texts of equal greatest length.
      if (t.size() > longest) longest = t.size(), longestCommand = c;
      EXPECT_EQ(t.find(u'\0'), std::u16string_view::npos) << c;
      EXPECT_NE(t.front(), u' ') << c;
      for (char16_t ch : t) {
        // Below 0x80 only the space and above are allowed. Above it only à, è, é and ê are
        // allowed, and only in the French text of a two-language entry.
        if (ch < 0x80) {
          EXPECT_GE(ch, 0x20) << c;
          continue;
        }
        EXPECT_TRUE(ch == u'à' || ch == u'è' || ch == u'é' || ch == u'ê') << c;
        EXPECT_TRUE(e->kind != NameKind::One && t == e->french) << "accents only in French texts: " << c;
      }
    }
  }
  // The longest text is 60 UTF-16 units, and its English text is checked in full.
  EXPECT_EQ(longest, 60u);
  EXPECT_EQ(longestCommand, xvccLdsDBPoolConnectionStoredProcResultSetColumnName);
  EXPECT_EQ(CommandText(longestCommand, 2), u"LiveWire : DBPool.connection.storedProc.resultSet.columnName");
}

TEST(NameTable, MembersAreInValueOrderWithTheirFamilyPrefixes) {
  // Value 0 has a member name but, per the earlier test, no name entry; -1 and 1276 give null.
  EXPECT_STREQ(CommandMemberName(0), "xvccNone");
  EXPECT_EQ(CommandMemberName(-1), nullptr);
  EXPECT_EQ(CommandMemberName(1276), nullptr);
  std::set<std::string> seen;
  // Starting at 0 puts xvccNone in the uniqueness check. set::insert reports false in .second for
  // a name already seen.
  for (std::int32_t v = 0; v <= kLastCommand; ++v) {
    const char* name = CommandMemberName(v);
    ASSERT_NE(name, nullptr) << v;
    EXPECT_TRUE(StartsWith(name, "xvcc")) << name;
    EXPECT_TRUE(seen.insert(name).second) << "duplicate member " << name;
  }
  for (const Family& f : kFamilies) {
    EXPECT_STREQ(CommandMemberName(f.first), f.firstMember);
    EXPECT_STREQ(CommandMemberName(f.last), f.lastMember);
    // An empty member prefix means the block is checked only at its two ends.
    if (!*f.memberPrefix) continue;
    // Checks both ways: every member in the range has the prefix, and no member outside it does.
    for (std::int32_t v = 0; v <= kLastCommand; ++v)
      EXPECT_EQ(StartsWith(CommandMemberName(v), f.memberPrefix), v >= f.first && v <= f.last)
          << CommandMemberName(v) << " = " << v;
  }
  // The five math members among the math elements.
  for (std::int32_t v = 170; v <= 196; ++v)
    EXPECT_EQ(StartsWith(CommandMemberName(v), "xvccMath"), v >= 182 && v <= 186) << v;
}

TEST(NameTable, SpotValues) {
  // Equal French and English texts can only come from a single-text entry, since pairs must
  // differ.
  struct Case {
    std::int32_t command;
    std::u16string_view french, english;
  } cases[] = {
      {xvccCut, u"Couper", u"Cut"},
      {xvccDeleteText, u"Effacer", u"Delete"},
      {xvccDragDrop, u"Glisser-Déplacer", u"Drag && Drop"},
      {xvccInsertText, u"Insertion de Texte", u"Insert Text"},
      {xvccPaste, u"Coller", u"Paste"},
      {xvccMapWizard, u"Insertion d'ImageMap", u"ImageMap"},
      {xvccArgument, u"Argument", u"Argument"},
      {xvccBold, u"Gras", u"Bold"},
      {xvccExemple, u"Exemple", u"Exemple"},
      {xvccInlineQuote, u"Guillemêts", u"Inline Quote"},
      {xvccNoScript, u"Script : Option pour Navigateurs Incompatibles", u"No Script"},
      {xvccItem, u"Elément de Matrice", u"Item"},
      {xvccRow, u"Elément de Matrice", u"Row"},
      {xvccMathSuperscript, u"Math : Caractère Exposant", u"Math : Superscript"},
      {xvccSquareRoot, u"Racine Carrée", u"Square Root"},
      {xvccDDot, u"Ddot", u"Ddot"},
      {xvccAtrSource, u"Src", u"Src"},
      {xvccAtrOnClick, u"onClick", u"onClick"},
      {xvccAtrZIndex, u"Z-Index", u"Z-Index"},
      {xvccJscANDLogical, u"JavaScript : &&&&", u"JavaScript : &&&&"},
      {xvccJscAffectationDivision, u"JavaScript : /=", u"JavaScript : /="},
      {xvccJscStringLastIndexOf, u"JavaScript : String.lastindexOf", u"JavaScript : String.lastindexOf"},
      {xvccVbsIntegerDivision, u"Visual Basic Script : \\", u"Visual Basic Script : \\"},
      {xvccVbsConcatenation, u"Visual Basic Script : & ", u"Visual Basic Script : & "},
      {xvccVbsScriptEngine, u"Visual Basic Script : Script Engine", u"Visual Basic Script : Script Engine"},
      {xvccAspServerHtmlEncode, u"ASP : Server.HTMLEncode", u"ASP : Server.HTMLEncode"},
      {xvccHomFind, u"Html Object Model : Document.find", u"Html Object Model : Document.find"},
      {xvccNcrActive, u"NetCaster : Actice", u"NetCaster : Actice"},
      {xvccSecEnablePrivilege, u"Netscape Security : enablePrivilege", u"Netscape Security : enablePrivilege"},
      {xvccCfnUpdate, u"Cold Fusion : Update", u"Cold Fusion : Update"},
  };
  // Uses the named language constants where the other tests pass 1 and 2.
  for (const Case& c : cases) {
    EXPECT_EQ(CommandText(c.command, xvFrench), c.french) << c.command;
    EXPECT_EQ(CommandText(c.command, xvEnglish), c.english) << c.command;
  }
  // Texts shared between families.
  EXPECT_EQ(CommandText(xvccCode, 2), CommandText(xvccAtrCode, 2));
  EXPECT_EQ(CommandText(xvccSpan, 1), CommandText(xvccAtrSpan, 1));
  EXPECT_EQ(CommandText(xvccAbove, 2), CommandText(xvccAtrAbove, 2));
  EXPECT_EQ(CommandText(xvccHomDocumentHandleEvent, 2), CommandText(xvccHomHandleEvent, 2));
  // Two commands with matching member-name endings may still differ in text.
  EXPECT_NE(CommandText(xvccHomDocumentLocationReload, 2), CommandText(xvccHomLocationReload, 2));
}
