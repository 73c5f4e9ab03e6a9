// Test environment: for the whole test program, a registry file of its own in a temporary folder
// with the given component libraries registered; removed at the end.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Com/Registry.h"

class RegistryEnvironment : public ::testing::Environment {
 public:
  RegistryEnvironment(std::string prefix, std::vector<std::string> libraries)
      : prefix_(std::move(prefix)), libraries_(std::move(libraries)) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / (prefix_ + "-reg-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);  // a private folder
    setenv("ZELMAR_REGISTRY", (dir_ / "registry.tsv").c_str(), 1);
    for (const auto& lib : libraries_) ASSERT_EQ(zcom::registry::RegisterLibrary(lib), zcom::S_OK) << lib;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 private:
  std::string prefix_;
  std::vector<std::string> libraries_;
  std::filesystem::path dir_;
};
