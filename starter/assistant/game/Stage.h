#pragma once

#include <functional>

namespace com::kelto::starter::game {

// Runs a task on the UI thread, later and in posting order; callable from any thread.
using PostToUi = std::function<void(std::function<void()> task)>;

// The assistant's window, as the code below the UI toolkit sees it. UI thread only.
class Stage {
public:
    virtual ~Stage() = default;

    virtual void hide() = 0;
};

}  // namespace com::kelto::starter::game
