// The error that platform objects raise to the calling code: a number and a description.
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
  ComError(std::int32_t number, const std::string& description) : std::runtime_error(description), number_(number) {}
  std::int32_t Number() const noexcept { return number_; }
  std::string Description() const { return what(); }

 private:
  std::int32_t number_;
};

// The status a component member reports for an error raised with a positive error number (the
// controls' errors, the runtime's "Type mismatch" 13...): the number in the control facility
// (0x800A0000 | number), so that callers by name see the same number.
inline HRESULT StatusOf(const ComError& e) {
  if (e.Number() < 0) return e.Number();
  return static_cast<HRESULT>(0x800A0000u | (static_cast<std::uint32_t>(e.Number()) & 0xFFFFu));
}
// The error number back from such a status (0 when it is not one).
inline std::int32_t ErrorNumberOf(HRESULT hr) {
  auto u = static_cast<std::uint32_t>(hr);
  return (u & 0xFFFF0000u) == 0x800A0000u ? static_cast<std::int32_t>(u & 0xFFFFu) : 0;
}

// The text of the error that CallGuarded turned into a status last on this thread, kept for the
// call through IDispatch that ran the member, which hands it to its caller (ExcepInfo).
// TakeErrorText gives it once, and "" when the status noted was not `hr`; ForgetErrorText drops it.
void NoteErrorText(HRESULT hr, const char* text) noexcept;
std::string TakeErrorText(HRESULT hr);
void ForgetErrorText() noexcept;

// Runs a member's body at the component boundary and turns what it throws into a status: a
// ComError gives StatusOf (its own number when that is a failure status), bad_alloc
// E_OUTOFMEMORY, anything else `other`. The body returns a status, or nothing for S_OK.
// This is the one place where thrown errors become statuses; the text of the error (a ComError's
// description, another exception's what()) is noted for the caller (NoteErrorText).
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
    const HRESULT hr = StatusOf(e);
    NoteErrorText(hr, e.what());
    return hr;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    NoteErrorText(other, e.what());
    return other;
  } catch (...) {
    return other;
  }
}

}  // namespace zcom
