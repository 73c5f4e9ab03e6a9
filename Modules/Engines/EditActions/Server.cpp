// The library's entry points: registration, class object, can-unload and type library.
#include "Com/ClassFactory.h"
#include "EditActions.h"

namespace {

zcom::ServerModule& EditActionsModule() {
  static zcom::ServerModule m(
      &zelmar::editactions::EditActionsTypeLib(),
      {{&zelmar::editactions::EditActionsTypeLib().classes[0], &zelmar::editactions::CreateEditActions}});
  return m;
}

}  // namespace

ZCOM_EXPORT_SERVER(EditActionsModule())
