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
#include "CommonServices/MessageBox.h"

namespace vftp::testing {

class RegistryEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("veskftp-reg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    setenv("ZELMAR_REGISTRY", (dir_ / "registry.tsv").c_str(), 1);
    ASSERT_EQ(zcom::registry::RegisterLibrary(ZELMAR_SERVICES_LIB), zcom::S_OK);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  std::filesystem::path dir_;
};

struct Message {
  std::u16string title, prompt;
  std::int32_t style;
};

// Records every message box while it lives.
class MessageRecorder {
 public:
  MessageRecorder() {
    previous_ = zcom::services::SetMessageBoxHandler(
        [this](const std::u16string& t, const std::u16string& p, std::int32_t s) { messages.push_back({t, p, s}); });
  }
  ~MessageRecorder() { zcom::services::SetMessageBoxHandler(previous_); }
  std::vector<Message> messages;

 private:
  zcom::services::MessageBoxHandler previous_;
};

}  // namespace vftp::testing
