// Whether the registry trusts a file or a folder (the registry file, its folder and lock file, a
// library and the folders it is loaded from): what another user could have placed or changed is
// refused, the way ssh treats its files.
//
//   struct stat st {};
//   if (::stat(path, &st) == 0 && !registry::Trusted(st)) return "... refusing it" + registry::WhyUntrusted(st, "it");
//
// It must belong to the current user or to root, others may not write it, and its group may write
// it only when the group holds its owner alone: a user private group (one of the user's own, which
// nobody else is in), as a umask of 002 goes with, adds nobody who may change it. Who is in a group
// is read from the user and group databases, which must then be listed whole (their sources in
// /etc/nsswitch.conf all local ones); when they cannot be, or when no group of the system has the
// file's group id, a group may hold anyone and the group's write permission is refused.
#pragma once
#include <sys/stat.h>

#include <memory>
#include <string>

namespace zcom::registry {

bool Trusted(const struct stat& st);

// While one lives on this thread, who is in a group is read from the databases once per group and
// owner: a pass over the registry's lines, thousands of which may name libraries of one group,
// lists the users and groups once, not once a line. What it read lives in the object itself; the
// thread keeps only a pointer to it, since a thread-local object with a destructor would keep the
// platform library mapped after the last library using it is freed.
class GroupSnapshot {
 public:
  GroupSnapshot();
  ~GroupSnapshot();
  GroupSnapshot(const GroupSnapshot&) = delete;
  GroupSnapshot& operator=(const GroupSnapshot&) = delete;

  struct Cache;  // what was read, by group and owner

 private:
  std::unique_ptr<Cache> cache_;  // null in a snapshot made while another lives on the thread
};

// What makes `st` untrusted, and what would make it usable, for the end of a reason: "(it is
// writable by its group 'staff', which holds the user 'ann', mode 0775: 'chmod g-w' on it lifts
// this refusal)", or the user it belongs to. `subject` names the file or folder ("it", "that
// folder").
std::string WhyUntrusted(const struct stat& st, const std::string& subject);

}  // namespace zcom::registry
