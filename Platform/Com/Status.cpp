/*
 * Keeps one error text per thread next to the status it belongs to, and names status codes.
 * NoteErrorText stores a text under a status, TakeErrorText returns it only when asked for that
 * same failing status and clears the slot either way, and ForgetErrorText clears it without
 * reading. A text noted for one failure therefore never attaches to a later, different one.
 * StatusText is a fixed table that does not touch the slot.
 */
#include "Status.h"

#include <cstring>
#include <string>

#include "ComError.h"

namespace zcom {

namespace {
// Plain storage, with nothing to destroy at a thread's end, so that it never keeps the platform
// library loaded; a longer text is cut at a character's start.
thread_local char t_errorText[1024];
// The status the stored text was noted under; S_OK means no text is held.
thread_local HRESULT t_errorStatus = S_OK;
}  // namespace

void NoteErrorText(HRESULT hr, const char* text) noexcept {
  std::size_t n = text ? std::strlen(text) : 0;
  // A text too long for the buffer keeps at most 1023 bytes; if the first dropped byte is a UTF-8
  // continuation byte (10xxxxxx), n steps back to that character's lead byte, so a multibyte
  // character is dropped whole rather than split.
  if (n >= sizeof t_errorText) {
    n = sizeof t_errorText - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  // A null or empty text still records hr, with an empty text.
  if (n > 0) std::memcpy(t_errorText, text, n);
  t_errorText[n] = '\0';
  t_errorStatus = hr;
}

std::string TakeErrorText(HRESULT hr) {
  // Only a failing status can match, so a text noted under a success code is never returned; the
  // slot is cleared even when hr differs.
  std::string text = t_errorStatus == hr && Failed(hr) ? t_errorText : "";
  ForgetErrorText();
  return text;
}

void ForgetErrorText() noexcept {
  t_errorText[0] = '\0';
  t_errorStatus = S_OK;
}

const char* StatusText(HRESULT hr) {
  switch (hr) {
    case S_OK: return "Success";
    case S_FALSE: return "Success (false)";
    case E_NOTIMPL: return "Not implemented";
    case E_NOINTERFACE: return "No such interface supported";
    case E_POINTER: return "Invalid pointer";
    case E_FAIL: return "Unspecified failure";
    case E_UNEXPECTED: return "Catastrophic failure";
    case E_OUTOFMEMORY: return "Out of memory";
    case E_INVALIDARG: return "Invalid argument";
    case E_ACCESSDENIED: return "Access denied";
    case DISP_E_MEMBERNOTFOUND: return "Member not found";
    case DISP_E_PARAMNOTFOUND: return "Parameter not found";
    case DISP_E_TYPEMISMATCH: return "Type mismatch";
    case DISP_E_UNKNOWNNAME: return "Unknown name";
    case DISP_E_EXCEPTION: return "Exception occurred";
    case DISP_E_OVERFLOW: return "Overflow";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters";
    case DISP_E_PARAMNOTOPTIONAL: return "Parameter not optional";
    case CLASS_E_NOAGGREGATION: return "Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return "Class not available";
    case REGDB_E_CLASSNOTREG: return "Class not registered";
    case CO_E_DLLNOTFOUND: return "Library not found";
    case CO_E_ERRORINDLL: return "Error in the library";
    case SELFREG_E_CLASS: return "Class could not be registered";
    default: return "Unknown status";
  }
}

}  // namespace zcom
