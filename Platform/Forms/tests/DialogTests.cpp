/*
 * Tests CommonDialog's save dialog driven by a ScriptedUser. Each test queues SaveAs, CancelSave
 * and AnswerMessage steps, calls ShowSave, and checks the chosen FileName, the recorded
 * SaveRequest and the message boxes shown. The fixture creates a fresh temporary folder holding
 * exists.txt, uses it as the start folder, and deletes it afterwards. The last test covers a
 * HideOnCloseForm, which only hides on close requests until its CanUnload is set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Forms/CommonDialog.h"
#include "Forms/HideOnClose.h"
#include "Forms/ScriptedUser.h"

using namespace zforms;

namespace {

class SaveDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing X's in place, so t must be a writable buffer. exists.txt gives
    // the overwrite tests a real file.
    std::string t = (std::filesystem::temp_directory_path() / "zforms-XXXXXX").string();
    dir_ = ::mkdtemp(t.data());
    std::ofstream(dir_ + "/exists.txt") << "x";
    dialog.SetInitDir(zcom::Utf8ToUtf16(dir_));
    dialog.SetFlags(0x280806);
    dialog.SetDialogTitle(u"Download");
    dialog.SetFilter(u"All files (*.*)|*.*");
    dialog.SetFilterIndex(1);
    // Every test starts with remote.htm as the file name. The request reports it, and Cancel
    // leaves it in place.
    dialog.SetFileName(u"remote.htm");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Builds the absolute path the dialog is expected to return for a name in the temporary folder.
  std::u16string In(const char16_t* name) { return zcom::Utf8ToUtf16(dir_) + u"/" + name; }

  std::string dir_;
  CommonDialog dialog{u"cmDialog1"};
  // Each script failure also becomes a gtest failure. Steps left unused are reported when the
  // fixture is destroyed.
  ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(SaveDialogTest, ARelativeNameIsTakenInTheStartFolderAndTheRequestCarriesTheSettings) {
  // new.htm is relative and new, so it is resolved in the start folder and no question is asked.
  user.SaveAs(u"new.htm");
  dialog.ShowSave();
  EXPECT_EQ(dialog.FileName(), In(u"new.htm"));
  ASSERT_EQ(user.SaveRequests().size(), 1u);
  const auto& r = user.SaveRequests()[0];
  EXPECT_EQ(r.title, u"Download");
  EXPECT_EQ(r.fileName, u"remote.htm");
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_TRUE(user.Messages().empty());
}

TEST_F(SaveDialogTest, CancelRaises32755AndLeavesFileName) {
  user.CancelSave();
  try {
    dialog.ShowSave();
    FAIL() << "no error";
  } catch (const zcom::ComError& e) {
    EXPECT_EQ(e.Number(), cdlCancel);
  }
  // A cancelled dialog keeps the name it was opened with.
  EXPECT_EQ(dialog.FileName(), u"remote.htm");
}

TEST_F(SaveDialogTest, TheOverwritePromptIsARealQuestion) {
  // No: the dialog asks again; Yes: the existing file is chosen.
  user.SaveAs(u"exists.txt").AnswerMessage(vbNo).SaveAs(u"exists.txt").AnswerMessage(vbYes);
  // One ShowSave consumes all four steps. No sends the user back to the dialog, and the second
  // SaveAs gets the Yes.
  dialog.ShowSave();
  EXPECT_EQ(dialog.FileName(), In(u"exists.txt"));
  ASSERT_EQ(user.Messages().size(), 2u);
  EXPECT_EQ(user.Messages()[0].style & 7, vbYesNo);
  EXPECT_THAT(zcom::Utf16ToUtf8(user.Messages()[0].prompt), ::testing::HasSubstr("exists.txt already exists"));

  // A folder of that name is no file to replace: no question, the caller gets the folder's path.
  std::filesystem::create_directory(dir_ + "/folder.txt");
  // If the folder raised a question, this would fail: no Message step is queued.
  user.SaveAs(u"folder.txt");
  dialog.ShowSave();
  EXPECT_EQ(dialog.FileName(), In(u"folder.txt"));
  EXPECT_EQ(user.Messages().size(), 2u);

  // Without the flag there is no question.
  dialog.SetFlags(cdlOFNPathMustExist);
  user.SaveAs(u"exists.txt");
  dialog.ShowSave();
  EXPECT_EQ(user.Messages().size(), 2u);
}

// Whatever has the name is asked about, a symbolic link whether it leads somewhere or nowhere; a
// folder, or a link to one, is no file to replace: no question.
TEST_F(SaveDialogTest, EveryNameTakenButByAFolderIsAskedAbout) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    bool asked;
  };
  const fs::path dir(dir_);
  const std::vector<Case> cases{
      {"a free name", [](const fs::path&) {}, false},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "old"; }, true},
      {"a symbolic link to a file", [&](const fs::path& p) { fs::create_symlink(dir / "exists.txt", p); }, true},
      {"a symbolic link that leads nowhere", [](const fs::path& p) { fs::create_symlink("missing.txt", p); }, true},
      {"a link to itself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); }, true},
      {"a named pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
      {"a symbolic link to a folder", [&](const fs::path& p) { fs::create_directory_symlink(dir, p); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case uses its own name (taken1.htm, taken2.htm, and so on), so things made by earlier
    // cases never collide.
    const std::string name = "taken" + std::to_string(++n) + ".htm";
    c.make(dir / name);
    const std::size_t before = user.Messages().size();
    user.SaveAs(zcom::Utf8ToUtf16(name));
    // Yes is queued only where a question is expected. An unexpected question finds no Message
    // step and fails. A missing question leaves the Yes queued, so the next case's SaveAs fails.
    if (c.asked) user.AnswerMessage(vbYes);
    dialog.ShowSave();
    EXPECT_EQ(dialog.FileName(), zcom::Utf8ToUtf16(dir_ + "/" + name));
    ASSERT_EQ(user.Messages().size(), before + (c.asked ? 1 : 0));
    if (c.asked) {
      EXPECT_THAT(zcom::Utf16ToUtf8(user.Messages().back().prompt), ::testing::HasSubstr(name + " already exists"));
    }
  }
}

TEST_F(SaveDialogTest, AMissingFolderIsRefusedWhenThePathMustExist) {
  // The missing folder raises one box answered with OK, the dialog reopens, and the second SaveAs
  // is accepted.
  user.SaveAs(In(u"nofolder/x.htm")).AnswerMessage().SaveAs(u"ok.htm");
  dialog.ShowSave();
  EXPECT_EQ(dialog.FileName(), In(u"ok.htm"));
  ASSERT_EQ(user.Messages().size(), 1u);
  // The style is compared whole, so this box shows no buttons beyond OK.
  EXPECT_EQ(user.Messages()[0].style, vbExclamation);
}

// The dialog's questions speak the language of the form that holds it.
TEST_F(SaveDialogTest, TheQuestionsSpeakTheLanguageOfTheDialogsForm) {
  struct Case {
    Language language;
    const char* replace;
    const char* missing;
  };
  for (const Case& c :
       {Case{Language::kFrench, "exists.txt existe déjà.\r\nVoulez-vous le remplacer ?",
             "Le chemin d'accès n'existe pas."},
        Case{Language::kEnglish, "exists.txt already exists.\r\nDo you want to replace it?", "Path does not exist."}}) {
    // A new holding form is made for each language.
    Form form(u"frmFTPClient");
    form.SetTextLanguage(c.language);
    form.Hold(dialog);
    const std::size_t before = user.Messages().size();
    // The first ShowSave asks about exists.txt and gets Yes. The second refuses the missing folder
    // and then takes y.htm, giving two boxes per case.
    user.SaveAs(u"exists.txt").AnswerMessage(vbYes).SaveAs(In(u"nofolder/x.htm")).AnswerMessage().SaveAs(u"y.htm");
    dialog.ShowSave();
    dialog.ShowSave();
    ASSERT_EQ(user.Messages().size(), before + 2);
    EXPECT_EQ(zcom::Utf16ToUtf8(user.Messages()[before].prompt), c.replace);
    EXPECT_THAT(zcom::Utf16ToUtf8(user.Messages()[before + 1].prompt), ::testing::HasSubstr(c.missing));
  }
}

// A dialog that no form holds (one made where it is used) speaks the language of the active form,
// the one it opens over.
TEST_F(SaveDialogTest, ADialogNoFormHoldsSpeaksTheActiveFormsLanguage) {
  auto form = std::make_shared<Form>(u"frmChannels");
  form->SetTextLanguage(Language::kFrench);
  // This Show needs no step, so it does not wait on the driver. The form becomes the active one.
  form->Show();
  user.SaveAs(In(u"nofolder/x.htm")).AnswerMessage().SaveAs(u"y.htm");
  dialog.ShowSave();
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_THAT(zcom::Utf16ToUtf8(user.Messages()[0].prompt), ::testing::HasSubstr("Le chemin d'accès n'existe pas."));
  // Unloaded so that later tests find no active French form.
  form->Unload();
}

class FrmConnect : public HideOnCloseForm {
 public:
  FrmConnect() : HideOnCloseForm(u"frmFtpConnect") {
    // Hiding ends a modal Show; CanConnect tells the caller the button was used.
    cmdConnect.Design().Click = [this] {
      CanConnect = true;
      Hide();
    };
  }
  bool CanConnect = false;
  int refused = 0;
  Ctl<zcontrols::CommandButton> cmdConnect{this, u"cmdConnect"};

 protected:
  void OnCloseRefused() override { ++refused; }
};
DefaultInstance<FrmConnect> frmFtpConnect;

TEST(FormsHideOnCloseTest, CloseRequestsOnlyHideUntilTheCallerSetsCanUnload) {
  ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
  // CloseBox returns false because the request is turned into a hide. That hide ends RunModal's
  // loop and counts one refusal.
  user.OnForm<FrmConnect>(u"frmFtpConnect", [&](FrmConnect& f) { EXPECT_FALSE(user.CloseBox(f)); });
  frmFtpConnect->Show(vbModal);
  EXPECT_TRUE(frmFtpConnect.IsLoaded());
  EXPECT_FALSE(frmFtpConnect->Visible());
  EXPECT_FALSE(frmFtpConnect->CanConnect);
  EXPECT_EQ(frmFtpConnect->refused, 1);

  EXPECT_FALSE(frmFtpConnect->Unload()) << "an Unload from code is refused too";
  frmFtpConnect->CanUnload = true;
  EXPECT_TRUE(frmFtpConnect->Unload());
  EXPECT_FALSE(frmFtpConnect.Exists());

  // The next use is a fresh form.
  user.OnForm<FrmConnect>(u"frmFtpConnect", [&](FrmConnect& f) { user.Click(f.cmdConnect); });
  // This reference creates the fresh instance, whose CanUnload starts false.
  EXPECT_FALSE(frmFtpConnect->CanUnload);
  frmFtpConnect->Show(vbModal);
  EXPECT_TRUE(frmFtpConnect->CanConnect);
  frmFtpConnect->CanUnload = true;
  frmFtpConnect->Unload();
}

}  // namespace
