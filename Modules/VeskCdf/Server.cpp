// The entry points of the ZRActiveChannel library.
#include "ActiveChannel.h"

ZCOM_EXPORT_SERVER(zelmar::channel::ActiveChannelModule())
