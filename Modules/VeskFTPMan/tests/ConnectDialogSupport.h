// Test support for the connect dialog while the connection it asked for is made: what a person
// finds on screen then (the dialog, its fields locked and Connect disabled) and the two ways he
// stops the attempt, its Cancel and its close box (where Escape goes).
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "Forms/ScriptedUser.h"
#include "FrmFtpConnect.h"

namespace zelmar::ftp::testing {

enum class StopBy { kCancel, kCloseBox };

// The stops a test of either window tries, each with the library's language (1 French, 2 English).
struct ConnectStop {
  const char* what;
  std::int16_t language;
  StopBy how;
};
inline constexpr ConnectStop kConnectStops[] = {
    {"Cancel", 2, StopBy::kCancel}, {"the close box", 2, StopBy::kCloseBox}, {"Annuler", 1, StopBy::kCancel}};

// What the scripted user does at the attempt's first progress: checks the dialog, then stops it.
inline std::function<void()> StopWhileConnecting(zforms::ScriptedUser& user, StopBy how) {
  return [&user, how] {
    ASSERT_TRUE(frmFtpConnect().IsLoaded());
    FrmFtpConnect& dlg = *frmFtpConnect();
    EXPECT_TRUE(dlg.Visible());
    EXPECT_TRUE(dlg.CHost->Locked());
    EXPECT_TRUE(dlg.CUserID->Locked());
    EXPECT_TRUE(dlg.CPassword->Locked());
    EXPECT_FALSE(dlg.cmdConnect->Enabled());
    if (how == StopBy::kCancel)
      EXPECT_TRUE(user.Click(*dlg.cmdCancel));
    else
      user.CloseBox(dlg);
  };
}

// The log line of an attempt stopped so, in the library's language (1 French, 2 English).
inline std::u16string StoppedConnectLine(const std::u16string& hostPort, std::int16_t language) {
  const std::u16string where = u"\"" + hostPort + u"\"";
  return language == 1 ? u"L'établissement de la connexion au serveur " + where + u" a été interrompu."
                       : u"Connecting to the server " + where + u" was aborted.";
}

}  // namespace zelmar::ftp::testing
