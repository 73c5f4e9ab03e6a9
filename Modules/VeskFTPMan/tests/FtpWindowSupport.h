// Test support for the FTP window: a node of its remote tree by its text, and its log lines.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "FrmFtpClient.h"

namespace zelmar::ftp::testing {

inline zcontrols::Node* NodeNamed(FrmFtpClient& w, std::u16string_view text) {
  for (zcontrols::Node* n : w.RemoteSystemDir().Nodes().All())
    if (n->Text() == text) return n;
  return nullptr;
}

inline std::vector<std::u16string> LogLines(FrmFtpClient& w) {
  std::vector<std::u16string> out;
  for (int i = 1; i <= w.FtpLog->ListItems().Count(); ++i) out.push_back(w.FtpLog->ListItems()(i).Text());
  return out;
}

}  // namespace zelmar::ftp::testing
