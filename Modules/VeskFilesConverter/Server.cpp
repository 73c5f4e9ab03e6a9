// The entry points of the ZRFilesConverter library.
#include "Converter.h"

ZCOM_EXPORT_SERVER(zelmar::converter::ConverterModule())
