/*
 * Tests the form life cycle under a ScriptedUser. The cases cover which events fire, and in what
 * order, when a default instance is created, loaded, shown modally, hidden, closed or unloaded.
 * They also check that modal waits, message boxes, input boxes and DoEvents go through the driver.
 * LogForm appends each event to g_log, and tests compare that log with the expected sequence, so
 * g_log is cleared before every case. The fixture unloads both default forms after each test so
 * the next one starts without an instance.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Com/ComError.h"
#include "CommonServices/CommonServices.h"
#include "CommonServices/MessageBox.h"
#include "Forms/Form.h"
#include "Forms/ScriptedUser.h"

using namespace zforms;
using ::testing::ElementsAre;
using zcontrols::CommandButton;
using zcontrols::TextBox;

namespace {

std::vector<std::string> g_log;

// A small dialog that writes its events into g_log.
class LogForm : public Form {
 public:
  // cmdOk hides the form, which ends a modal show and keeps it loaded. cmdClose unloads it.
  LogForm() : Form(u"frmLog") {
    cmdOk.Design().Click = [this] {
      g_log.push_back("cmdOk_Click");
      Hide();
    };
    cmdClose.Design().Click = [this] {
      g_log.push_back("cmdClose_Click");
      Unload();
    };
  }
  bool Flag = false;
  bool UnloadInActivate = false;
  bool RefuseClose = false;
  Ctl<TextBox> Text1{this, u"Text1"};
  Ctl<CommandButton> cmdOk{this, u"cmdOk"};
  Ctl<CommandButton> cmdClose{this, u"cmdClose"};

 protected:
  void Form_Initialize() override { g_log.push_back("Initialize"); }
  void Form_Load() override { g_log.push_back("Load"); }
  void Form_Activate() override {
    g_log.push_back("Activate");
    // Unloading here ends a modal show before the driver is asked, so no step is needed.
    if (UnloadInActivate) Unload();
  }
  // The expected logs show 1 for an Unload from code and 0 for the close box. Only a close-box
  // request is cancelled under RefuseClose. The form hides instead, which ends a modal wait and
  // keeps it loaded.
  void Form_QueryUnload(std::int16_t& Cancel, std::int16_t UnloadMode) override {
    g_log.push_back("QueryUnload(" + std::to_string(UnloadMode) + ")");
    if (RefuseClose && UnloadMode == vbFormControlMenu) {
      Cancel = 1;
      Hide();
    }
  }
  void Form_Unload(std::int16_t&) override { g_log.push_back("Unload"); }
};

DefaultInstance<LogForm> frmLog;

// A second form that shows frmLog modally from its button.
class OuterForm : public Form {
 public:
  OuterForm() : Form(u"frmOuter") {
    cmdNested.Design().Click = [] {
      g_log.push_back("outer:cmdNested_Click");
      // This shows frmLog modally from inside a step of the outer form, so the scripted user's
      // RunModal nests.
      frmLog->Show(vbModal);
      g_log.push_back("outer:nested show returned");
    };
    cmdDone.Design().Click = [this] { Hide(); };
  }
  Ctl<CommandButton> cmdNested{this, u"cmdNested"};
  Ctl<CommandButton> cmdDone{this, u"cmdDone"};

 protected:
  void Form_Activate() override { g_log.push_back("outer:Activate"); }
};

DefaultInstance<OuterForm> frmOuter;

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override { g_log.clear(); }
  // Unloads whatever a test left loaded so the default instances start fresh in the next test.
  void TearDown() override {
    if (frmLog.IsLoaded()) {
      frmLog->RefuseClose = false;
      frmLog->Unload();
    }
    if (frmOuter.IsLoaded()) frmOuter->Unload();
  }
  ScriptedUser user{[](const std::string& m) { ADD_FAILURE() << m; }};
};

struct LifeCycleCase {
  const char* name;
  std::function<void(ScriptedUser&)> run;
  std::vector<std::string> expected;
  bool loadedAfter;
};

TEST_F(FormsTest, LifeCycleTable) {
  const std::vector<LifeCycleCase> cases = {
      {"setting a public variable creates the instance but does not load it",
       [](ScriptedUser&) { frmLog->Flag = true; },
       {"Initialize"},
       false},
      {"touching a control loads the form",
       [](ScriptedUser&) { frmLog->Text1->SetText(u"x"); },
       {"Initialize", "Load"},
       true},
      {"Load statement", [](ScriptedUser&) { frmLog->Load(); }, {"Initialize", "Load"}, true},
      {"modal show returns when the form hides itself",
       [](ScriptedUser& u) {
         u.OnForm<LogForm>(u"frmLog", [&u](LogForm& f) { u.Click(f.cmdOk); });
         frmLog->Show(vbModal);
         g_log.push_back("returned");
       },
       {"Initialize", "Load", "Activate", "cmdOk_Click", "returned"},
       true},
      {"modal show returns when the form unloads itself",
       [](ScriptedUser& u) {
         u.OnForm<LogForm>(u"frmLog", [&u](LogForm& f) { u.Click(f.cmdClose); });
         frmLog->Show(vbModal);
         g_log.push_back("returned");
       },
       {"Initialize", "Load", "Activate", "cmdClose_Click", "QueryUnload(1)", "Unload", "returned"},
       false},
      {"a form that unloads itself in Activate ends the modal show without a step",
       [](ScriptedUser&) {
         frmLog->UnloadInActivate = true;
         frmLog->Show(vbModal);
         g_log.push_back("returned");
       },
       {"Initialize", "Load", "Activate", "QueryUnload(1)", "Unload", "returned"},
       false},
      {"the close box asks QueryUnload with the control-menu reason",
       [](ScriptedUser& u) {
         u.OnForm<LogForm>(u"frmLog", [&u](LogForm& f) { EXPECT_TRUE(u.CloseBox(f)); });
         frmLog->Show(vbModal);
       },
       {"Initialize", "Load", "Activate", "QueryUnload(0)", "Unload"},
       false},
      {"a refused close only hides; the form stays loaded",
       [](ScriptedUser& u) {
         frmLog->RefuseClose = true;
         u.OnForm<LogForm>(u"frmLog", [&u](LogForm& f) { EXPECT_FALSE(u.CloseBox(f)); });
         frmLog->Show(vbModal);
       },
       {"Initialize", "Load", "Activate", "QueryUnload(0)"},
       true},
      {"Hide on an unloaded form loads it without showing it",
       [](ScriptedUser&) { frmLog->Hide(); },
       {"Initialize", "Load"},
       true},
  };
  // Each case starts with an empty log and ends by unloading and releasing frmLog, so the next
  // case logs Initialize again.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_log.clear();
    c.run(user);
    EXPECT_EQ(g_log, c.expected);
    EXPECT_EQ(frmLog.IsLoaded(), c.loadedAfter);
    // No case may end with the form shown: a modal show returns only after a hide or an unload.
    EXPECT_FALSE(frmLog.Exists() && frmLog->Visible());
    if (frmLog.IsLoaded()) {
      frmLog->RefuseClose = false;
      frmLog->Unload();
      EXPECT_FALSE(frmLog.Exists()) << "an unloaded form releases its instance";
    }
    // Release also drops an instance that was created but never loaded, as in the first case.
    frmLog.Release();
  }
}

TEST_F(FormsTest, UnloadReleasesTheInstanceSoTheNextUseIsFresh) {
  frmLog->Flag = true;
  frmLog->Text1->SetText(u"typed");
  EXPECT_TRUE(frmLog->Unload());
  EXPECT_FALSE(frmLog.Exists());
  EXPECT_FALSE(frmLog->Flag);
  EXPECT_EQ(frmLog->Text1->Text(), u"");
  // The first four events come from the original instance. Reading Flag then creates a fresh one
  // (Initialize), and touching Text1 loads it (Load), with default values.
  EXPECT_THAT(g_log, ElementsAre("Initialize", "Load", "QueryUnload(1)", "Unload", "Initialize", "Load"));
}

TEST_F(FormsTest, NestedModalsReturnInOrderAndReactivateTheOuterForm) {
  // The frmLog step is taken during the first step's act, because RunModal pops a step before
  // running it. The third step then meets frmOuter when it is activated again.
  user.OnForm<OuterForm>(u"frmOuter", [this](OuterForm& f) { user.Click(f.cmdNested); })
      .OnForm<LogForm>(u"frmLog", [this](LogForm& f) { user.Click(f.cmdOk); })
      .OnForm<OuterForm>(u"frmOuter", [this](OuterForm& f) { user.Click(f.cmdDone); });
  frmOuter->Show(vbModal);
  EXPECT_THAT(g_log, ElementsAre("outer:Activate", "outer:cmdNested_Click", "Initialize", "Load", "Activate",
                                 "cmdOk_Click", "outer:Activate", "outer:nested show returned"));
  // Each modal show is recorded once, though frmOuter used two steps.
  EXPECT_THAT(user.ModalForms(), ElementsAre(u"frmOuter", u"frmLog"));
  EXPECT_EQ(user.PendingSteps(), 0);
}

TEST_F(FormsTest, ShowingAVisibleFormModallyRaisesError400) {
  frmLog->Show(vbModeless);
  try {
    frmLog->Show(vbModal);
    FAIL() << "no error";
  } catch (const zcom::ComError& e) {
    EXPECT_EQ(e.Number(), 400);
  }
}

TEST(FormsScriptTest, UnscriptedModalFailsAtOnceNamingTheForm) {
  std::vector<std::string> reported;
  {
    ScriptedUser user{[&](const std::string& m) { reported.push_back(m); }};
    // No step is queued, so the wait fails at once, and the form is hidden before the throw.
    EXPECT_THROW(frmLog->Show(vbModal), zcontrols::ScriptAbort);
    EXPECT_FALSE(frmLog->Visible());
    ASSERT_EQ(user.Failures().size(), 1u);
    EXPECT_THAT(user.Failures()[0], ::testing::HasSubstr("frmLog"));

    // The wrong form in the script names both.
    user.OnForm(u"frmOther", [](Form&) {});
    // Take does not pop the mismatched frmOther step, so it stays queued.
    EXPECT_THROW(frmLog->Show(vbModal), zcontrols::ScriptAbort);
    EXPECT_THAT(user.Failures()[1], ::testing::AllOf(::testing::HasSubstr("frmLog"), ::testing::HasSubstr("frmOther")));
    frmLog->Unload();
  }
  // The frmOther step is still pending. The destructor reports unreached steps only when nothing
  // failed before, so the hook saw exactly two messages.
  EXPECT_EQ(reported.size(), 2u);
}

TEST(FormsScriptTest, WithoutADriverAModalShowFailsToo) {
  ASSERT_EQ(CurrentDriver(), nullptr);
  // No ScriptedUser exists here, so the modal wait and the message box both fail without a driver.
  EXPECT_THROW(frmLog->Show(vbModal), zcontrols::ScriptAbort);
  EXPECT_THROW(MsgBox(u"hello"), zcontrols::ScriptAbort);
  frmLog->Unload();
}

TEST(FormsScriptTest, AStepThatLeavesTheFormShownNeedsAnotherStep) {
  ScriptedUser user{[](const std::string&) {}};
  // Typing leaves the form visible, so RunModal loops, finds no step, hides the form and fails.
  user.OnForm<LogForm>(u"frmLog", [&](LogForm& f) { user.Type(f.Text1, u"abc"); });
  // The test holds its own owner so it can inspect the instance after the failed show.
  const auto form = std::static_pointer_cast<LogForm>(frmLog->shared_from_this());
  EXPECT_THROW(form->Show(vbModal), zcontrols::ScriptAbort);
  EXPECT_EQ(form->Text1->Text(), u"abc");
  // The failed wait unloaded the form: the next reference gets a fresh one.
  EXPECT_FALSE(form->IsLoaded());
  EXPECT_TRUE(LoadedForms().empty());
}

TEST_F(FormsTest, ErrorsInEventHandlersAreReportedAndTheProgramGoesOn) {
  std::vector<std::pair<int, std::string>> errors;
  // Handler errors go to the sink instead of out of the gesture. The previous sink is restored at
  // the end.
  auto old = zcontrols::SetEventErrorSink([&](std::int32_t n, const std::string& t) { errors.emplace_back(n, t); });
  frmLog->cmdOk->Click = [] { throw zcom::ComError(1031, "connection lost"); };
  frmLog->Text1->Change = [] { throw std::runtime_error("boom"); };
  user.OnForm<LogForm>(u"frmLog", [this](LogForm& f) {
    EXPECT_TRUE(user.Click(f.cmdOk));
    user.Type(f.Text1, u"x");
    // Hiding directly ends the wait, because cmdOk's hiding handler was replaced.
    f.Hide();
  });
  frmLog->Show(vbModal);
  zcontrols::SetEventErrorSink(old);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], std::make_pair(1031, std::string("connection lost")));
  EXPECT_EQ(errors[1].second, "boom");
}

TEST(FormsScriptTest, MessageBoxesOfCommonServicesGoToTheScriptedUser) {
  ScriptedUser user{[](const std::string&) {}};
  user.AnswerMessage();
  zcom::services::ShowMessageBox(u"Zelmar Vesk.FTP Library", u"Done", 64);
  ASSERT_EQ(user.Messages().size(), 1u);
  EXPECT_EQ(user.Messages()[0].title, u"Zelmar Vesk.FTP Library");
  EXPECT_EQ(user.Messages()[0].prompt, u"Done");
  EXPECT_EQ(user.Messages()[0].style, 64);

  // With acknowledging off, even an OK-only box needs a step.
  EXPECT_THROW(zcom::services::ShowMessageBox(u"t", u"unscripted", 48), zcontrols::ScriptAbort);
  user.AcknowledgeMessages(true);
  // 48 has zero low bits, so this box offers only OK and is answered without a step.
  zcom::services::ShowMessageBox(u"t", u"acknowledged", 48);
  EXPECT_EQ(user.Messages().back().answer, vbOK);

  // A question needs its answer scripted, and the answer must be one of its buttons.
  user.AnswerMessage(vbNo);
  // ButtonOffered reads only the low three bits, so the exclamation part of the style does not
  // matter.
  EXPECT_EQ(MsgBox(u"Replace?", vbYesNo + vbExclamation, u"Save"), vbNo);
  user.AnswerMessage(vbYes);
  // Take consumes the vbYes step before the button check fails, so the next box needs a new step.
  EXPECT_THROW(MsgBox(u"OK only", vbOKOnly), zcontrols::ScriptAbort);
  user.AnswerMessage(vbOK);  // consume nothing more
  MsgBox(u"OK only", vbOKOnly);
}

TEST_F(FormsTest, InputBoxGivesTheTypedTextOrEmptyOnCancel) {
  user.AnswerInput(u"index.html").CancelInput();
  EXPECT_EQ(InputBox(u"Remote name?", u"FTP", u""), u"index.html");
  // A cancelled input yields an empty string, not the default text.
  EXPECT_EQ(InputBox(u"Remote name?", u"FTP", u"default"), u"");
  EXPECT_THAT(user.InputPrompts(), ElementsAre(u"Remote name?", u"Remote name?"));
}

TEST_F(FormsTest, DoEventsRunsInputThatArrivedMeanwhile) {
  int ran = 0;
  // With no step queued this call is only counted. The step runs at the second call, and the third
  // is counted again: 1 run, 3 calls.
  DoEvents();
  user.OnDoEvents([&] { ++ran; });
  DoEvents();
  DoEvents();
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(user.DoEventsCount(), 3);
  Beep();
  EXPECT_EQ(user.Beeps(), 1);
}

TEST_F(FormsTest, FormPropertiesLoadTheFormAndMousePointerIsPerForm) {
  frmLog->Flag = true;
  EXPECT_FALSE(frmLog.IsLoaded());
  // Reading Flag did not load the form, but setting a form property does. The pointer is kept per
  // form, so frmOuter stays at vbDefault.
  frmLog->SetMousePointer(vbHourglass);
  EXPECT_TRUE(frmLog.IsLoaded());
  EXPECT_EQ(frmLog->MousePointer(), vbHourglass);
  EXPECT_EQ(frmOuter->MousePointer(), vbDefault);
}

TEST_F(FormsTest, TheFormAnswersFontTarget) {
  zcom::IUnknown* unk = frmLog->FontTarget();
  zcom::ComPtr<zcom::IUnknown> p(unk);
  // The form's font target is reached through a COM interface query, and a name set there shows in
  // FontName.
  auto target = p.As<zcom::services::IFontTarget>(zcom::services::IID_IFontTarget);
  ASSERT_TRUE(target);
  zcom::BStr name(u"Arial");
  EXPECT_EQ(target->SetFontName(name.Get()), zcom::S_OK);
  EXPECT_EQ(frmLog->FontName(), u"Arial");
}

}  // namespace
