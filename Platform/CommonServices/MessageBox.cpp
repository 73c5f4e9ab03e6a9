/*
 * Keeps the process-wide message box handler behind a mutex. ShowMessageBox copies the handler
 * under the lock and calls it after releasing the lock, so the handler may itself call
 * SetMessageBoxHandler. With no handler set, it prints "[title] prompt" to standard error.
 */
#include "MessageBox.h"

#include <cstdio>
#include <mutex>

#include "Com/BStr.h"

namespace zcom::services {

namespace {
std::mutex g_mu;
MessageBoxHandler g_handler;
}  // namespace

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h) {
  std::lock_guard lock(g_mu);
  std::swap(g_handler, h);
  return h;
}

void ShowMessageBox(const std::u16string& title, const std::u16string& prompt, std::int32_t style) {
  MessageBoxHandler h;
  {
    std::lock_guard lock(g_mu);
    h = g_handler;
  }
  if (h) {
    h(title, prompt, style);
    return;
  }
  std::fprintf(stderr, "[%s] %s\n", Utf16ToUtf8(title).c_str(), Utf16ToUtf8(prompt).c_str());
}

}  // namespace zcom::services
