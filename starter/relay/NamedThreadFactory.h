#pragma once

#include <functional>
#include <string>
#include <thread>

namespace com::kelto::starter {

// Makes threads that all carry one name, exactly as given, with no number added.
class NamedThreadFactory {
public:
    explicit NamedThreadFactory(std::string name) : name_(std::move(name)) {}

    const std::string& getName() const { return name_; }

    // A new thread that takes the factory's name and then runs `task`. A std::thread runs from
    // its making, so the caller makes it when it wants it to start.
    std::thread newThread(std::function<void()> task) const;

private:
    std::string name_;
};

}  // namespace com::kelto::starter
