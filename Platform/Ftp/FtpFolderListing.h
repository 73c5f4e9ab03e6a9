// The steps of listing a remote folder over a Session: fetch the LIST reply (bounded in bytes and
// lines), read it (FtpListing.h), give the entries their shown names, and find which links open
// as folders. Every request of these steps counts against the running operation's time limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Ftp/FtpListing.h"

namespace zftp {

class NameMap;
class Session;

struct ListingLimits {
  std::int32_t maxEntries = 200000;
  std::int64_t maxBytes = 64LL * 1024 * 1024;
};

// The whole LIST reply for `folder`. Throws kErrRemoteNotFound when the folder cannot be opened,
// kErrBadListing when the reply is longer than the limits, and what CheckRequest throws.
std::string FetchListing(Session& session, const std::string& folder, const ListingLimits& limits);

struct ShownEntry {
  std::u16string name;
  std::int32_t attributes;
  std::int64_t length;
  bool link;
};

// The entries with their shown names (kept in `names`, which also remembers the sizes of this
// listing in place of the last one's). Links are given kAttrNormal here.
std::vector<ShownEntry> ShowEntries(NameMap& names, const std::string& folder,
                                    const std::vector<listing::Entry>& entries);

// Gives kAttrDirectory to the links (the first kMaxLinkProbes of them) the server lets the client
// change into; the others stay files.
inline constexpr int kMaxLinkProbes = 1000;
void ProbeLinks(Session& session, const std::string& folder, const std::vector<listing::Entry>& entries,
                std::vector<ShownEntry>& shown);

}  // namespace zftp
