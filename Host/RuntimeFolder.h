// Qt keeps its runtime files in XDG_RUNTIME_DIR and warns on every start when it is not set (a
// login without a session manager, a container): zhost then gives it a private folder of its own
// for the run, made readable by the user alone, and removes it at the end, and when SIGINT,
// SIGTERM or SIGHUP ends the run (Ctrl+C, a closed terminal) before that end: the signal then
// ends the process as it would have (one the process was started ignoring, under nohup, stays
// ignored).
//
//   ProvideRuntimeDir();   // before Qt starts
//   ...
//   RemoveRuntimeDir();    // at the end of the run, or before an exit that skips it
#pragma once

namespace zhost {

void ProvideRuntimeDir();
void RemoveRuntimeDir();

}  // namespace zhost
