// What a host's built-in user needs of the FTP window beyond its controls: the remote folder
// tree, which is an object of its own and not a control of the form. Header-only, so that a host
// that loads the library at run time can reach it from the form it is shown.
#pragma once
#include "Controls/TreeView.h"

namespace vftp {

struct RemoteTreeAccess {
  virtual ~RemoteTreeAccess() = default;
  virtual zcontrols::TreeView& RemoteTree() = 0;
};

}  // namespace vftp
