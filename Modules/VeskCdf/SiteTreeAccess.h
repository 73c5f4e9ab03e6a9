// What a host's built-in user needs of the site file picker beyond its controls: the folder
// tree, which is an object of its own and not a control of the form. Header-only, so that a host
// that loads the library at run time can reach it from the form it is shown.
#pragma once
#include "Controls/TreeView.h"

namespace zelmar::channel {

struct SiteTreeAccess {
  virtual ~SiteTreeAccess() = default;
  virtual zcontrols::TreeView& SiteTree() = 0;
};

}  // namespace zelmar::channel
