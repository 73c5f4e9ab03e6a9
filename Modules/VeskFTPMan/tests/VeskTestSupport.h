// Shared test support: a registry of its own with CommonServices registered, and a message-box
// recorder.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Com/Registry.h"
#include "RegistryEnvironment.h"
#include "CommonServices/MessageBox.h"

namespace zelmar::ftp::testing {

// A registry of the test program's own, with CommonServices registered.
class ServicesRegistryEnvironment : public ::RegistryEnvironment {
 public:
  ServicesRegistryEnvironment() : ::RegistryEnvironment("veskftp", {ZELMAR_SERVICES_LIB}) {}
};

struct Message {
  std::u16string title, prompt;
  std::int32_t style;
};

// Records every message box while it lives.
class MessageRecorder {
 public:
  MessageRecorder() {
    previous_ =
        zcom::services::SetMessageBoxHandler([this](const std::u16string& t, const std::u16string& p, std::int32_t s) {
          messages.push_back({t, p, s});
        });
  }
  ~MessageRecorder() { zcom::services::SetMessageBoxHandler(previous_); }
  std::vector<Message> messages;

 private:
  zcom::services::MessageBoxHandler previous_;
};

}  // namespace zelmar::ftp::testing
