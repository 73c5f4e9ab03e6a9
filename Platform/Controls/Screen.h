// The screen pointer: one mouse pointer shape for the whole process, set by code that works for a
// while (the hourglass) and read back by anyone, tests included.
//
//   zcontrols::Screen::SetMousePointer(zcontrols::kHourglass);
//   ... long work ...
//   zcontrols::Screen::SetMousePointer(zcontrols::kDefault);
//
// The state lives in the platform library (libzplatform.so), which the host and every component
// library link: it is loaded once per process, so they all share one copy.
#pragma once
#include <cstdint>

namespace zcontrols {

// Pointer shapes.
enum MousePointer : std::int16_t {
  kDefault = 0,
  kArrow = 1,
  kCrosshair = 2,
  kIBeam = 3,
  kHourglass = 11,
  kNoDrop = 12,
  kArrowHourglass = 13,
};

namespace Screen {
std::int16_t MousePointer();
void SetMousePointer(std::int16_t pointer);
// How many times the pointer was set since the process started (lets a test tell "left alone"
// from "set to the same value").
std::uint64_t MousePointerChanges();
}  // namespace Screen

}  // namespace zcontrols
