// What the robots library's tests share: a scratch site folder, a Spider made directly, and a run
// of Python's robots parser over a written file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Com/BStr.h"
#include "RunCommand.h"
#include "VeskRobot.h"

namespace robot_test {

inline zcom::ComPtr<zelmar::robot::ISpider> NewSpider() {
  zcom::IUnknown* unk = nullptr;
  EXPECT_EQ(zelmar::robot::CreateSpider(&unk), zcom::S_OK);
  auto obj = zcom::ComPtr<zcom::IUnknown>::Attach(unk);
  return obj.As<zelmar::robot::ISpider>(zelmar::robot::IID_Spider);
}

inline std::u16string U(const std::string& s) { return zcom::Utf8ToUtf16(s); }

inline std::u16string BasePathOf(zelmar::robot::ISpider& s) {
  zcom::BStr out;
  EXPECT_EQ(s.get_BasePath(out.Out()), zcom::S_OK);
  return out.Str();
}
inline zcom::HRESULT SetBasePath(zelmar::robot::ISpider& s, const std::string& path) {
  zcom::BStr v(U(path));
  return s.put_BasePath(v.Get());
}

// A scratch folder of its own for each test, removed afterwards.
class SiteFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    site_ = std::filesystem::temp_directory_path() / ("zrobot-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(site_);
    std::filesystem::create_directories(site_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(site_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(site_, ec);
  }
  std::string Site() const { return site_.string(); }
  std::string Write(const std::string& rel, const std::string& bytes = "x") {
    auto p = site_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  void Folder(const std::string& rel) { std::filesystem::create_directories(site_ / rel); }
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  std::string Robots() const { return Read((site_ / "robots.txt").string()); }
  bool HasRobots() const { return std::filesystem::exists(site_ / "robots.txt"); }

  // Runs two robots readers (Python's and Protego) over the site's robots.txt: each URL path of
  // `refused` must be refused and each of `allowed` allowed. Returns their complaints ("" when
  // none). The paths go through a case file, so that any character may be in them.
  std::string ParserComplaints(const std::vector<std::string>& refused, const std::vector<std::string>& allowed) {
    const std::filesystem::path cases = site_.string() + ".cases";
    {
      std::ofstream f(cases, std::ios::binary);
      for (const auto& p : refused) f << "refuse\t" << p << "\n";
      for (const auto& p : allowed) f << "allow\t" << p << "\n";
    }
    std::string cmd = std::string(ZELMAR_PYTHON3) + " " + ROBOTS_CHECK_PY + " '" + (site_ / "robots.txt").string() +
                      "' --cases '" + cases.string() + "'";
    std::string out;
    const int status = RunCommand(cmd + " 2>&1", &out);
    std::filesystem::remove(cases);
    if (status != 0) return out.empty() ? "python3 failed" : out;
    return out;
  }

  std::filesystem::path site_;
};

}  // namespace robot_test
