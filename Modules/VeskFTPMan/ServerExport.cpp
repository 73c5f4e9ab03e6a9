// The library's entry points (registration, class objects, can-unload, type library).
#include "VeskFtp.h"

ZCOM_EXPORT_SERVER(zelmar::ftp::VeskFtpModule())
