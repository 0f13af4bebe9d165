#pragma once

namespace com::kelto::platform {

// Ends this process at once with exit status `status`. Standard output and standard error are
// flushed first, so the last lines printed are kept. Nothing else runs: no static destructor,
// no atexit handler, no destructor of another thread's objects. Threads still at work stop
// where they are instead of finding the objects they use destroyed under them, which is how a
// program ends deliberately while its threads run.
[[noreturn]] void endProcess(int status);

}  // namespace com::kelto::platform
