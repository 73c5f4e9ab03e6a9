// The error that platform objects raise (a number and a description), the way the
// original runtime raised errors to the calling code.
#pragma once
#include <cstdint>
#include <new>
#include <type_traits>
#include <stdexcept>
#include <string>

#include "Status.h"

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

// Runs a member's body at the component boundary and turns what it throws into a status: a
// ComError whose number is a failure status gives that status, any other ComError
// DISP_E_EXCEPTION, bad_alloc E_OUTOFMEMORY, anything else `other`. The body returns a status,
// or nothing for S_OK.
template <class F>
HRESULT CallGuarded(F&& body, HRESULT other = E_FAIL) {
  try {
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
      body();
      return S_OK;
    } else {
      return body();
    }
  } catch (const ComError& e) {
    return e.Number() < 0 ? e.Number() : DISP_E_EXCEPTION;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return other;
  }
}

}  // namespace zcom
