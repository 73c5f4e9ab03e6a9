/*
 * Keeps process-wide state for control events: a replaceable error sink, the number of guarded
 * handlers now running, and two z-order counters. GuardedCall counts its depth, lets a ScriptAbort
 * through and passes any other exception to ReportCaughtError, which reports it to the sink or to
 * standard error. Containers and controls keep a two-way link, the container's children_ vector
 * and each control's container_ pointer, which Hold and both destructors keep in step.
 */
#include "Control.h"

#include <algorithm>
#include <cstdio>

#include "Com/BStr.h"
#include "Com/ComError.h"

namespace zcontrols {

namespace {
// An empty sink sends Report's text to standard error.
EventErrorSink g_sink;
int g_depth = 0;
// The front counter only grows and the back counter only shrinks, so ZOrder(0), ZOrder(0),
// ZOrder(1) give stamps 1, 2, -1.
long g_zfront = 0;
long g_zback = 0;

void Report(std::int32_t number, const std::string& text) {
  if (g_sink) {
    g_sink(number, text);
    return;
  }
  std::fprintf(stderr, "Run-time error %d: %s\n", number, text.c_str());
}

// The depth is counted by scope, so it drops again even when the handler throws, the rethrown
// ScriptAbort included.
struct DepthGuard {
  DepthGuard() { ++g_depth; }
  ~DepthGuard() { --g_depth; }
};
}  // namespace

std::u16string WithoutAccessKeys(std::u16string_view caption) {
  std::u16string out;
  // Worked: "a&&b&c" gives "a&bc"; a trailing lone "&" is dropped.
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == u'&') {
      if (i + 1 < caption.size() && caption[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

EventErrorSink SetEventErrorSink(EventErrorSink sink) {
  // The swap leaves the previous sink in the parameter, which is what gets returned.
  std::swap(g_sink, sink);
  return sink;
}

int EventDepth() { return g_depth; }

void GuardedCall(const std::function<void()>& handler) {
  DepthGuard depth;
  try {
    handler();
  } catch (const ScriptAbort&) {
    throw;
  } catch (...) {
    ReportCaughtError();
  }
}

void ReportCaughtError() noexcept {
  try {
    try {
      // Rethrows the exception being handled so the catches below can sort it; with none being
      // handled, std::terminate is called.
      throw;
    } catch (const zcom::ComError& e) {
      Report(e.Number(), e.Description());
    } catch (const std::exception& e) {
      Report(440, e.what());
    } catch (...) {
      Report(440, "unknown error");
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch): a sink that throws, or no memory for the text, reports nothing
  }
}

ControlContainer::~ControlContainer() {
  // The children outlive this vector, so their destructors must find no container to erase
  // themselves from.
  for (Control* c : children_) c->container_ = nullptr;
}

void ControlContainer::Hold(Control& c) {
  // Holding a control again in the same container does nothing: no duplicate entry and no
  // notification.
  if (c.container_ == this) return;
  if (c.container_) {
    auto& v = c.container_->children_;
    v.erase(std::remove(v.begin(), v.end(), &c), v.end());
  }
  c.container_ = this;
  children_.push_back(&c);
  NotifyChanged(c);
}

Control::~Control() {
  if (container_) {
    auto& v = container_->children_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
}

void Control::ZOrder(int position) {
  zstamp_ = position == 0 ? ++g_zfront : --g_zback;
  NotifyChanged(*this);
}

void RaiseNoSuchElement(const std::u16string& name, int index) {
  throw zcom::ComError(
      340, "Control array element '" + std::to_string(index) + "' doesn't exist (" + zcom::Utf16ToUtf8(name) + ")");
}

}  // namespace zcontrols
