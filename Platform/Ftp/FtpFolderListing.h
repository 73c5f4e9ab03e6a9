// The steps of listing a remote folder over a Session: fetch the LIST reply (bounded in bytes, lines
// and time), read it (FtpListing.h), give the entries their shown names, and find which links open
// as folders (bounded in time too). Every request of these steps counts against the running
// operation's time limit, which for a listing is ListingLimits::seconds at most.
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
  // The whole listing, its reply and the checks of its links, ends within this time.
  std::int32_t seconds = 120;
  // The checks of one listing's links take this time at most, together; the links not checked by
  // then are shown as files.
  std::int32_t probeSeconds = 20;
};

// "Listing FOLDER" (or the login folder) in the session's language.
std::string ListingWhat(const Session& session, const std::string& folder);

// The whole LIST reply for `folder`. Throws kErrRemoteNotFound when the folder cannot be opened,
// kErrBadListing when the reply is longer than the limits, kErrTransferFailed with the server's
// reply when it did not open the listing's transfer (whatever its reply), and what CheckRequest
// throws.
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

// Gives kAttrDirectory to the links the server lets the client change into; the others stay files.
// Only the first kMaxLinkProbes links are checked, and only while the checks have taken less than
// limits.probeSeconds: a check that gets no answer in what is left of that time ends the checks.
inline constexpr int kMaxLinkProbes = 1000;
void ProbeLinks(Session& session, const std::string& folder, const std::vector<listing::Entry>& entries,
                std::vector<ShownEntry>& shown, const ListingLimits& limits);

}  // namespace zftp
