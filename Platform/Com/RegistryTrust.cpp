#include "RegistryTrust.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "Registry.h"

namespace zcom::registry {

namespace {

// Whether the user and group databases can be listed whole: every source that /etc/nsswitch.conf
// gives them is one of the local ones, which list every entry they hold (a directory service may
// list only the entries it was asked for before). Without the file the sources are not known.
bool DatabasesListEverything() {
  std::ifstream in("/etc/nsswitch.conf");
  if (!in) return false;
  bool users = false, groups = false;
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string database;
    std::istringstream(line.substr(0, colon)) >> database;
    if (database != "passwd" && database != "group") continue;
    (database == "passwd" ? users : groups) = true;
    // The sources, without the actions between brackets ("[NOTFOUND=return]", "[SUCCESS=merge]").
    std::string sources;
    int depth = 0;
    for (const char c : line.substr(colon + 1)) {
      if (c == '[') ++depth;
      if (depth == 0) sources += c;
      if (c == ']' && depth > 0) --depth;
    }
    std::istringstream words(sources);
    int count = 0;
    for (std::string source; words >> source; ++count)
      if (source != "files" && source != "altfiles" && source != "systemd") return false;
    if (count == 0) return false;
  }
  return users && groups;
}

// Who is in a group besides a file's owner.
struct GroupHolders {
  enum class Kind { OwnerAlone, Others, Unknown } kind = Kind::Unknown;
  std::string group;  // its name, quoted, or "gid N" when no group has its id
  std::string other;  // Others: the name of a user in it
};

// setgrent / getgrent_r / endgrent (and the same of the users) share one position in the process.
std::mutex g_listing;

// Calls `each` with every entry of a database, listed with a buffer large enough for the longest
// (the listing starts over with a larger one); false when the listing failed.
template <typename Entry, typename Begin, typename Next, typename End, typename Each>
bool ListAll(Begin begin, Next next, End end, Each each) {
  for (std::size_t size = 16384; size <= (std::size_t{1} << 26); size *= 4) {
    std::vector<char> buffer(size);
    begin();
    int error = 0;
    for (;;) {
      Entry entry{};
      Entry* got = nullptr;
      error = next(&entry, buffer.data(), buffer.size(), &got);
      if (error != 0 || !got) break;
      each(*got);
    }
    end();
    if (error != ERANGE) return error == 0 || error == ENOENT;
  }
  return false;
}

}  // namespace

struct GroupSnapshot::Cache {
  std::map<std::pair<gid_t, uid_t>, GroupHolders> read;
};

namespace {

// The cache of the outermost GroupSnapshot living on this thread; null when none lives. A plain
// pointer: a thread-local object with a destructor would keep this library mapped until the thread
// ends.
thread_local GroupSnapshot::Cache* t_cache = nullptr;

GroupHolders ListHoldersOf(gid_t gid, uid_t owner) {
  GroupHolders holders;
  holders.group = "gid " + std::to_string(gid);
  if (!DatabasesListEverything()) return holders;
  std::lock_guard lock(g_listing);
  bool named = false;
  std::vector<std::string> members;
  const bool groupsListed = ListAll<struct group>(::setgrent, ::getgrent_r, ::endgrent, [&](const struct group& g) {
    if (g.gr_gid != gid) return;
    if (!named) holders.group = Shown(g.gr_name);
    named = true;
    for (char** m = g.gr_mem; m && *m; ++m) members.emplace_back(*m);
  });
  if (!groupsListed || !named) return holders;
  // A listed member is the owner only when its name is the owner's.
  for (const std::string& member : members) {
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwnam_r(member.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        found->pw_uid != owner) {
      holders.kind = GroupHolders::Kind::Others;
      holders.other = member;
      return holders;
    }
  }
  // ... and no other user may have it as their own group.
  const bool usersListed = ListAll<struct passwd>(::setpwent, ::getpwent_r, ::endpwent, [&](const struct passwd& u) {
    if (u.pw_gid == gid && u.pw_uid != owner && holders.other.empty()) holders.other = u.pw_name;
  });
  if (!usersListed) return holders;
  holders.kind = holders.other.empty() ? GroupHolders::Kind::OwnerAlone : GroupHolders::Kind::Others;
  return holders;
}

GroupHolders HoldersOf(gid_t gid, uid_t owner) {
  if (!t_cache) return ListHoldersOf(gid, owner);
  const auto key = std::make_pair(gid, owner);
  if (auto it = t_cache->read.find(key); it != t_cache->read.end()) return it->second;
  return t_cache->read.emplace(key, ListHoldersOf(gid, owner)).first->second;
}

}  // namespace

GroupSnapshot::GroupSnapshot() {
  if (t_cache) return;
  cache_ = std::make_unique<Cache>();
  t_cache = cache_.get();
}

GroupSnapshot::~GroupSnapshot() {
  if (cache_) t_cache = nullptr;
}

bool Trusted(const struct stat& st) {
  if ((st.st_uid != ::geteuid() && st.st_uid != 0) || (st.st_mode & S_IWOTH) != 0) return false;
  return (st.st_mode & S_IWGRP) == 0 || HoldersOf(st.st_gid, st.st_uid).kind == GroupHolders::Kind::OwnerAlone;
}

std::string WhyUntrusted(const struct stat& st, const std::string& subject) {
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
  if (st.st_uid != ::geteuid() && st.st_uid != 0) {
    std::string owner = "uid " + std::to_string(st.st_uid);
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(st.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
      owner = "'" + std::string(found->pw_name) + "' (" + owner + ")";
    return " (" + subject + " belongs to the user " + owner + ")";
  }
  const bool group = (st.st_mode & S_IWGRP) != 0, others = (st.st_mode & S_IWOTH) != 0;
  std::string who = group && others ? "its group and others" : group ? "its group" : "others";
  // Writable by its group alone: the group holds someone else, or may.
  if (group && !others) {
    const GroupHolders holders = HoldersOf(st.st_gid, st.st_uid);
    who += " " + holders.group +
           (holders.kind == GroupHolders::Kind::Others ? ", which holds the user " + Shown(holders.other)
                                                       : ", whose members cannot all be known");
  }
  const std::string bits = group && others ? "go-w" : group ? "g-w" : "o-w";
  // Only its owner may change its mode: root's folder is no place for the file, and neither is a
  // folder meant for all (sticky, such as /tmp).
  if (st.st_uid != ::geteuid()) return " (" + subject + " is root's and writable by " + who + ", mode " + mode + ")";
  if (st.st_mode & S_ISVTX) return " (" + subject + " is writable by " + who + ", mode " + mode + ")";
  return " (" + subject + " is writable by " + who + ", mode " + mode + ": 'chmod " + bits + "' on " + subject +
         " lifts this refusal)";
}

}  // namespace zcom::registry
