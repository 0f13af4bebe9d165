#include "starter/relay/NamedThreadFactory.h"

#include "platform/ThreadName.h"

namespace com::kelto::starter {

std::thread NamedThreadFactory::newThread(std::function<void()> task) const {
    return std::thread([name = name_, task = std::move(task)] {
        platform::setCurrentThreadName(name);
        task();
    });
}

}  // namespace com::kelto::starter
