// What a host's built-in user needs of the site manager window beyond its controls: the two folder
// trees, which are objects of their own and not controls of the form, and each log line as it is
// added (a disconnection empties the log). Header-only, so that a host that loads the library at
// run time can reach it from the form it is shown.
#pragma once
#include <functional>
#include <string>

#include "Controls/TreeView.h"

namespace vftp {

struct SiteWindowAccess {
  virtual ~SiteWindowAccess() = default;
  virtual zcontrols::TreeView& LocalTree() = 0;
  virtual zcontrols::TreeView& RemoteTree() = 0;
  // Called with the text of every line added to the log.
  std::function<void(const std::u16string& line)> LogLineAdded;
};

}  // namespace vftp
