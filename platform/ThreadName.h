#pragma once

#include <string>

namespace com::kelto::platform {

// Names the calling thread where the system keeps thread names (debuggers, crash reports and
// the program's own log read it there). Names of up to 15 bytes are kept whole everywhere;
// Linux cuts longer ones. Best effort: a system that refuses keeps the old name.
void setCurrentThreadName(const std::string& name);

// The calling thread's name as the system keeps it. A thread nobody named shows what the
// system gives it (on Linux the program's name), or "Thread-" and its numeric id.
std::string currentThreadName();

}  // namespace com::kelto::platform
