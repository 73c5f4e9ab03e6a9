// What a registry line may make a host load: only the library its line names by a full path.
// Each case runs zhost from a folder that holds a planted library under the name the line gives;
// the planted library marks its loading, so a case shows that nothing of it ever ran.
#include <gmock/gmock.h>
#include <sys/stat.h>

#include <string>

#include "ZhostRunner.h"

namespace zhost::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kProgId[] = "Planted.Class";
constexpr char kClsid[] = "{0A1B2C3D-0000-4000-8000-00000000C0DE}";

class RegistryLineTest : public ZhostTest {
 protected:
  RegistryLineTest() {
    Program().SetWorkingFolder(Dir());
    Program().SetEnv("PLANTED_MARKER", Marker().string());
    Program().SetEnv("LD_LIBRARY_PATH", Dir().string());  // where a bare name would be found
    fs::create_directories(Dir() / "elsewhere");          // for a path that goes up from it
  }
  fs::path Marker() const { return Dir() / "planted-code-ran"; }
  // Puts the planted library at `name` (below the test's folder when relative).
  void Plant(const std::string& name) const {
    const fs::path at = Dir() / name;
    fs::create_directories(at.parent_path());
    fs::copy_file(PLANTED_LIB, at, fs::copy_options::overwrite_existing);
  }
  void WriteRegistry(const std::string& text) const {
    WriteFile(RegistryFile(), text);
    ::chmod(RegistryFile().c_str(), 0600);
  }
  // Registers the built libraries; gives the registry file (each line ending in LF), and the line of
  // `progId` and its class id.
  std::string Registered(const std::string& progId, std::string* line, std::string* clsid) {
    Register();
    std::string text;
    for (const std::string& l : Lines(ReadFile(RegistryFile()))) {
      text += l + "\n";
      if (l.starts_with(progId + "\t")) *line = l;
    }
    if (!line->empty()) *clsid = line->substr(line->find('\t') + 1, 38);
    return text;
  }
  static std::string Line(const std::string& library, const std::string& end = "\n") {
    return std::string(kProgId) + "\t" + kClsid + "\t" + library + end;
  }
};

TEST_F(RegistryLineTest, ALineWithoutAFullLibraryPathIsDamagedAndNothingIsLoadedForIt) {
  const std::string dir = Dir().string();
  struct Case {
    const char* what;
    std::string planted;  // where the planted library lies (below the test's folder)
    std::string line;     // the registry file
    std::string reason;   // what the failure says of the line
  };
  const Case cases[] = {
      {"relative", "zelmar/libEditActions.so", Line("zelmar/libEditActions.so"), "is not a full path"},
      {"bare name", "libplanted.so", Line("libplanted.so"), "is not a full path"},
      {"relative, CR LF", "zelmar/libEditActions.so\r", Line("zelmar/libEditActions.so", "\r\n"),
       "'zelmar/libEditActions.so' is not a full path"},
      {"'..' component", "zelmar/libEditActions.so", Line(dir + "/elsewhere/../zelmar/libEditActions.so"),
       "has a '.' or '..' component"},
      {"NUL", "zelmar/libEditActions.so", Line(dir + "/zelmar/libEditActions.so" + std::string(1, '\0') + "x"),
       "holds a control character"},
      {"CR inside", "zelmar/lib\rEditActions.so", Line(dir + "/zelmar/lib\rEditActions.so"),
       "lib\\rEditActions.so' holds a control character"},
      {"not a regular file", "", Line("/dev/null"), "'/dev/null' names something that is not a regular file"},
      {"a device", "", Line("/dev/zero"),
       "line 1 names 'Planted.Class' but is damaged: the library path '/dev/zero' names something that is not a "
       "regular file"},
      {"a folder", "", Line(dir),
       "line 1 names 'Planted.Class' but is damaged: the library path '" + dir +
           "' names something that is not a regular file"},
      {"ProgID ending in CR", "zelmar/libEditActions.so",
       std::string(kProgId) + "\r\t" + kClsid + "\t" + dir + "/zelmar/libEditActions.so\n",
       "line 1 names 'Planted.Class' but is damaged: its ProgID 'Planted.Class\\r' holds a control character"},
      {"two lines, the first broken", "zelmar/libEditActions.so",
       Line("/nonexistent/libbroken.so") + Line(dir + "/zelmar/libEditActions.so"),
       "names 'Planted.Class' on 2 lines (line 1; line 2), where one is allowed"},
      {"two lines, the first damaged", "zelmar/libEditActions.so",
       Line("zelmar/libEditActions.so") + Line(dir + "/zelmar/libEditActions.so"),
       "on 2 lines (line 1, damaged: the library path 'zelmar/libEditActions.so' is not a full path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(Marker());
    if (!c.planted.empty()) Plant(c.planted);
    WriteRegistry(c.line);
    Outcome r = Run({"members", kProgId});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.err, HasSubstr(c.reason)) << r;
    EXPECT_THAT(r.err, HasSubstr("nothing is loaded for it")) << r;
    EXPECT_FALSE(fs::exists(Marker())) << "the planted library ran: " << r;
  }
}

// What a reason shows of a line that nobody could read right: a library path that ends in a blank
// is quoted, and `classes` lists a line naming a device as damaged, with its number.
TEST_F(RegistryLineTest, AReasonShowsTheLibraryPathAsItIs) {
  const std::string dir = Dir().string();
  Plant("zelmar/libEditActions.so");
  WriteRegistry(Line(dir + "/zelmar/libEditActions.so "));
  Outcome blank = Run({"members", kProgId});
  EXPECT_EQ(blank.exitCode, 1) << blank;
  EXPECT_THAT(blank.err, HasSubstr("cannot load '" + dir + "/zelmar/libEditActions.so '")) << blank;
  EXPECT_FALSE(fs::exists(Marker())) << "the planted library ran: " << blank;

  WriteRegistry(Line("/dev/zero"));
  Outcome classes = Run({"classes"});
  EXPECT_THAT(classes.err, HasSubstr("line 1 is damaged")) << classes;
}

// The CommonServices class that another class uses, named by two lines or a damaged one: creating
// that class gives the registry's own reason, naming the lines, not "not registered".
TEST_F(RegistryLineTest, AClassThatUsesCommonServicesNamesItsDamagedLines) {
  std::string services, clsid;
  const std::string text = Registered("ZelmarServices.CommonServices", &services, &clsid);
  ASSERT_FALSE(services.empty());
  const std::string extra[] = {services + "\r\n",
                               "ZelmarServices.CommonServices\t" + clsid + "\tzelmar/libZelmarServices.so\n"};
  for (const std::string& second : extra) {
    SCOPED_TRACE(second);
    WriteRegistry(text + second);
    Outcome r = Run({"members", "ZelmarVeskRobot.Spider"});
    EXPECT_EQ(r.exitCode, 1) << r;
    EXPECT_THAT(r.err,
                HasSubstr("ZelmarServices.CommonServices, which this class uses, cannot be created: the registry"))
        << r;
    EXPECT_THAT(r.err, HasSubstr("on 2 lines")) << r;
    EXPECT_THAT(r.err, Not(HasSubstr("is not registered"))) << r;
  }
}

// `register` and `unregister` keep every line that is not of a class they change as it was (one a
// person wrote included), and name each damaged line of such a class that they replace or take out.
TEST_F(RegistryLineTest, RegisterKeepsOtherLinesAndNamesTheDamagedLinesItReplaces) {
  std::string editActions, clsid;
  const std::string text = Registered("ZelmarHtmlCtls.EditActions", &editActions, &clsid);
  ASSERT_FALSE(editActions.empty());
  const std::string mine = "# my own note\n" + Line("/opt/planted/libplanted.so") + Line("relative/libplanted.so");
  const std::string damaged = "ZelmarHtmlCtls.EditActions\t" + clsid + "\tzelmar/libEditActions.so";
  const std::string shown = "ZelmarHtmlCtls.EditActions\\t" + clsid + "\\tzelmar/libEditActions.so";  // escaped
  struct Case {
    const char* command;
    const char* said;
  } cases[] = {{"register", "registered now was replaced"}, {"unregister", "unregistered now was taken out"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    WriteRegistry(text + mine + damaged + "\n");
    Outcome r = Run({c.command});
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_THAT(r.err, HasSubstr(std::string("zhost ") + c.command + ": the damaged line of a class " + c.said + ": " +
                                 shown + "\n"))
        << r;
    EXPECT_THAT(ReadFile(RegistryFile()), HasSubstr(mine));
    EXPECT_THAT(ReadFile(RegistryFile()), Not(HasSubstr(damaged)));
  }
}

// `classes` lists a class as valid only when creating it can use its line: a registry saved with a
// byte-order mark reads its first line as the class it names, and a class named on two lines is
// listed as two damaged lines, not as two entries.
TEST_F(RegistryLineTest, ClassesListsWhatCreatingAClassUses) {
  std::string editActions, clsid;
  const std::string text = Registered("ZelmarHtmlCtls.EditActions", &editActions, &clsid);
  ASSERT_FALSE(editActions.empty());
  const std::string others =
      text.substr(0, text.find(editActions)) + text.substr(text.find(editActions) + editActions.size() + 1);
  struct Case {
    const char* what;
    std::string registry;
    bool created;  // EditActions is created, and listed
  } cases[] = {
      {"byte-order mark before its line", "\xEF\xBB\xBF" + editActions + "\n" + others, true},
      {"named on two lines", editActions + "\n" + others + editActions + "\n", false},
      {"named on two lines, by its ProgID in another case",
       editActions + "\n" + others + "zelmarhtmlctls.editactions\t{0A1B2C3D-0000-4000-8000-0000000000F1}\t/opt/x.so\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteRegistry(c.registry);
    Outcome classes = Run({"classes"});
    EXPECT_EQ(classes.exitCode, 0) << classes;
    Outcome members = Run({"members", "ZelmarHtmlCtls.EditActions"});
    EXPECT_EQ(members.exitCode, c.created ? 0 : 1) << members;
    if (c.created) {
      EXPECT_THAT(classes.out, StartsWith(editActions + "\n")) << classes;
      EXPECT_THAT(classes.err, Not(HasSubstr("damaged"))) << classes;
    } else {
      EXPECT_THAT(classes.out, Not(HasSubstr("ZelmarHtmlCtls.EditActions\t"))) << classes;
      EXPECT_THAT(classes.err, HasSubstr("line 1 is damaged")) << classes;
      EXPECT_THAT(members.err, HasSubstr("on 2 lines")) << members;
    }
  }
}

TEST_F(RegistryLineTest, ALineEndingInCrLfReadsAsTheLine) {
  Register();
  std::string text;
  for (const std::string& line : Lines(ReadFile(RegistryFile()))) text += line + "\r\n";
  WriteRegistry(text);
  Outcome r = Run({"members", "ZelmarHtmlCtls.EditActions"});
  EXPECT_EQ(r.exitCode, 0) << r;
  EXPECT_THAT(r.out, HasSubstr("GetCmdString\t")) << r;
  Outcome classes = Run({"classes"});
  EXPECT_THAT(classes.out, Not(HasSubstr("\r"))) << classes;
  EXPECT_THAT(classes.err, Not(HasSubstr("damaged"))) << classes;
}

}  // namespace
}  // namespace zhost::test
