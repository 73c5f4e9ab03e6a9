// Test fixture: a registry file of its own in a temporary folder, removed afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Com/Registry.h"

class TempRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() / ("zcom-reg-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    fs::permissions(dir_, fs::perms::owner_all);  // the registry trusts only a private folder
    path_ = (dir_ / "registry.tsv").string();
    setenv("ZELMAR_REGISTRY", path_.c_str(), 1);
  }
  void TearDown() override {
    zcom::registry::FreeUnusedLibraries();
    unsetenv("ZELMAR_REGISTRY");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
  std::string path_;
};
