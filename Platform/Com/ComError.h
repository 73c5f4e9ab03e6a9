// The error that platform objects raise (a number and a description), the way the
// original runtime raised errors to the calling code.
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zcom {

class ComError : public std::runtime_error {
 public:
  ComError(std::int32_t number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  std::int32_t Number() const noexcept { return number_; }
  std::string Description() const { return what(); }

 private:
  std::int32_t number_;
};

}  // namespace zcom
