// Where modal message boxes go. Hosts and tests install a handler (the forms engine installs
// its own); without one the message is written to standard error and the box counts as answered.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace zcom::services {

using MessageBoxHandler =
    std::function<void(const std::u16string& title, const std::u16string& prompt, std::int32_t style)>;

// Replaces the process-wide handler; returns the previous one. An empty handler restores the default.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler h);
void ShowMessageBox(const std::u16string& title, const std::u16string& prompt, std::int32_t style);

}  // namespace zcom::services
