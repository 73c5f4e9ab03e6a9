// The tag tree and the META list that the localizer fills into the host's tree view.
#pragma once
#include <cstdint>

#include "Com/Unknown.h"

namespace zelmar::localizer {

// Fills the host's tree view with the whole tag tree in the given language (1 French, 2 English)
// and sets the caller's reference to no object. Always succeeds; nodes that cannot be added are skipped.
zcom::HRESULT GetAllTagsList(zcom::IUnknown** treeView, std::int32_t language);

// Adds the META kinds; the first failure is passed to the caller.
zcom::HRESULT AddMetaWizard(zcom::IUnknown** treeView, std::int32_t language);

}  // namespace zelmar::localizer
