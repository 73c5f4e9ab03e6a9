/*
 * Formats a Guid as braced uppercase hex, with a dash before bytes 4, 6, 8 and 10.
 */
#include "Guid.h"

namespace zcom {

std::string Guid::ToString() const {
  static const char* kHex = "0123456789ABCDEF";
  std::string s = "{";
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[bytes[i] >> 4];
    s += kHex[bytes[i] & 15];
  }
  s += '}';
  return s;
}

}  // namespace zcom
