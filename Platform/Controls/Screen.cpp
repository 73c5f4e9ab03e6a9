#include "Controls/Screen.h"

#include <atomic>

namespace zcontrols {

// Process-wide. The state is file-local to the platform library, which is loaded once per process
// and linked by the host and every component library: they all call these functions, and so share
// this state.
namespace {
std::atomic<std::int16_t> g_screenMousePointer{kDefault};
std::atomic<std::uint64_t> g_screenMousePointerChanges{0};
}  // namespace

namespace Screen {

std::int16_t MousePointer() { return g_screenMousePointer.load(); }

void SetMousePointer(std::int16_t pointer) {
  g_screenMousePointer.store(pointer);
  ++g_screenMousePointerChanges;
}

std::uint64_t MousePointerChanges() { return g_screenMousePointerChanges.load(); }

}  // namespace Screen

}  // namespace zcontrols
