#include <windows.h>

#include "platform/Processor.h"

namespace com::kelto::platform {

int currentProcessor() {
    return static_cast<int>(::GetCurrentProcessorNumber());
}

bool placeCurrentThread(Placement placement, int processor) {
    DWORD_PTR allowed = 0;
    DWORD_PTR system = 0;
    // Zero for a process whose threads span processor groups: it is left as it is.
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &allowed, &system) || allowed == 0) {
        return false;
    }
    constexpr int BITS = static_cast<int>(sizeof(DWORD_PTR) * 8);
    const DWORD_PTR bit = processor >= 0 && processor < BITS ? DWORD_PTR{1} << processor : 0;
    const bool known = (allowed & bit) != 0;
    DWORD_PTR wanted = allowed;
    switch (placement) {
        case Placement::Only:
            if (!known) {
                return false;
            }
            wanted = bit;
            break;
        case Placement::Elsewhere:
            if (!known || (allowed & ~bit) == 0) {
                return false;
            }
            wanted = allowed & ~bit;
            break;
        case Placement::Anywhere:
            break;
    }
    return ::SetThreadAffinityMask(::GetCurrentThread(), wanted) != 0;
}

}  // namespace com::kelto::platform
