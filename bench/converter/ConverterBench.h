// What the converter bench's parts share: the library run through VerifyFormat, the small files,
// the clock, and the window part (WindowBench.cpp).
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "LineEnds.h"

namespace converter_bench {

// Seconds on a steady clock.
double Now();
// Runs `a` and `b`, `a` first in even rounds and `b` first in odd ones, so that neither always finds
// the caches as the other left them.
void InTurns(int round, const std::function<void()>& a, const std::function<void()>& b);
double Median(std::vector<double> v);

// The library's side: the scan (content type, detection) and the conversion of what it lists.
struct LibraryResult {
  double seconds = 0;     // the whole call
  double converting = 0;  // from the press on Convert to the end message
  int converted = 0, failed = 0;
};

// VerifyFormat with a scripted user who presses Convert, then OK (no window on any screen).
// `convert` false: the scan and the list only (the user closes the window).
LibraryResult RunLibrary(const std::filesystem::path& root, zelmar::converter::LineEnd target, bool convert = true);

// `count` files of `bytes` bytes with CR LF line ends under `root`, in folders of 1,000; their paths
// relative to it.
std::vector<std::string> WriteSameSizeFiles(const std::filesystem::path& root, int count, std::uint64_t bytes);

// `count` files of 8 KB under `dir`, converted to Unix and back to DOS `rounds` times, in turns,
// through the conversion window on the screen (Qt: the display of the environment, else
// offscreen) and through the library alone; prints each round, the medians and their ratio
// against the goal. 0 when every file was converted every time.
int WindowAgainstLibrary(const std::filesystem::path& dir, int count, int rounds);

}  // namespace converter_bench
