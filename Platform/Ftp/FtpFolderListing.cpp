/*
 * Fetches a remote folder's LIST reply through a Session's transfer handle, turns the parsed
 * entries into shown entries, and marks links that open as folders. FetchListing points the
 * handle's write callback at a local Receiver that caps the reply, then turns the request's
 * outcome into specific errors. ShowEntries names entries through a NameMap and records file
 * sizes. ProbeLinks then updates `shown`, which must come from ShowEntries over the same
 * `entries`, index for index.
 */
#include "Ftp/FtpFolderListing.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "Com/BStr.h"
#include "Com/ComError.h"
#include "Ftp/EzFtp.h"
#include "Ftp/FtpNameMap.h"
#include "Ftp/FtpPaths.h"
#include "Ftp/FtpSession.h"

namespace zftp {
namespace {

using paths::JoinPath;
using paths::Quoted;

[[noreturn]] void Fail(std::int32_t number, const std::string& text) { throw zcom::ComError(number, text); }

// Listing data, kept whole and bounded in bytes and lines.
struct Receiver {
  // Held by reference, so the limits must outlive the transfer that writes into this receiver.
  const ListingLimits& limits;
  std::string data;
  std::int64_t lines = 0;
  bool tooLarge = false;

  // Lines are counted before the check, so a chunk that crosses a limit is refused whole.
  // Returning 0 instead of the chunk length makes libcurl stop with a write error, and tooLarge
  // tells that case apart from other failures.
  static size_t OnData(char* bytes, size_t size, size_t count, void* user) {
    auto* self = static_cast<Receiver*>(user);
    const size_t length = size * count;
    self->lines += std::count(bytes, bytes + length, '\n');
    if (static_cast<std::int64_t>(self->data.size() + length) > self->limits.maxBytes ||
        self->lines > self->limits.maxEntries) {
      self->tooLarge = true;
      return 0;
    }
    self->data.append(bytes, length);
    return length;
  }
};

}  // namespace

std::string ListingWhat(const Session& session, const std::string& folder) {
  return folder.empty() ? session.Say(Message::WhatListLoginFolder) : session.Say(Message::WhatList, {Quoted(folder)});
}

std::string FetchListing(Session& session, const std::string& folder, const ListingLimits& limits) {
  Receiver receiver{limits};
  session.Prepare(paths::FolderUrlPath(folder));
  curl_easy_setopt(session.Handle(), CURLOPT_WRITEFUNCTION, &Receiver::OnData);
  curl_easy_setopt(session.Handle(), CURLOPT_WRITEDATA, &receiver);
  const CURLcode rc = session.Perform(OpKind::List);
  const std::string what = ListingWhat(session, folder);
  // These specific errors are raised before CheckRequest so they take precedence over its report;
  // after an interrupt they are skipped and the outcome is left to CheckRequest.
  if (rc == CURLE_REMOTE_ACCESS_DENIED && !session.Interrupted())
    Fail(kErrRemoteNotFound,
         session.Say(Message::Failed, {what, session.Say(Message::FolderCannotBeOpened, {session.Detail(rc)})}));
  // A connection the stop closed is opened again by the next request.
  if (receiver.tooLarge && !session.Interrupted())
    Fail(kErrBadListing, session.Say(Message::ListingTooLong,
                                     {what, std::to_string(limits.maxEntries), std::to_string(limits.maxBytes)}));
  session.CheckRequest(rc, what);
  // A listing is only what the server sent once it had opened the transfer: a refusal the
  // transfer library takes for an empty folder ("450") is none.
  if (!session.Request().dataStarted) {
    const RequestState& req = session.Request();
    // The reason given: with no reply, a no-answer text; with a last code of 400 or more, the
    // reply as sent; otherwise, for example a 226 with no transfer, the reply quoted inside an
    // answered-with text.
    Fail(
        kErrTransferFailed,
        session.Say(Message::Failed,
                    {what, req.replyCodes.empty() || req.lastReply.empty() ? session.Say(Message::NoAnswer)
                           : session.LastCode() >= 400                     ? req.lastReply
                                                       : session.Say(Message::AnsweredWith, {Quoted(req.lastReply)})}));
  }
  return std::move(receiver.data);
}

std::vector<ShownEntry> ShowEntries(NameMap& names, const std::string& folder,
                                    const std::vector<listing::Entry>& entries) {
  // UTF-8 names are gathered first so ShowName can tell when a non-UTF-8 name's Latin-1 reading
  // equals one of them, as byte E9 and UTF-8 bytes C3 A9 both read é.
  std::unordered_set<std::u16string> utf8Names;
  for (const listing::Entry& entry : entries)
    if (listing::IsUtf8(entry.name)) utf8Names.insert(zcom::Utf8ToUtf16(entry.name));
  // The previous listing's sizes go; only File entries record theirs, so folders and links have no
  // listed size.
  names.ForgetSizes();
  std::vector<ShownEntry> shown;
  shown.reserve(entries.size());
  for (const listing::Entry& entry : entries) {
    const bool link = entry.type == listing::EntryType::Link;
    const std::int32_t attributes = entry.type == listing::EntryType::Folder ? kAttrDirectory : kAttrNormal;
    if (entry.type == listing::EntryType::File) names.RememberSize(JoinPath(folder, entry.name), entry.length);
    shown.push_back({names.ShowName(folder, entry.name, utf8Names), attributes, entry.length, link});
  }
  return shown;
}

void ProbeLinks(Session& session, const std::string& folder, const std::vector<listing::Entry>& entries,
                std::vector<ShownEntry>& shown, const ListingLimits& limits) {
  using Clock = std::chrono::steady_clock;
  // One deadline covers every probe, and each probe gets what is left of it in milliseconds as its
  // timeout: a 20 s limit with 19.5 s spent leaves 500.
  const Clock::time_point end = Clock::now() + std::chrono::seconds(limits.probeSeconds);
  int probes = 0;
  for (std::size_t i = 0; i < entries.size() && probes < kMaxLinkProbes; ++i) {
    if (!shown[i].link) continue;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left < 1) return;
    ++probes;
    const Session::Entry entry = session.CanEnter(JoinPath(folder, entries[i].name), static_cast<long>(left));
    if (entry == Session::Entry::Unknown) return;  // no faster for the next one
    if (entry == Session::Entry::Yes) shown[i].attributes = kAttrDirectory;
  }
}

}  // namespace zftp
