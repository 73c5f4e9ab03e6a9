// The Converter class: the host sets the language and font and calls VerifyFormat.
#pragma once
#include <cstdint>

#include "Com/ClassFactory.h"
#include "Com/DispatchTable.h"

namespace zelmar::converter {

struct IConverter : zcom::IDispatch {
  virtual zcom::HRESULT put_FontName(zcom::BSTR value) = 0;
  virtual zcom::HRESULT get_FontName(zcom::BSTR* out) = 0;
  virtual zcom::HRESULT get_Language(std::int32_t* out) = 0;
  virtual zcom::HRESULT put_Language(std::int32_t value) = 0;
  virtual zcom::HRESULT VerifyFormat(zcom::BSTR Folder, std::int32_t PlatForm) = 0;
  // What the last VerifyFormat did, one line per item, fields separated by tabs:
  //   "converted\tN", "unchanged\tN", "failed\tN" (files not converted, unreadable ones included),
  //   "unread\tN" (folders that could not be read, whose contents were never seen), "unprotected\tN"
  //   (files converted where no lease could see every other program), then "failed\tPATH\tREASON"
  //   for each such file, "unread\tPATH/\tREASON" for each such folder, "unprotected\tPATH\tREASON"
  //   for each such file, "skipped\tPATH\tREASON" for each file (or unreadable folder) the scan
  //   left out (unreadable, symbolic link, not text) and "removed\tPATH\tREASON" for each leftover
  //   of an interrupted conversion removed; "error\tTEXT" when the scan stopped.
  virtual zcom::HRESULT get_LastResult(zcom::BSTR* out) = 0;
};

const zcom::TypeLibDesc& ConverterTypeLib();
zcom::ServerModule& ConverterModule();
// A new Converter object with one reference, its property sets (English, "MS Sans Serif") done.
zcom::HRESULT CreateConverter(zcom::IUnknown** out);

}  // namespace zelmar::converter
