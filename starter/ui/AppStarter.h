#pragma once

namespace com::kelto::starter {

class PrimaryWindow;

// The program's start.
class AppStarter {
public:
    // The program: prepares the home folder, then hands control to Qt until the last window
    // ends. Returns the exit status: the windows' own, or 1 when the first window cannot be
    // shown (the reason is printed).
    static int main(int argc, char** argv);

    // Qt's start, with the primary window: asks whether the process runs as administrator and
    // shows the login window if it does, the notice asking for administrator rights if not.
    // Throws ViewError when a layout or image cannot be loaded; nothing is shown then.
    void start(PrimaryWindow& primaryWindow);
};

}  // namespace com::kelto::starter
