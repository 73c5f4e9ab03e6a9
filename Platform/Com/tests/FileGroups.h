// Test support: the groups a test gives its files, to tell a group that holds another user (whose
// write permission lets that user change the file) from the user's private group (which holds the
// user alone, as a umask of 002 goes with).
//
//   const std::optional<FileGroup> shared = GroupOfAnotherUser();
//   if (!shared) GTEST_SKIP() << kNoSharedGroup;
//   ASSERT_EQ(::chown(path, -1, shared->gid), 0);
#pragma once
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace zcom_tests {

struct FileGroup {
  gid_t gid;
  std::string name;
};

inline constexpr const char* kNoSharedGroup =
    "this user may give its files no group that another user is in (root may: the group of the user nobody)";

namespace detail {
inline std::string NameOfUser(uid_t uid) {
  const passwd* u = ::getpwuid(uid);
  return u ? u->pw_name : "";
}
// A user other than `self` in the group `gid`: listed in it, or with it as their own group.
inline bool HoldsAnotherUser(gid_t gid, const std::string& self) {
  if (const group* g = ::getgrgid(gid))
    for (char** m = g->gr_mem; m && *m; ++m)
      if (self != *m) return true;
  bool found = false;
  ::setpwent();
  while (const passwd* u = ::getpwent())
    if (u->pw_gid == gid && self != u->pw_name) found = true;
  ::endpwent();
  return found;
}
}  // namespace detail

// A group that this process may give its files and that holds another user: for root the group of
// the user nobody, else one of the process's groups. None when there is no such group.
inline std::optional<FileGroup> GroupOfAnotherUser() {
  std::vector<gid_t> candidates;
  if (::geteuid() == 0) {
    if (const passwd* nobody = ::getpwnam("nobody")) candidates.push_back(nobody->pw_gid);
  } else {
    candidates.resize(static_cast<std::size_t>(::getgroups(0, nullptr)));
    candidates.resize(static_cast<std::size_t>(::getgroups(static_cast<int>(candidates.size()), candidates.data())));
    candidates.push_back(::getegid());
  }
  const std::string self = detail::NameOfUser(::geteuid());
  for (gid_t gid : candidates) {
    const group* g = ::getgrgid(gid);
    if (g && detail::HoldsAnotherUser(gid, self)) return FileGroup{gid, g->gr_name};
  }
  return std::nullopt;
}

// The group of the files this process creates, when it holds this user alone (the user's private
// group); none when it holds another user too, or has no name.
inline std::optional<FileGroup> OwnPrivateGroup() {
  const group* g = ::getgrgid(::getegid());
  if (!g) return std::nullopt;
  FileGroup own{g->gr_gid, g->gr_name};
  if (detail::HoldsAnotherUser(own.gid, detail::NameOfUser(::geteuid()))) return std::nullopt;
  return own;
}

inline constexpr const char* kNoPrivateGroup =
    "the group of this user's files holds another user too: there is no user private group here";

}  // namespace zcom_tests
