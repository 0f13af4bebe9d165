// Starts a program and times its first window on the X display: from the exec to the window
// being mapped and to its first paint (the window's centre shows an opaque colour other than
// the black of a window not painted yet), then reads the program's resident memory after it
// has been idle for a while. Prints each run and the medians.
//   startup_probe [-n runs] [-i idle-ms] program [arguments...]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

int lastError = 0;
int recordError(Display*, XErrorEvent* event) {
    lastError = event->error_code;
    return 0;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long windowPid(Display* display, Window window) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32) {
        pid = *reinterpret_cast<long*>(data);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return pid;
}

bool painted(Display* display, Window window) {
    XWindowAttributes attributes{};
    lastError = 0;
    if (!XGetWindowAttributes(display, window, &attributes) || lastError != 0) {
        return false;
    }
    XImage* pixel = XGetImage(display, window, attributes.width / 2, attributes.height / 2, 1, 1,
                              AllPlanes, ZPixmap);
    XSync(display, False);
    bool opaque = false;
    if (pixel != nullptr) {
        unsigned long value = XGetPixel(pixel, 0, 0);
        // A new window shows opaque black until its first paint, which no view has at its
        // centre.
        opaque = (attributes.depth != 32 || (value >> 24) == 0xff) && (value & 0xffffff) != 0;
        XDestroyImage(pixel);
    }
    return opaque && lastError == 0;
}

long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

struct Run {
    double mapped, painted;
    long resident;
};

Run measure(Display* display, char** argv, int idleMs) {
    Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);

    Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error(std::string("cannot start ") + argv[0]);
    }
    Run run{-1, -1, -1};
    Window window = None;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    while (window == None) {
        if (millisecondsSince(start) > 10000) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            throw std::runtime_error("no window within 10 s");
        }
        if (XPending(display) == 0) {
            poll(&connection, 1, 10);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify && windowPid(display, event.xmap.window) == pid) {
            run.mapped = millisecondsSince(start);
            window = event.xmap.window;
        }
    }
    while (!painted(display, window)) {
        if (millisecondsSince(start) > 10000) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    run.painted = millisecondsSince(start);
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    run.resident = residentKilobytes(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    XSelectInput(display, root, NoEventMask);
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 10, idleMs = 1000, first = 1;
    for (; first < argc && argv[first][0] == '-'; first += 2) {
        if (first + 1 >= argc) {
            break;
        }
        std::string option = argv[first];
        (option == "-n" ? runs : idleMs) = std::atoi(argv[first + 1]);
    }
    if (first >= argc || runs < 1) {
        std::fprintf(stderr, "usage: %s [-n runs] [-i idle-ms] program [arguments...]\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "startup_probe: cannot open the X display\n");
        return 1;
    }
    XSetErrorHandler(recordError);
    try {
        measure(display, argv + first, 0);  // warms the disk cache and font caches
        std::vector<double> mapped, painted, resident;
        for (int i = 0; i < runs; ++i) {
            Run run = measure(display, argv + first, idleMs);
            std::printf("  run %2d: mapped %6.1f ms, painted %6.1f ms, idle resident %6.1f MB\n",
                        i + 1, run.mapped, run.painted, run.resident / 1024.0);
            mapped.push_back(run.mapped);
            painted.push_back(run.painted);
            resident.push_back(run.resident / 1024.0);
        }
        std::printf(
            "  median: exec to first window %.1f ms (mapped %.1f ms), idle resident "
            "%.1f MB\n",
            median(painted), median(mapped), median(resident));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_probe: %s\n", e.what());
        return 1;
    }
    XCloseDisplay(display);
    return 0;
}
