// Invariants of the text catalogue: which members are single-text, the filter syntax, blanks at
// either end, line breaks, access-key markers, and the spot values that matter to the host.
#include <algorithm>
#include <map>
#include <set>

#include "Support.h"

using namespace loctest;
using namespace zelmar::localizer;

namespace {

// Both texts of every fixed no-argument text member (the built ones left out).
struct Texts {
  std::u16string fr, en;
};
// Builds the map once, on the first call, through a lambda that initializes a function-local
// static; every later test reads the same map. Because it is a std::map, the loops below visit
// members in name order, not in interface order.
const std::map<std::string, Texts>& Catalogue() {
  static const std::map<std::string, Texts> all = [] {
    std::map<std::string, Texts> m;
    // A single object answers every lookup, because Text is given the language for each call.
    auto obj = NewObject();
    for (const auto& name : PlainTextMethods()) {
      // These two are skipped so that the count of 480 and the exact fr/en comparisons cover only
      // members whose answers are fixed. TXT_CREATED_BY can also fail outright, as
      // CreditLineFailureIsSilent shows.
      if (name == "LOCAL_DATE" || name == "TXT_CREATED_BY") continue;
      auto u = Utf8ToUtf16(name);
      // Each entry stores the French answer first and the English answer second, so the loops
      // below number them 1 and 2.
      m[name] = Texts{Text(obj.Get(), u, xvFrench), Text(obj.Get(), u, xvEnglish)};
    }
    return m;
  }();
  return all;
}

// rfind starting at position 0 can only match at index 0, so this is a prefix test. For example,
// StartsWith("FT_DB_TEXT", "FT_") is true and StartsWith("XFT_", "FT_") is false.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Starts with one empty field, so the number of fields is always one more than the number of
// separators. An empty text gives {""}, "a||b" gives {"a", "", "b"}, and a trailing separator
// leaves an empty last field: "*.map|" gives {"*.map", ""}.
std::vector<std::u16string> Split(const std::u16string& s, char16_t sep) {
  std::vector<std::u16string> out(1);
  for (char16_t c : s) {
    if (c == sep)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

TEST(LocalizerCatalogue, CoversEveryFixedTextMember) {
  EXPECT_EQ(Catalogue().size(), 480u);  // 477 texts and the three web addresses
}

TEST(LocalizerCatalogue, ExactlyTheSingleTextMembersAnswerOneText) {
  std::set<std::string> expected = {"FT_CERN",
                                    "FT_NCSA",
                                    "ID_GB_COPYRIGHT",
                                    "ID_BTN_OK_M",
                                    "ID_PICS_VIOLENCE",
                                    "ID_META_DESCRIPTION",
                                    "ID_SETTINGS_CAPTION",
                                    "ID_SETTINGS_TAB_MENUS",
                                    "ID_SETTINGS_STARTUP_TOOLBARS_STANDARD",
                                    "ID_SETTINGS_STARTUP_INTERFACE",
                                    "ID_SETTINGS_SERVER_HTTP_PORT",
                                    "ID_SETTINGS_SERVER_FTP_PORT",
                                    "ID_DB_DOCUMENTS",
                                    "ID_DB_DOCUMENT",
                                    "ID_DB_LV_TABLES",
                                    "ID_DB_LV_TYPE",
                                    "ID_DB_TABLE_ALIGN",
                                    "ID_DB_TABLE_CAPTION_ALIGN",
                                    "ID_PJ_PP_TYPE",
                                    "ID_PJ_PP_CONTENT_TYPE",
                                    "ID_MNU_PROJECT_FILE_NEW_BLANK",
                                    "ID_LV_TYPE",
                                    "ID_LV_CONTENT_TYPE"};
  // A member counts as single-text when its French and English answers are equal. The FT_DB_ and
  // CN_ families are counted apart so the expected set can stay short.
  std::set<std::string> single;
  std::size_t ftDb = 0, cn = 0;
  for (const auto& [name, t] : Catalogue()) {
    if (t.fr != t.en) continue;
    if (StartsWith(name, "FT_DB_"))
      ++ftDb;
    else if (StartsWith(name, "CN_"))
      ++cn;
    else
      single.insert(name);
  }
  // Set equality fails both on a missing member and on an unexpected extra one.
  EXPECT_EQ(single, expected);
  // The FT_ group in InterfaceTests holds 23 FT_DB_ members, so 21 equal pairs leave exactly the
  // two checked below.
  EXPECT_EQ(ftDb, 21u);  // FT_DB_ACCESS to FT_DB_PARADOX_3X; FT_DB_DEFINITION and FT_DB_TEXT have two
  // This matches the 23 CN_DB_ members of their interface group, so every CN_ member answers the
  // same text in both languages.
  EXPECT_EQ(cn, 23u);
  EXPECT_NE(Catalogue().at("FT_DB_DEFINITION").fr, Catalogue().at("FT_DB_DEFINITION").en);
  EXPECT_NE(Catalogue().at("FT_DB_TEXT").fr, Catalogue().at("FT_DB_TEXT").en);
}

TEST(LocalizerCatalogue, FiltersSplitIntoDescriptionPatternPairs) {
  const std::set<std::string> endInBar = {
      "FT_OPENDOC", "FT_TEMPLATE", "FT_INSERTTEXT", "FT_SAVEDOC", "FT_DB_DEFINITION", "FT_SSI",     "FT_PICTURE",
      "FT_CERN",    "FT_NCSA",     "FT_ALL",        "FT_EXE",     "FT_MOVIE",         "FT_ACTIVEX", "FT_APPLET"};
  std::size_t filters = 0;
  for (const auto& [name, t] : Catalogue()) {
    if (!StartsWith(name, "FT_")) continue;
    ++filters;
    // Pointers to the two stored strings let one loop body check both languages without copying
    // them.
    for (const auto* text : {&t.fr, &t.en}) {
      // The trace attaches the member name and the offending text to every failure raised in this
      // iteration.
      SCOPED_TRACE(name + " " + Utf16ToUtf8(*text));
      auto fields = Split(*text, u'|');
      // Ending in '|' must match membership in endInBar exactly, in both languages.
      EXPECT_EQ(text->back() == u'|', endInBar.count(name) == 1);
      if (text->back() == u'|') {
        // Split leaves an empty field after a trailing bar. For "Tous (*.*)|*.*|" the fields are
        // {"Tous (*.*)", "*.*", ""}, and popping the last one leaves one description and pattern
        // pair.
        EXPECT_TRUE(fields.back().empty());
        fields.pop_back();
      }
      // This is an ASSERT rather than an EXPECT because the loop below reads fields[i + 1], which
      // would run past the end on an odd count.
      ASSERT_EQ(fields.size() % 2, 0u);
      for (std::size_t i = 0; i < fields.size(); i += 2) {
        const auto& description = fields[i];
        const auto& pattern = fields[i + 1];
        EXPECT_NE(description.find(u'('), std::u16string::npos);
        EXPECT_EQ(description.back(), u')');
        ASSERT_FALSE(pattern.empty());
        // Each ';'-separated pattern must hold a wildcard, with "FILE.DDF" as the only literal
        // name allowed. For example, "*.map;*.imp" splits into two patterns, each with a '*'.
        for (const auto& p : Split(pattern, u';'))
          EXPECT_TRUE(p.find(u'*') != std::u16string::npos || p == u"FILE.DDF") << Utf16ToUtf8(p);
      }
    }
  }
  // 49 equals the size of the FT_ group in InterfaceTests, so no filter member is skipped.
  EXPECT_EQ(filters, 49u);
}

TEST(LocalizerCatalogue, BlanksAtEitherEndWhereTheTextsCarryThem) {
  // (member, language) pairs whose text begins with a blank.
  const std::set<std::pair<std::string, int>> leading = {
      {"DG_SAVEAS", 2},      {"DG_SAVEIN", 2},      {"MG_FR_REPLACE_NUMBER", 1}, {"MG_FR_REPLACE_NUMBER", 2},
      {"MG_ERROR_EMAIL", 1}, {"MG_ERROR_EMAIL", 2}, {"ID_GB_COPYRIGHT", 1},      {"ID_GB_COPYRIGHT", 2}};
  std::set<std::pair<std::string, int>> gotLeading;
  for (const auto& [name, t] : Catalogue()) {
    // lang runs 1 then 2, matching the fr-then-en order above and the values of xvFrench and
    // xvEnglish.
    int lang = 1;
    for (const auto* text : {&t.fr, &t.en}) {
      if (text->front() == u' ') gotLeading.insert({name, lang});
      // A text may begin with at most one blank.
      EXPECT_NE(text->substr(0, 2), u"  ") << name;
      // A text that ends in a blank is a label ("...: ") or the start of a longer message.
      if (text->back() == u' ' && name != "MG_FR_CANT_FIND") {
        // substr(size - 2) takes the last two characters of the text.
        EXPECT_EQ(text->substr(text->size() - 2), u": ") << name << " " << lang;
      }
      ++lang;
    }
  }
  EXPECT_EQ(gotLeading, leading);
  EXPECT_EQ(Catalogue().at("MG_FR_CANT_FIND").en, u"Cannot find ");
  // This label ends in ": " too, with an extra blank before the colon.
  EXPECT_EQ(Catalogue().at("MG_URLMGR_URLFOUND").en, u"Url Found : ");
  for (const char* label :
       {"ID_SETTINGS_USER_NAME", "ID_SETTINGS_USER_EMAIL", "ID_SETTINGS_SERVER_HTTP_NAME",
        "ID_SETTINGS_SERVER_HTTP_ADDRESS", "ID_SETTINGS_SERVER_HTTP_PORT", "ID_SETTINGS_SERVER_FTP_NAME",
        "ID_SETTINGS_SERVER_FTP_ADDRESS", "ID_SETTINGS_SERVER_FTP_PORT", "ID_PJ_LBL_NAME", "ID_PJ_LBL_LOCALDIR",
        "ID_PJ_LBL_HTTP_ROOT", "ID_PJ_LBL_FTP_ROOT", "ID_PJ_LBL_FTP_LOGIN", "ID_PJ_LBL_DATE_CREATED", "ID_PJ_PP_TYPE",
        "ID_PJ_PP_FOLDER", "ID_PJ_PP_CONTENT_TYPE", "ID_PJ_PP_LENGTH", "ID_PJ_PP_DATE_TIME"}) {
    const auto& t = Catalogue().at(label);
    // Both languages of each listed label must end in ": ". Several of these are single-text
    // members, so they repeat one string.
    EXPECT_TRUE(t.fr.ends_with(u": ") && t.en.ends_with(u": ")) << label;
  }
}

TEST(LocalizerCatalogue, LineBreaksAreCrLfInsideMessagesOnly) {
  const std::set<std::string> twoLinesFr = {"MG_ERROR_FILE_OPEN_CANT_SAVE",
                                            "MG_ERROR_FILE_OPEN_CHOOSE_ANOTHER",
                                            "MG_QUESTION_REMOVE_TAGS",
                                            "MG_ERROR_FOLDER_CANT_DELETE_FILE_OPENED",
                                            "MG_ERROR_FOLDER_CANT_RENAME_FILE_OPENED",
                                            "MG_HTML_NOFRAMES_REQUIRED",
                                            "MG_DB_EXCLUSIVE_ACCESS",
                                            "MG_DB_TABLE_EXCLUSIVE"};
  const std::set<std::string> twoLinesEn = {"MG_ERROR_FOLDER_CANT_DELETE_FILE_OPENED",
                                            "MG_ERROR_FOLDER_CANT_RENAME_FILE_OPENED", "MG_HTML_NOFRAMES_REQUIRED"};
  // Comments that end with their line break; the link comments add a rule line.
  const std::map<std::string, std::size_t> endWithBreak = {{"TXT_CMT_HEAD", 1},     {"TXT_CMT_BODY", 1},
                                                           {"TXT_CMT_HEADING", 1},  {"TXT_CMT_IMAGES", 1},
                                                           {"TXT_CMT_INTLINKS", 2}, {"TXT_CMT_EXTLINKS", 2}};
  for (const auto& [name, t] : Catalogue()) {
    int lang = 1;
    for (const auto* text : {&t.fr, &t.en}) {
      SCOPED_TRACE(name + " " + std::to_string(lang));
      std::size_t breaks = 0;
      // Counts CRLF pairs. A '\r' must be followed by '\n' and a '\n' must be preceded by '\r', so
      // a lone CR or LF fails. The two ASSERTs stop the test before it indexes past either end.
      for (std::size_t i = 0; i < text->size(); ++i) {
        if ((*text)[i] == u'\r') {
          ASSERT_LT(i + 1, text->size());
          EXPECT_EQ((*text)[i + 1], u'\n');
          ++breaks;
        } else if ((*text)[i] == u'\n') {
          ASSERT_GT(i, 0u);
          EXPECT_EQ((*text)[i - 1], u'\r');
        }
      }
      auto lines = endWithBreak.find(name);
      if (lines != endWithBreak.end()) {
        EXPECT_EQ(breaks, lines->second);
        // With one break the text ends at "-->\r\n". With two breaks it must continue with
        // "<hr>\r\n", as checked next.
        EXPECT_TRUE(text->ends_with(u"-->\r\n") || text->ends_with(u"-->\r\n<hr>\r\n"));
        if (lines->second == 2) {
          EXPECT_TRUE(text->ends_with(u"\r\n<hr>\r\n"));
        }
      } else {
        const auto& twoLines = lang == 1 ? twoLinesFr : twoLinesEn;
        // count(name) is 0 or 1, so this is the expected number of breaks. For example,
        // MG_ERROR_FILE_OPEN_CANT_SAVE expects 1 in French and 0 in English, which agrees with the
        // texts pinned in FrameTests.
        EXPECT_EQ(breaks, twoLines.count(name));
        // Apart from the comment members, a break may appear only inside a message, never at
        // either end.
        EXPECT_FALSE(text->starts_with(u"\r\n"));
        EXPECT_FALSE(text->ends_with(u"\r\n"));
      }
      ++lang;
    }
  }
  // This comment member carries no break and has two blanks after the opening marker.
  EXPECT_EQ(Catalogue().at("TXT_CMT_EMAIL").en, u"<!--  Your e-mail address -->");
}

TEST(LocalizerCatalogue, AccessKeyMarkers) {
  // "&&" (a literal ampersand) appears in one caption only.
  for (const auto& [name, t] : Catalogue()) {
    // True when either language contains "&&". It must be true for ID_SETTINGS_TAB_OLEDD and false
    // for every other member.
    bool both = t.fr.find(u"&&") != std::u16string::npos || t.en.find(u"&&") != std::u16string::npos;
    EXPECT_EQ(both, name == "ID_SETTINGS_TAB_OLEDD") << name;
  }
  // Counts every '&', so "&&" counts as two. The menu and button checks below therefore rely on no
  // literal ampersand appearing in those families.
  auto markers = [](const std::u16string& s) { return std::count(s.begin(), s.end(), u'&'); };
  // Menu captions carry one access letter each, but the English "C&u&t...".
  for (const auto& [name, t] : Catalogue()) {
    if (!StartsWith(name, "ID_MNU_")) continue;
    EXPECT_EQ(markers(t.fr), 1) << name;
    // Only ID_MNU_CUT has two markers in English ("C&u&t..."). Its French "C&ouper" still has one.
    EXPECT_EQ(markers(t.en), name == "ID_MNU_CUT" ? 2 : 1) << name;
  }
  for (const auto& [name, t] : Catalogue()) {
    // A member counts as marked if either language has any '&'.
    bool marked = markers(t.fr) + markers(t.en) > 0;
    if (StartsWith(name, "ID_BTN_")) {
      // Buttons carry a marker exactly when the name ends in "_M". For example, ID_BTN_OK_M is
      // "&Ok".
      EXPECT_EQ(marked, name.ends_with("_M")) << name;
    }
    if (StartsWith(name, "ID_TBR_") || StartsWith(name, "ID_FIELD_") || StartsWith(name, "ID_DB_LV_") ||
        StartsWith(name, "ID_FOLDER_") || StartsWith(name, "ID_META_")) {
      EXPECT_FALSE(marked) << name;
    }
    if (StartsWith(name, "ID_HTM_")) {
      // Every ID_HTM_ member except ID_HTM_COLORS is marked, as ID_HTM_ALINKCOLOR's "Lie&ns
      // Actifs" shows.
      EXPECT_EQ(marked, name != "ID_HTM_COLORS") << name;
    }
    if (StartsWith(name, "ID_LV_")) {
      EXPECT_EQ(markers(t.en), 0) << name;
      // ID_LV_WATERMARK is the only list caption with a marker, and only in French ("Image Fi&e").
      EXPECT_EQ(markers(t.fr), name == "ID_LV_WATERMARK" ? 1 : 0) << name;
    }
  }
  // Web-server captions: seven different access letters in each language.
  for (int lang : {1, 2}) {
    std::set<char16_t> letters;
    for (const char* n :
         {"ID_SETTINGS_SERVER_HTTP_NAME", "ID_SETTINGS_SERVER_HTTP_ADDRESS", "ID_SETTINGS_SERVER_HTTP_PORT",
          "ID_SETTINGS_SERVER_HTTP_DEFAULT", "ID_SETTINGS_SERVER_FTP_NAME", "ID_SETTINGS_SERVER_FTP_ADDRESS",
          "ID_SETTINGS_SERVER_FTP_PORT"}) {
      const auto& s = lang == 1 ? Catalogue().at(n).fr : Catalogue().at(n).en;
      auto at = s.find(u'&');
      ASSERT_NE(at, std::u16string::npos) << n;
      // Takes the letter after the first '&' in lower case. For example, "&Port: " gives 'p' and
      // "Por&t: " gives 't'. Seven captions yielding a seven-letter set means no two share an
      // access letter.
      letters.insert(static_cast<char16_t>(std::tolower(s[at + 1])));
    }
    EXPECT_EQ(letters, (std::set<char16_t>{u'm', u'r', u'p', u'i', u'n', u's', u't'}));
  }
}

TEST(LocalizerCatalogue, ContentRatingLevels) {
  for (const char* category : {"LANG", "NUDITY", "SEX", "VIOLENCE"}) {
    const auto& caption = Catalogue().at(std::string("ID_PICS_") + category);
    // The category caption itself has no period in English, while each of its five levels, 0 to 4,
    // ends with one. Four captions, twenty levels and ID_PICS_GENERATED make up the 25 members of
    // the ID_PICS_ group.
    EXPECT_EQ(caption.en.find(u'.'), std::u16string::npos);
    for (int level = 0; level <= 4; ++level) {
      const auto& t = Catalogue().at(std::string("ID_PICS_") + category + std::to_string(level));
      EXPECT_TRUE(t.fr.ends_with(u".") && t.en.ends_with(u".")) << category << level;
    }
  }
}

// Members whose texts differ in every language pair in these families.
TEST(LocalizerCatalogue, ListFolderAndFileCaptionsAllDiffer) {
  std::size_t n = 0;
  for (const auto& [name, t] : Catalogue()) {
    if (name == "ID_LV_PATH" || name == "ID_LV_BROWSER" || name == "ID_LV_NAME" || name == "ID_LV_OTHER" ||
        StartsWith(name, "ID_FOLDER_") || name == "ID_FILE_READONLY") {
      EXPECT_NE(t.fr, t.en) << name;
      ++n;
    }
  }
  // 18 is 4 ID_LV_ names, 13 ID_FOLDER_ members and ID_FILE_READONLY, the same sizes as their
  // interface group.
  EXPECT_EQ(n, 18u);
}

TEST(LocalizerCatalogue, SpotValues) {
  struct Spot {
    const char* member;
    const char* fr;
    const char* en;
  };
  const Spot spots[] = {
      {"FT_DB_EXCEL_50", "Excel 5.0 - 7.0 (*.xls)|*.xls", "Excel 5.0 - 7.0 (*.xls)|*.xls"},
      {"FT_DB_EXCEL_70", "Excel 7.0 (*.xls)|*.xls", "Excel 7.0 (*.xls)|*.xls"},
      {"FT_CERN", "ImageMap - Cern (*.map)|*.map|", "ImageMap - Cern (*.map)|*.map|"},
      {"FT_ALL", "Tous (*.*)|*.*|", "All Files (*.*)|*.*|"},
      {"DG_SAVEAS", "Enregistrer sous", " Save As"},
      {"CN_DB_MDBJET", "Moteur MDB JET", "Moteur MDB JET"},
      {"CN_DB_EXCEL_70", "Excel 5.0;", "Excel 5.0;"},
      {"CN_DB_SQL", "ODBC;", "ODBC;"},
      {"MG_FR_REPLACE_NUMBER", " remplacement(s) effectué(s).", " word(s) found and replaced."},
      {"MG_ERROR_FILE_ALREADY_EXISTS", "Ce fichier existe déjà  !!!", "This file already exists !!!"},
      {"MG_QUESTION_OVERWRITE_FILE", "Ce fichier existe déjà. Voulez-vous le remplacer ?",
       "This file already exists. Overwrite ?"},
      {"MG_QUESTION_DELETE_PROJECT", "Supprimer ce projet ?", "Delete this folder ?"},
      {"MG_ERROR_EMAIL", " n'est pas une adresse e-mail valide.", " isn't a valid e-mail."},
      {"ID_BTN_OK_M", "&Ok", "&Ok"},
      {"ID_BTN_NEXT_M", "Sui&vant", "&Next"},
      {"ID_GB_LANGUAGE", "Version Française / French Release", "English Release / Version Anglaise"},
      {"ID_PICS_VIOLENCE", "Violence", "Violence"},
      {"ID_META_DESCRIPTION", "Description", "Description"},
      {"ID_META_FEBRUARY", "Février", "February"},
      {"ID_SETTINGS_TAB_OLEDD", "Drag && Drop OLE", "OLE Drag && Drop"},
      {"ID_SETTINGS_SERVER_HTTP_PORT", "&Port: ", "&Port: "},
      {"ID_SETTINGS_SERVER_FTP_PORT", "Por&t: ", "Por&t: "},
      {"ID_DB_IDC_INPUT", "Saisie  de &Données", "Inp&ut Data Document"},
      {"ID_DB_TABLE_ROWS_VALIGN", "&2 Alignement Vertical:", "&2 Vertical Alignment: "},
      {"ID_DB_TABLE_ALIGN", "A&lignement: ", "A&lignement: "},
      {"ID_DB_TABLE_COLS", "Colonnes", "Rows"},
      {"ID_DB_HTML_DOCUMENT", "Document &Html: ", "&Html Document"},
      {"ID_LBL_FILENAME", "&Nom du fichier:", "&File name:"},
      {"TXT_DB_RECORDS_EXISTS", "<h2>Ces informations existent d&eacute;j&agrave; !!!</h2>",
       "<h2>This informations already exist !!!</h2>"},
      {"TXT_ALL_RIGHTS_RESERVED", "Tous droits r&eacute;serv&eacute;s.</center>", "All rights reserved.</center>"},
      {"TXT_SEND_EMAIL", "<center>Pour plus d'informations, merci d'envoyer un e-mail &agrave; <a href=",
       "<center>For more information, send an e-mail to <a href="},
      {"ID_PJ_LBL_NAME", "&Nom: ", "&Name: "},
      {"ID_MNU_CUT", "C&ouper", "C&u&t..."},
      {"ID_MNU_PROJECT_FILE_NEW_BLANK", "&Document...", "&Document..."},
      {"ID_MNU_ABOUT", "&A Propos de Zelmar Varnel...", "&About Zelmar Varnel..."},
      {"ID_LV_WATERMARK", "Image Fi&e", "Watermark"},
      {"ID_HTM_ALINKCOLOR", "Lie&ns Actifs", "&Active Links"},
  };
  // Each spot is compared whole, in both languages, so any change to a listed text fails here.
  for (const auto& s : spots) {
    const auto& t = Catalogue().at(s.member);
    EXPECT_EQ(t.fr, U(s.fr)) << s.member;
    EXPECT_EQ(t.en, U(s.en)) << s.member;
  }
  // Quirks of the filters, kept as they are.
  EXPECT_NE(Catalogue().at("FT_PICTURE").en.find(u"(*.gif)|*gif|"), std::u16string::npos);
  EXPECT_NE(Catalogue().at("FT_GLOBAL").fr.find(u"ImageMap CGI (*.map;*Imp)|*.map;*.imp"), std::u16string::npos);
  EXPECT_TRUE(Catalogue()
                  .at("FT_SOUND")
                  .en.starts_with(u"All Sounds (*.wav;*.au;*.snd;*.aif;*.ra;*.ram)|*.wav;*.au;*.snd;*.aif|"));
  // Pieces that repeat other members.
  EXPECT_EQ(Catalogue().at("MG_DB_WRONG_FILENAME").fr, Catalogue().at("MG_ERROR_INVALID_FILENAME").fr);
  EXPECT_EQ(Catalogue().at("MG_ERROR_INVALID_FOLDERNAME").en, Catalogue().at("MG_ERROR_INVALID_FILENAME").en);
  // The French question ends with a CRLF followed by the whole French MG_QUESTION_CONFIRM_DELETE
  // text, which is why it appears in twoLinesFr.
  EXPECT_TRUE(Catalogue()
                  .at("MG_QUESTION_REMOVE_TAGS")
                  .fr.ends_with(u"\r\n" + Catalogue().at("MG_QUESTION_CONFIRM_DELETE").fr));
  // Accented letters are single characters.
  EXPECT_EQ(Catalogue().at("ID_GB_INCLUDES").fr, u"Incl\u00FBt");
  // Every web address lives on the reserved example domain.
  for (const char* w : {"WWWHome", "WWWProducts", "WWWUpdates"}) {
    const auto& t = Catalogue().at(w);
    // The addresses differ between languages, but each must contain ".example/".
    EXPECT_NE(t.fr, t.en) << w;
    for (const auto* a : {&t.fr, &t.en}) EXPECT_NE(a->find(u".example/"), std::u16string::npos) << w;
  }
}
