#pragma once

namespace com::kelto::platform {

// Where the calling thread may run, among the processors the process may use. Processors are
// numbered as the system numbers them (on Windows within the thread's processor group).

// The processor the calling thread runs on at this moment; -1 where the system cannot say.
int currentProcessor();

enum class Placement {
    // On `processor` alone: two threads that wake each other often share it, and a wake-up
    // then needs no other processor.
    Only,
    // Anywhere but on `processor`: the thread leaves it at once.
    Elsewhere,
    // Anywhere the process may run, as a new thread does.
    Anywhere,
};

// Restricts the calling thread as `placement` says (`processor` is ignored for Anywhere).
// False, and the thread runs where it ran, when the process may not use `processor`, when
// nothing would be left for the thread, or when the system refuses.
bool placeCurrentThread(Placement placement, int processor = -1);

}  // namespace com::kelto::platform
