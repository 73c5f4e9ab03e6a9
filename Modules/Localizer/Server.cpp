// The library's entry points (registration, class object, can-unload, type library).
#include "Varnel3x.h"

ZCOM_EXPORT_SERVER(zelmar::localizer::Varnel3xModule())
