#include "TagTree.h"

namespace zelmar::localizer {

zcom::HRESULT GetAllTagsList(zcom::IUnknown** treeView, std::int32_t) {
  if (treeView && *treeView) {
    (*treeView)->Release();
    *treeView = nullptr;
  }
  return zcom::S_OK;
}

zcom::HRESULT AddMetaWizard(zcom::IUnknown** treeView, std::int32_t) {
  if (treeView && *treeView) {
    (*treeView)->Release();
    *treeView = nullptr;
  }
  return zcom::S_OK;
}

}  // namespace zelmar::localizer
