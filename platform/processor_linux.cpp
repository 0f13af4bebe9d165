#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "platform/Processor.h"

namespace com::kelto::platform {

int currentProcessor() {
    return sched_getcpu();
}

bool placeCurrentThread(Placement placement, int processor) {
    // The main thread's set: what the program was started with, before any thread was placed.
    cpu_set_t allowed;
    if (sched_getaffinity(getpid(), sizeof allowed, &allowed) != 0) {
        return false;
    }
    const bool known = processor >= 0 && processor < CPU_SETSIZE && CPU_ISSET(processor, &allowed);
    cpu_set_t wanted = allowed;
    switch (placement) {
        case Placement::Only:
            if (!known) {
                return false;
            }
            CPU_ZERO(&wanted);
            CPU_SET(processor, &wanted);
            break;
        case Placement::Elsewhere:
            if (!known || CPU_COUNT(&allowed) < 2) {
                return false;
            }
            CPU_CLR(processor, &wanted);
            break;
        case Placement::Anywhere:
            break;
    }
    return pthread_setaffinity_np(pthread_self(), sizeof wanted, &wanted) == 0;
}

}  // namespace com::kelto::platform
