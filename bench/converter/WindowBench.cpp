// The conversion window on a screen against the library alone: the same conversion of many small
// files, from the press on Convert to the end message, once with the window (rows dimmed as they
// are done, the list following the conversion, both bars moving) and once without it. Goal: the
// window within 1.3 times the library.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "Com/BStr.h"
#include "Converter.h"
#include "ConverterBench.h"
#include "Global.h"
#include "QtDriver.h"

namespace fs = std::filesystem;
using zelmar::converter::LineEnd;

namespace converter_bench {

namespace {

constexpr double kGoal = 1.3;

// A visible top-level window of that name (forms' windows are named after the form).
QWidget* Shown(const char* name) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->objectName() == QLatin1String(name)) return w;
  return nullptr;
}

// VerifyFormat on the real-window driver, a person pressing Convert as soon as the window shows,
// then OK on the end message. Seconds from the press to the end message; `converted` counts.
double RunWindow(const fs::path& root, LineEnd target, int* converted) {
  zqt::QtDriver driver;
  zcom::IUnknown* unk = nullptr;
  zelmar::converter::CreateConverter(&unk);
  auto conv =
      zcom::ComPtr<zcom::IUnknown>::Attach(unk).As<zelmar::converter::IConverter>(zelmar::converter::IID_Converter);
  double pressed = 0, ended = 0;
  QTimer person;
  person.setInterval(2);
  QObject::connect(&person, &QTimer::timeout, [&] {
    if (pressed == 0) {
      QWidget* window = Shown("frmConvert");
      auto* convert = window ? window->findChild<QAbstractButton*>(QStringLiteral("cmdConvert")) : nullptr;
      if (!convert || !convert->isEnabled()) return;
      pressed = Now();
      // Pressed once this look is over: the end message comes while the press runs, and this timer
      // does not fire again inside its own call.
      QTimer::singleShot(0, convert, [convert] { convert->click(); });
    } else if (QWidget* message = Shown("frmMessage2"); message && ended == 0) {
      ended = Now();
      *converted = zelmar::converter::Global().lastRun.converted;
      if (auto* ok = message->findChild<QAbstractButton*>(QStringLiteral("cmdOk"))) ok->click();
    }
  });
  person.start();
  zcom::BStr folder(zcom::Utf8ToUtf16(root.string()));
  conv->VerifyFormat(folder.Get(), static_cast<std::int32_t>(target));
  return ended - pressed;
}

}  // namespace

int WindowAgainstLibrary(const fs::path& dir, int count, int rounds) {
  if (!zqt::DisplayAvailable()) {
    std::printf("no display: the window is drawn offscreen\n");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  zqt::Application app;
  const fs::path window = dir / "window", library = dir / "library";
  std::printf("generating %d files of 8 KB under %s, twice ...\n", count, dir.c_str());
  WriteSameSizeFiles(window, count, 8192);
  fs::copy(window, library, fs::copy_options::recursive);
  std::vector<double> times[2][2];  // [window, library][to Unix, to DOS]
  int failures = 0;
  for (int round = 0; round < rounds; ++round) {
    for (LineEnd target : {LineEnd::Unix, LineEnd::Dos}) {
      const int k = target == LineEnd::Unix ? 0 : 1;
      double inWindow = 0, alone = 0;
      int windowConverted = 0, libraryConverted = 0;
      InTurns(
          round, [&] { inWindow = RunWindow(window, target, &windowConverted); },
          [&] {
            const LibraryResult r = RunLibrary(library, target);
            alone = r.converting;
            libraryConverted = r.converted;
          });
      if (windowConverted != count || libraryConverted != count) ++failures;
      times[0][k].push_back(inWindow);
      times[1][k].push_back(alone);
      std::printf("window round %d %-5s %d files  window %6.3f s  library %6.3f s  window/library %5.2fx\n", round + 1,
                  k == 0 ? "Unix" : "DOS", count, inWindow, alone, inWindow / alone);
      std::fflush(stdout);
    }
  }
  std::printf("\n%-6s %8s %12s %12s %15s\n", "target", "files", "window", "library", "window/library");
  double worst = 0;
  for (int k = 0; k < 2; ++k) {
    if (times[0][k].empty()) continue;
    std::vector<double> ratio;
    for (std::size_t i = 0; i < times[0][k].size(); ++i) ratio.push_back(times[0][k][i] / times[1][k][i]);
    const double median = Median(ratio);
    worst = std::max(worst, median);
    std::printf("%-6s %8d %10.3f s %10.3f s %14.2fx\n", k == 0 ? "Unix" : "DOS", count, Median(times[0][k]),
                Median(times[1][k]), median);
  }
  std::printf("(from the press on Convert to the end message; medians of %d rounds)\n", rounds);
  if (worst > 0)
    std::printf("window goal (at most %.1fx the library): GOAL %s (worst %.2fx)\n", kGoal,
                worst <= kGoal ? "MET" : "MISSED", worst);
  if (failures) std::fprintf(stderr, "window part: %d runs did not convert every file\n", failures);
  fs::remove_all(window);
  fs::remove_all(library);
  return failures ? 1 : 0;
}

}  // namespace converter_bench
