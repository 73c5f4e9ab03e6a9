// The Converter class and its windows, driven by the scripted user.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>

#include "Com/ComError.h"
#include "Com/Registry.h"
#include "Files/AtomicFile.h"
#include "Files/FileSystem.h"
#include "Controls/Screen.h"
#include "Converter.h"
#include "FileRewrite.h"
#include "Forms.h"
#include "Forms/ScriptedUser.h"
#include "Global.h"
#include "OtherPrograms.h"
#include "RegistryEnvironment.h"
#include "TempTree.h"

using namespace zelmar::converter;
namespace zc = zcontrols;

namespace {

// The global environment is registered during static initialization, so it is in place before any
// test runs. The returned pointer is kept only to force that registration.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new RegistryEnvironment("zconv", {ZELMAR_SERVICES_LIB}));

// The IUnknown from CreateConverter is wrapped with Attach and then queried for IID_Converter.
// Each call gives a separate object, and creating one resets the shared Language and FontName, as
// SharedModuleStateAndDefaults shows.
zcom::ComPtr<IConverter> NewConverter() {
  zcom::IUnknown* unk = nullptr;
  EXPECT_EQ(CreateConverter(&unk), zcom::S_OK);
  auto obj = zcom::ComPtr<zcom::IUnknown>::Attach(unk);
  return obj.As<IConverter>(IID_Converter);
}

// Each test gets a fresh temporary tree and a new converter. Because a new converter writes back
// the defaults, every test starts from the default language and font.
class ConverterUi : public TempTree {
 protected:
  void SetUp() override {
    TempTree::SetUp();
    conv_ = NewConverter();
  }
  // The hooks are set through free functions, not on the fixture, so they would outlive the test
  // unless they are cleared here. They are cleared before the converter is released and before the
  // tree is removed.
  void TearDown() override {
    hooks::SetWriteFault({});
    hooks::SetOpenFault({});
    hooks::SetBeforeFolderOpen({});
    hooks::SetAfterStep({});
    hooks::SetFileSystemType(0);
    conv_.Reset();
    TempTree::TearDown();
  }
  // An empty folder argument means the fixture's root. The path goes to the converter as a UTF-16
  // BStr that lives for the length of the call.
  zcom::HRESULT Verify(std::int32_t target, const std::string& folder = "") {
    zcom::BStr f(zcom::Utf8ToUtf16(folder.empty() ? root_.string() : folder));
    return conv_->VerifyFormat(f.Get(), target);
  }
  // Used after calls, including failing ones, to check that no window was left loaded.
  static bool AllUnloaded() {
    return !frmMessage().IsLoaded() && !frmMessage2().IsLoaded() && !frmConvert().IsLoaded();
  }

  // Any unexpected step, such as a window with no script, is reported as a test failure instead of
  // blocking.
  zforms::ScriptedUser user_{[](const std::string& m) { ADD_FAILURE() << m; }};
  zcom::ComPtr<IConverter> conv_;
};

// Column 0 is the item text, which is the file path. Subitem 1 is the type and subitem 2 the
// line-end format. Rows are 1-based, up to Count().
std::vector<std::u16string> Column(FrmConvert& f, int sub) {
  std::vector<std::u16string> out;
  auto& rows = f.lvFiles->ListItems();
  for (int i = 1; i <= rows.Count(); ++i) out.push_back(sub == 0 ? rows(i).Text() : rows(i).SubItems(sub));
  return out;
}

TEST_F(ConverterUi, ListsConvertsAndReports) {
  std::string html = Write("a.html", "<p>\r\nx</p>\r\n");
  Write("b.txt", "plain\nunix\n");
  Write("c.gif", "GIF89a\r\n");
  std::string deep = Write("sub/deeper/d.js", "a\rb\r");
  user_
      .OnForm<FrmConvert>(
          u"frmConvert",
          [&](FrmConvert& f) {
            EXPECT_EQ(f.Caption(), u"Zelmar Vesk.Files Converter");
            EXPECT_EQ(f.CPlatform->Text(), u"Unix");
            EXPECT_TRUE(f.CPlatform->Locked());
            // Only files whose line ends differ from the target are listed. b.txt is already Unix,
            // and c.gif is neither listed nor changed even though it holds CR LF. That leaves two
            // rows: a.html, then the nested d.js.
            EXPECT_EQ(Column(f, 0), (std::vector<std::u16string>{zcom::Utf8ToUtf16(html), zcom::Utf8ToUtf16(deep)}));
            // The format column names the detected style: CR LF shows as Dos and a bare CR as
            // Macintosh.
            EXPECT_EQ(Column(f, 2), (std::vector<std::u16string>{u"Dos", u"Macintosh"}));
            EXPECT_EQ(Column(f, 1), (std::vector<std::u16string>{u"HTML document", u"JavaScript program"}));
            EXPECT_EQ(f.lvFiles->ListItems()(1).SmallIcon().ToText(), u"File");
            EXPECT_EQ(f.Label1->Caption(), u"&Target Platform");
            EXPECT_EQ(f.cmdConvert->Caption(), u"C&onvert");
            EXPECT_EQ(f.cmdClose->Caption(), u"&Close");
            EXPECT_EQ(f.lvFiles->ColumnHeaders()(1).Text(), u"File");
            EXPECT_EQ(f.lvFiles->HeaderStyle() & zcontrols::ListView::HDS_BUTTONS, 0);  // flat header
            // Click returns only after the conversion has run, so the checks below see its final
            // state.
            EXPECT_TRUE(user_.Click(f.cmdConvert));
            EXPECT_EQ(Column(f, 2), (std::vector<std::u16string>{u"Unix", u"Unix"}));
            EXPECT_TRUE(f.lvFiles->ListItems()(1).Ghosted());
            // The files bar counts listed files: two rows give Max and Value 2. The text bar ends
            // at its Max, with the tooltip "100%".
            EXPECT_EQ(f.pgFiles->Value(), 2);
            EXPECT_EQ(f.pgFiles->Max(), 2);
            EXPECT_EQ(f.pgText->Value(), f.pgText->Max());
            EXPECT_EQ(f.pgText->ToolTipText(), u"100%");
            // The files bar's tooltip keeps the last "Processing " text, which names d.js, the
            // second row.
            EXPECT_EQ(f.pgFiles->ToolTipText(), u"Processing " + zcom::Utf8ToUtf16(deep));
          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        EXPECT_EQ(m.Label1->Caption(), u"End of Convertion.");
        EXPECT_EQ(m.cmdOk->Caption(), u"&Ok");
        user_.Click(m.cmdOk);
      });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  // Zero pending steps means both scripted windows were shown and answered.
  EXPECT_EQ(user_.PendingSteps(), 0);
  EXPECT_EQ(Read(html), "<p>\nx</p>\n");
  EXPECT_EQ(Read(deep), "a\nb\n");
  EXPECT_EQ(Read(Path("c.gif")), "GIF89a\r\n");
  EXPECT_TRUE(AllUnloaded());
  // The mouse pointer is back to the default once the call returns.
  EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
}

TEST_F(ConverterUi, FrenchTexts) {
  Write("a.txt", "x\n");
  conv_->put_Language(fcFrench);
  user_
      .OnForm<FrmConvert>(u"frmConvert",
                          [&](FrmConvert& f) {
                            EXPECT_EQ(f.Label1->Caption(), u"&Plateforme:");
                            EXPECT_EQ(f.lvFiles->ColumnHeaders()(1).Text(), u"Fichier");
                            EXPECT_EQ(f.lvFiles->ColumnHeaders()(2).Text(), u"Type");
                            EXPECT_EQ(f.lvFiles->ColumnHeaders()(3).Text(), u"Format");
                            EXPECT_EQ(f.cmdConvert->Caption(), u"&Convertir");
                            EXPECT_EQ(f.cmdClose->Caption(), u"&Fermer");
                            // Target fcMac shows as "Macintosh" in the locked platform box.
                            EXPECT_EQ(f.CPlatform->Text(), u"Macintosh");
                            EXPECT_EQ(Column(f, 1), (std::vector<std::u16string>{u"document texte brut"}));
                            user_.Click(f.cmdConvert);
                            // Only the first 14 characters are compared, because the rest of the
                            // tooltip is the file path.
                            EXPECT_EQ(f.pgFiles->ToolTipText().substr(0, 14), u"Traitement de ");
                          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        EXPECT_EQ(m.Label1->Caption(), u"Convertion des Fichiers Terminée.");
        user_.Click(m.cmdOk);
      });
  EXPECT_EQ(Verify(fcMac), zcom::S_OK);
  // "x\n" converted to Mac becomes "x\r".
  EXPECT_EQ(Read(Path("a.txt")), "x\r");
}

TEST_F(ConverterUi, NothingToConvert) {
  // Language 0 falls back to the English text. The form script is re-armed in each pass because
  // each call consumes its steps.
  struct {
    std::int32_t language;
    const char16_t* text;
  } cases[] = {
      {fcEnglish, u"No Files To Convert."}, {fcFrench, u"Aucun Fichiers à Convertir."}, {0, u"No Files To Convert."}};
  // Neither file needs converting, so the only window shown is the message; frmConvert never
  // appears.
  Write("a.txt", "already\nunix\n");
  Write("p.gif", "GIF\r\n");
  for (const auto& c : cases) {
    conv_->put_Language(c.language);
    user_.OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
      EXPECT_EQ(m.Label1->Caption(), c.text);
      user_.Click(m.cmdOk);
    });
    EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
    EXPECT_EQ(user_.PendingSteps(), 0);
    EXPECT_TRUE(AllUnloaded());
    EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  }
}

// Both the Close button and the window's close box end the call with S_OK and leave the file as it
// was.
TEST_F(ConverterUi, CloseConvertsNothing) {
  std::string p = Write("a.html", "x\r\n");
  user_.OnForm<FrmConvert>(u"frmConvert", [&](FrmConvert& f) { user_.Click(f.cmdClose); });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  EXPECT_EQ(Read(p), "x\r\n");
  user_.OnForm<FrmConvert>(u"frmConvert", [&](FrmConvert& f) { user_.CloseBox(f); });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  EXPECT_EQ(Read(p), "x\r\n");
  EXPECT_TRUE(AllUnloaded());
}

TEST_F(ConverterUi, FailuresAreCountedAndTheOthersConverted) {
  std::string a = Write("a.txt", "one\r\n");
  std::string ro = Write("b.txt", "two\r\n");
  std::string c = Write("c.txt", "three\r\n");
  std::string d = Write("d.txt", "four\r\n");
  // Mode 0444 makes b.txt read-only, and the write hook below gives c.txt EIO. a.txt and d.txt
  // must still convert.
  ASSERT_EQ(::chmod(ro.c_str(), 0444), 0);
  // The hook returns an errno for each path; 0 lets the write go through.
  hooks::SetWriteFault([&](const std::string& path, std::uint64_t) { return path == c ? EIO : 0; });
  user_
      .OnForm<FrmConvert>(u"frmConvert",
                          [&](FrmConvert& f) {
                            user_.Click(f.cmdConvert);
                            // Failed rows keep their old format, Dos, and are not ghosted, unlike
                            // converted rows.
                            EXPECT_EQ(Column(f, 2), (std::vector<std::u16string>{u"Unix", u"Dos", u"Dos", u"Unix"}));
                            EXPECT_FALSE(f.lvFiles->ListItems()(2).Ghosted());
                            EXPECT_EQ(f.LastCounts().failed, 2);
                          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        EXPECT_EQ(m.Label1->Caption(), u"End of Convertion. 2 Files Could Not Be Converted.");
        user_.Click(m.cmdOk);
      });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  EXPECT_EQ(Read(a), "one\n");
  EXPECT_EQ(Read(ro), "two\r\n");
  EXPECT_EQ(Read(c), "three\r\n");
  EXPECT_EQ(Read(d), "four\n");
  // Only the four files remain in the folder after the two failed conversions.
  EXPECT_EQ(EntryCount(), 4);
}

TEST_F(ConverterUi, EndMessages) {
  // Setting the global language directly changes the wording of the end messages.
  Global().gLanguage = fcEnglish;
  // The first count adds a file part only when it is non-zero, and the second adds a folder part.
  // 1 takes the singular text; 2 and 3 take the plural.
  EXPECT_EQ(EndMessage(0), u"End of Convertion.");
  EXPECT_EQ(EndMessage(1), u"End of Convertion. 1 File Could Not Be Converted.");
  EXPECT_EQ(EndMessage(0, 1), u"End of Convertion. 1 Folder Could Not Be Read.");
  EXPECT_EQ(EndMessage(2, 3), u"End of Convertion. 2 Files Could Not Be Converted. 3 Folders Could Not Be Read.");
  // NothingToConvertMessage adds the same count parts after its own opening text.
  EXPECT_EQ(NothingToConvertMessage(0, 1), u"No Files To Convert. 1 Folder Could Not Be Read.");
  Global().gLanguage = fcFrench;
  EXPECT_EQ(EndMessage(1), u"Convertion des Fichiers Terminée. 1 Fichier n'a pu être Converti.");
  EXPECT_EQ(EndMessage(3), u"Convertion des Fichiers Terminée. 3 Fichiers n'ont pu être Convertis.");
  EXPECT_EQ(EndMessage(0, 1), u"Convertion des Fichiers Terminée. 1 Dossier n'a pu être Lu.");
  EXPECT_EQ(NothingToConvertMessage(1, 2),
            u"Aucun Fichiers à Convertir. 1 Fichier n'a pu être Converti. 2 Dossiers n'ont pu être Lus.");
}

TEST_F(ConverterUi, BadTargetOrMissingFolderChangesNothing) {
  std::string p = Write("a.txt", "x\r\ny\nz\r");
  Global().gPlatForm = LineEnd::Mac;
  Global().gFolder = u"before";
  // The targets 0, 4 and -1 are refused: the call still returns S_OK but shows nothing and
  // converts nothing.
  for (std::int32_t bad : {0, 4, -1}) {
    EXPECT_EQ(Verify(bad), zcom::S_OK);  // no window at all: any would fail the scripted user
    EXPECT_EQ(Read(p), "x\r\ny\nz\r");
  }
  // A missing folder, and then an empty BStr, also return S_OK and leave gPlatForm and gFolder as
  // they were.
  EXPECT_EQ(Verify(fcUnix, Path("missing")), zcom::S_OK);
  zcom::BStr empty;
  EXPECT_EQ(conv_->VerifyFormat(empty.Get(), fcUnix), zcom::S_OK);
  EXPECT_EQ(Global().gPlatForm, LineEnd::Mac);
  EXPECT_EQ(Global().gFolder, u"before");
  // No form was shown modally at any point in this test.
  EXPECT_TRUE(user_.ModalForms().empty());
}

TEST_F(ConverterUi, EmptyAndLineEndlessFilesAreListedButNotWritten) {
  std::string e = Write("e.txt", "");
  std::string n = Write("n.txt", "abc");
  // The inode is recorded so the check below can tell whether n.txt was replaced by a new file.
  struct stat before = Stat(n);
  user_
      .OnForm<FrmConvert>(u"frmConvert",
                          [&](FrmConvert& f) {
                            EXPECT_EQ(f.lvFiles->ListItems().Count(), 2);
                            user_.Click(f.cmdConvert);
                            // A file with no line end, and an empty one, are listed as Dos but
                            // never written. The unchanged inode shows n.txt was not replaced.
                            EXPECT_EQ(Column(f, 2), (std::vector<std::u16string>{u"Dos", u"Dos"}));
                          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        EXPECT_EQ(m.Label1->Caption(), u"End of Convertion.");
        user_.Click(m.cmdOk);
      });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  EXPECT_EQ(Read(n), "abc");
  EXPECT_EQ(Stat(n).st_ino, before.st_ino);
  EXPECT_EQ(Read(e), "");
}

TEST_F(ConverterUi, SharedModuleStateAndDefaults) {
  auto other = NewConverter();
  std::int32_t lang = 0;
  // Language and FontName are shared by all converter objects: a value set through one is read
  // back through another.
  conv_->put_Language(1);
  other->get_Language(&lang);
  EXPECT_EQ(lang, 1);
  zcom::BStr font(u"Tahoma");
  other->put_FontName(font.Get());
  zcom::BStr got;
  conv_->get_FontName(got.Out());
  EXPECT_EQ(got.View(), u"Tahoma");
  conv_->put_Language(3);  // stored as set
  other->get_Language(&lang);
  EXPECT_EQ(lang, 3);
  // A new object writes the defaults back for everyone.
  auto third = NewConverter();
  conv_->get_Language(&lang);
  // After the third object is created, the values read through conv_ are the defaults again:
  // Language 2 and "MS Sans Serif".
  EXPECT_EQ(lang, 2);
  conv_->get_FontName(got.Out());
  EXPECT_EQ(got.View(), u"MS Sans Serif");
}

TEST_F(ConverterUi, ReachedByNameAndThroughTheRegistry) {
  const zcom::TypeLibDesc& lib = ConverterTypeLib();
  EXPECT_EQ(lib.name, "ZelmarFiles");
  EXPECT_EQ(lib.helpString, "Zelmar Vesk.Files Converter 1.0");
  ASSERT_EQ(lib.classes.size(), 1u);
  EXPECT_EQ(lib.classes[0].progId, "ZelmarFiles.Converter");
  const auto& members = lib.classes[0].defaultInterface->members;
  auto idOf = [&](const std::string& name) {
    for (const auto& m : members)
      if (m.name == name) return m.id;
    return -1;
  };
  EXPECT_EQ(idOf("FontName"), 0x68030002);
  EXPECT_EQ(idOf("Language"), 0x68030000);
  EXPECT_EQ(idOf("VerifyFormat"), 0x60030003);

  // The library is registered and an object is created by its ProgID. Reading properties by name
  // then goes through late binding and sees the defaults.
  ASSERT_EQ(zcom::registry::RegisterLibrary(ZRFILESCONVERTER_LIB), zcom::S_OK);
  zcom::HRESULT hr = 0;
  auto obj = zcom::registry::CreateDispatch("ZelmarFiles.Converter", &hr);
  ASSERT_TRUE(obj) << hr;
  zcom::Variant v;
  EXPECT_EQ(zcom::GetProperty(obj.Get(), u"Language", &v), zcom::S_OK);
  EXPECT_EQ(v.I4Val(), 2);
  EXPECT_EQ(zcom::GetProperty(obj.Get(), u"FontName", &v), zcom::S_OK);
  EXPECT_EQ(v.ToText(), u"MS Sans Serif");
}

TEST_F(ConverterUi, ProgressPercentagesAndUtf8Bytes) {
  std::string text;
  while (text.size() < (2u << 20)) text += "caf\xC3\xA9 \x80\xFF na\xEFve\n";
  std::string p = Write("big.txt", text);
  user_
      .OnForm<FrmConvert>(u"frmConvert",
                          [&](FrmConvert& f) {
                            user_.Click(f.cmdConvert);
                            // The text bar's Max is the file size in bytes.
                            EXPECT_EQ(f.pgText->Max(), static_cast<double>(text.size()));
                            EXPECT_EQ(f.pgText->Value(), f.pgText->Max());
                            EXPECT_EQ(f.pgText->ToolTipText(), u"100%");
                          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) { user_.Click(m.cmdOk); });
  EXPECT_EQ(Verify(fcDos), zcom::S_OK);
  // The expected output is ConvertLineEnds applied to the same bytes, so every other byte must
  // come through as written.
  EXPECT_EQ(Read(p), ConvertLineEnds(text, LineEnd::Dos));
}

// Converts with the scripted user pressing Convert, then OK on the end message; gives that message.
std::u16string ConvertAll(zforms::ScriptedUser& user, IConverter& conv, const std::string& folder,
                          std::int32_t target) {
  std::u16string message;
  // The caption is captured before OK is clicked, so it is still available after the window
  // closes.
  user.OnForm<FrmConvert>(u"frmConvert", [&](FrmConvert& f) { user.Click(f.cmdConvert); })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        message = m.Label1->Caption();
        user.Click(m.cmdOk);
      });
  zcom::BStr f(zfiles::PathText(folder));
  EXPECT_EQ(conv.VerifyFormat(f.Get(), target), zcom::S_OK);
  return message;
}

// The report of the last run has one tab-separated line per item, each ending in "\n". Kinds seen
// here are converted, failed, skipped, unread, unprotected and error.
std::u16string LastResult(IConverter& conv) {
  zcom::BStr r;
  EXPECT_EQ(conv.get_LastResult(r.Out()), zcom::S_OK);
  return r.Str();
}

// A backslash is an ordinary name character here, so "..\\..\\victim" is a single folder name
// inside a/site, not a path leading out of it.
TEST_F(ConverterUi, BackslashesInNamesNeverLeadOutOfTheFolder) {
  std::string victim = Write("victim/secret.txt", "keep\r\n");
  std::string site = Path("a/site");
  // A folder and files whose names hold "\", and a linked folder with a file named after a path through it.
  std::string f1 = Write("a/site/..\\..\\victim/x.txt", "one\r\n");
  std::string f2 = Write("a/site/..\\..\\victim\\secret.txt", "two\r\n");
  // lnk points at victim, but "lnk\\secret.txt" is a single file name in site, so it does not go
  // through the link.
  std::filesystem::create_directory_symlink(root_ / "victim", root_ / "a" / "site" / "lnk");
  std::string f3 = Write("a/site/lnk\\secret.txt", "three\r\n");
  EXPECT_EQ(ConvertAll(user_, *conv_, site, fcUnix), u"End of Convertion.");
  // The file outside site is untouched, and each oddly named file inside is converted in place.
  EXPECT_EQ(Read(victim), "keep\r\n");
  EXPECT_EQ(Read(f1), "one\n");
  EXPECT_EQ(Read(f2), "two\n");
  EXPECT_EQ(Read(f3), "three\n");
  EXPECT_TRUE(AllUnloaded());
}

TEST_F(ConverterUi, NamesThatAreNotUtf8ConvertOnceEach) {
  // The two names differ only in bytes above 0x7F. Both are listed and each is converted exactly
  // once: 2 converted, 0 failed.
  std::string latin = Write("caf\xE9.txt", "latin\r\n");
  std::string replacement = Write("caf\xEF\xBF\xBD.txt", "replacement\r\n");
  user_
      .OnForm<FrmConvert>(u"frmConvert",
                          [&](FrmConvert& f) {
                            EXPECT_EQ(f.lvFiles->ListItems().Count(), 2);
                            user_.Click(f.cmdConvert);
                            EXPECT_EQ(f.LastCounts().converted, 2);
                            EXPECT_EQ(f.LastCounts().failed, 0);
                          })
      .OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
        EXPECT_EQ(m.Label1->Caption(), u"End of Convertion.");
        user_.Click(m.cmdOk);
      });
  EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
  EXPECT_EQ(Read(latin), "latin\n");
  EXPECT_EQ(Read(replacement), "replacement\n");
}

// On a case-sensitive file system these are two separate folders, and both are scanned.
TEST_F(ConverterUi, FoldersWhoseNamesDifferOnlyInCaseAreBothScanned) {
  std::string upper = Write("Images/a.txt", "A\r\n");
  std::string lower = Write("images/b.txt", "b\r\n");
  EXPECT_EQ(ConvertAll(user_, *conv_, root_.string(), fcUnix), u"End of Convertion.");
  EXPECT_EQ(Read(upper), "A\n");
  EXPECT_EQ(Read(lower), "b\n");
}

TEST_F(ConverterUi, AFailedScanUnloadsThePleaseWaitWindowAndFailsTheCall) {
  Write("a.txt", "a\r\n");
  // The chosen folder vanishes between the check and the scan.
  user_.OnDoEvents([&] { std::filesystem::rename(root_, root_.string() + "-gone"); });
  EXPECT_NE(Verify(fcUnix), zcom::S_OK);
  // The folder is renamed back so the fixture's teardown finds the tree where it expects it.
  std::filesystem::rename(root_.string() + "-gone", root_);
  EXPECT_TRUE(AllUnloaded());
  EXPECT_EQ(zc::Screen::MousePointer(), zc::kDefault);
  // The failed scan leaves an "error\t" line in the report.
  EXPECT_NE(LastResult(*conv_).find(u"error\t"), std::u16string::npos);
}

TEST_F(ConverterUi, ARefusedWindowLeavesNothingLoadedForTheNextCall) {
  std::string p = Write("a.txt", "a\r\n");
  {
    // A user interface that cannot show the conversion window.
    struct Refusing : zforms::ScriptedUser {
      using ScriptedUser::ScriptedUser;
      void RunModal(zforms::Form& form) override {
        // Only frmConvert fails to show; every other form still goes through the scripted
        // behaviour.
        if (form.Name() == u"frmConvert") throw zcom::ComError(zcom::E_FAIL, "cannot show a window");
        ScriptedUser::RunModal(form);
      }
    } refusing;
    EXPECT_NE(Verify(fcUnix), zcom::S_OK);
    EXPECT_TRUE(AllUnloaded());
  }
  // After the refused window, a normal conversion still runs, so nothing from the failed call got
  // in its way.
  EXPECT_EQ(ConvertAll(user_, *conv_, root_.string(), fcUnix), u"End of Convertion.");
  EXPECT_EQ(Read(p), "a\n");
}

TEST_F(ConverterUi, UnreadableFilesCountAsNotConvertedAndTheResultNamesEveryFailure) {
  std::string locked = Write("locked.txt", "a\r\n");
  std::string ok = Write("ok.txt", "b\r\n");
  std::string broken = Write("broken.txt", "c\r\n");
  // The NUL byte makes bin.txt count as not text, so it is skipped rather than failed, and so is
  // the symbolic link.
  Write("bin.txt", std::string("d\0\r\n", 4));
  std::filesystem::create_symlink(root_ / "ok.txt", root_ / "link.txt");
  // locked.txt fails to open with EACCES and broken.txt fails to write with ENOSPC. Their report
  // lines give the converter's words, not strerror's.
  hooks::SetOpenFault([&](const std::string& path) { return path == locked ? EACCES : 0; });
  hooks::SetWriteFault([&](const std::string& path, std::uint64_t) { return path == broken ? ENOSPC : 0; });
  EXPECT_EQ(ConvertAll(user_, *conv_, root_.string(), fcUnix), u"End of Convertion. 2 Files Could Not Be Converted.");
  EXPECT_EQ(Read(ok), "b\n");
  std::u16string r = LastResult(*conv_);
  auto has = [&](const std::string& line) { return r.find(zcom::Utf8ToUtf16(line + "\n")) != std::u16string::npos; };
  EXPECT_TRUE(has("converted\t1"));
  EXPECT_TRUE(has("failed\t2"));
  EXPECT_TRUE(has("failed\t" + locked + "\tpermission denied")) << zcom::Utf16ToUtf8(r);
  EXPECT_TRUE(has("failed\t" + broken + "\tdisk full")) << zcom::Utf16ToUtf8(r);
  EXPECT_TRUE(has("skipped\t" + Path("bin.txt") + "\tnot text"));
  EXPECT_TRUE(has("skipped\t" + Path("link.txt") + "\tsymbolic link"));

  // Alone, an unreadable file is not "nothing to convert" and success.
  hooks::SetWriteFault({});
  // Once ok.txt is gone, link.txt dangles and bin.txt is still skipped, so locked.txt is the only
  // file counted. It is reported as a failure, not as nothing to convert.
  std::filesystem::remove(ok);
  std::filesystem::remove(broken);
  for (const auto& expected : {std::pair{fcEnglish, u"No Files To Convert. 1 File Could Not Be Converted."},
                               std::pair{fcFrench, u"Aucun Fichiers à Convertir. 1 Fichier n'a pu être Converti."}}) {
    const std::u16string text = expected.second;
    conv_->put_Language(expected.first);
    user_.OnForm<FrmMessage2>(u"frmMessage2", [&](FrmMessage2& m) {
      EXPECT_EQ(m.Label1->Caption(), text);
      user_.Click(m.cmdOk);
    });
    EXPECT_EQ(Verify(fcUnix), zcom::S_OK);
    EXPECT_NE(LastResult(*conv_).find(u"failed\t1\n"), std::u16string::npos);
  }
}

TEST_F(ConverterUi, AFolderSwappedForALinkDuringTheScanIsNotFollowed) {
  // Outside the chosen folder: a text file, and a copy a killed conversion left there, which a
  // sweep in that folder would remove.
  const std::string secret = Write("outside/secret.txt", "keep\r\n");
  // The child's replace hook exits just before the replace, leaving the converted temporary copy
  // beside secret.txt. _exit(1) is reached only if Convert returns without calling the hook.
  if (::fork() == 0) {
    zfiles::hooks::SetBeforeReplace([](int, const std::string&) { ::_exit(0); });
    FileConverter files(false);
    files.Convert(secret, LineEnd::Unix);
    ::_exit(1);
  }
  ::wait(nullptr);
  // Two entries in outside means the leftover copy is there. It must still be there after each run
  // below.
  ASSERT_EQ(EntryCount("outside"), 2) << "the leftover";
  // A folder of the chosen one is swapped for a link to the outside folder: while the folder tree
  // is built, or after, while the files are listed.
  enum class When { TreeBuilt, FilesListed };
  for (When when : {When::TreeBuilt, When::FilesListed}) {
    SCOPED_TRACE(when == When::TreeBuilt ? "while the tree is built" : "while the files are listed");
    const std::string site = Path("site");
    const std::string top = Write("site/top.txt", "top\r\n");
    Write("site/a/inner.txt", "inner\r\n");
    auto swap = [&] {
      std::filesystem::rename(Path("site/a"), Path("site/a.moved"));
      std::filesystem::create_directory_symlink(root_ / "outside", root_ / "site" / "a");
    };
    if (when == When::TreeBuilt)
      hooks::SetBeforeFolderOpen([&](const std::string& folder) {
        // The is_symlink check makes the swap happen only once, the first time the folder is about
        // to be opened.
        if (folder == site + "/a/" && !std::filesystem::is_symlink(Path("site/a"))) swap();
      });
    else  // once the top folder's files are being read, before the folder's turn comes
      hooks::SetOpenFault([&](const std::string& path) {
        if (path == top && !std::filesystem::is_symlink(Path("site/a"))) swap();
        return 0;
      });
    EXPECT_EQ(ConvertAll(user_, *conv_, site, fcUnix), u"End of Convertion. 1 Folder Could Not Be Read.");
    hooks::SetBeforeFolderOpen({});
    hooks::SetOpenFault({});
    const std::string r = zcom::Utf16ToUtf8(LastResult(*conv_));
    // The swapped folder is reported as unread under its own path, and no file of the outside
    // folder shows up in the report.
    EXPECT_NE(r.find("unread\t" + site + "/a/\toutside the folder or through a symbolic link\n"), std::string::npos)
        << r;
    EXPECT_EQ(r.find("secret"), std::string::npos) << "nothing of the outside folder is named: " << r;
    EXPECT_EQ(Read(top), "top\n");
    EXPECT_EQ(Read(secret), "keep\r\n");
    EXPECT_EQ(EntryCount("outside"), 2) << "no sweep outside";
    // site is removed so that the next pass rebuilds it from scratch.
    std::filesystem::remove_all(site);
  }
}

TEST_F(ConverterUi, TheRunNamesACopyKeptBesideAFileAndTheFilesConvertedWithoutProtection) {
  // app.log: a program appends to it right before the swap (held by the lease), another right after
  // (to the converted copy): the original is put back, the copy kept. page.htm: converted on a file
  // system where a lease cannot see every program.
  struct Case {
    std::int32_t language;
    std::u16string end;
    std::string kept, unprotected;
  } cases[] = {
      {fcEnglish,
       u"End of Convertion. 1 File Could Not Be Converted. 1 File Converted Without Protection Against Other "
       u"Programs.",
       "changed during conversion, and another program wrote to the converted copy too, kept as ",
       "converted without protection against other programs (FUSE, network or unknown file system): what another "
       "program wrote to it meanwhile may be lost"},
      {fcFrench,
       u"Convertion des Fichiers Terminée. 1 Fichier n'a pu être Converti. 1 Fichier Converti Sans Protection Contre "
       u"les Autres Programmes.",
       "modifié pendant la conversion, et un autre programme a aussi écrit dans la copie convertie, gardée sous le "
       "nom ",
       "converti sans protection contre les autres programmes (système de fichiers FUSE, réseau ou inconnu) : ce "
       "qu'un autre programme y écrivait au même moment a pu être perdu"},
  };
  for (const Case& c : cases) {
    const std::string log = Write("app.log", "one\r\n"), page = Write("page.htm", "two\r\n");
    converter_tests::OtherProgram before, after;
    // One program appends to app.log after the Check step and another after the Swap step.
    hooks::SetAfterStep([&](Step step, const std::string& path) {
      auto append = [](const std::string& p) { std::ofstream(p, std::ios::app) << "more\r\n"; };
      if (path == log && step == Step::Check) before.Start(log, append);
      if (path == log && step == Step::Swap) after.Start(log, append);
    });
    hooks::SetFileSystemType(0x65735546);  // FUSE
    conv_->put_Language(c.language);
    EXPECT_EQ(ConvertAll(user_, *conv_, root_.string(), fcUnix), c.end);
    hooks::SetAfterStep({});
    hooks::SetFileSystemType(0);
    before.Wait();
    after.Wait();
    const std::string r = zcom::Utf16ToUtf8(LastResult(*conv_));
    // The failed line gives the reason text followed by the path of the kept copy,
    // app.log.converted.
    EXPECT_NE(r.find("failed\t" + log + "\t" + c.kept + log + ".converted\n"), std::string::npos) << r;
    EXPECT_NE(r.find("unprotected\t1\n"), std::string::npos) << r;
    EXPECT_NE(r.find("unprotected\t" + page + "\t" + c.unprotected + "\n"), std::string::npos) << r;
    // The original is back, with the first program's append. The kept copy holds the converted
    // "one\n" plus the later append as it was written.
    EXPECT_EQ(Read(log), "one\r\nmore\r\n");
    EXPECT_EQ(Read(log + ".converted"), "one\nmore\r\n");
    EXPECT_EQ(Read(page), "two\n");
    // The kept copy is removed so the next language's run starts from the same files.
    std::filesystem::remove(log + ".converted");
  }
}

TEST_F(ConverterUi, AFolderBeyondThePathLimitIsReportedAsAFolderNotAFile) {
  // Twenty folders of 250-byte names: the path of the deepest ones is longer than any path may be.
  std::string top = Write("top.txt", "a\r\n");
  // MakeDeepTree returns the folder names in order from the top down. The deepest paths exceed
  // PATH_MAX.
  std::vector<std::string> names = MakeDeepTree("deep", 20, "bottom.txt", "b\r\n");
  EXPECT_EQ(ConvertAll(user_, *conv_, root_.string(), fcUnix), u"End of Convertion. 1 Folder Could Not Be Read.");
  EXPECT_EQ(Read(top), "a\n");
  EXPECT_EQ(ReadDeep("deep", names, "bottom.txt"), "b\r\n");
  const std::string r = zcom::Utf16ToUtf8(LastResult(*conv_));
  EXPECT_NE(r.find("failed\t0\n"), std::string::npos) << r;
  EXPECT_NE(r.find("unread\t1\n"), std::string::npos) << r;
  // The first folder out of reach is named, as a folder, with the reason: everything below it too
  // stays unseen.
  std::string first = Path("deep") + "/";
  // Names are added until the path reaches PATH_MAX - 1 bytes. That first prefix long enough is
  // the folder the report must name.
  for (const auto& name : names) {
    first += name + "/";
    if (first.size() >= PATH_MAX - 1) break;
  }
  EXPECT_NE(r.find("unread\t" + first + "\tpath too long\n"), std::string::npos) << r;
  // Nothing under deep is counted as a failed file; the whole subtree counts as one unread folder.
  EXPECT_EQ(r.find("failed\t" + Path("deep")), std::string::npos) << "not counted as a file";
}

}  // namespace
