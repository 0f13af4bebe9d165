#pragma once

#include <QImage>
#include <QPoint>

// What a test sees of the X display. Xlib's macros stay in X11Probe.cpp, away from Qt's headers.
class X11Probe {
public:
    // Opens the display named by DISPLAY. Throws std::runtime_error when it cannot.
    X11Probe();
    ~X11Probe();
    X11Probe(const X11Probe&) = delete;
    X11Probe& operator=(const X11Probe&) = delete;

    // The colour depth of the window: 32 when it has an alpha channel.
    int depth(unsigned long window) const;
    // The window's own pixels, alpha included (premultiplied). Throws when it cannot read them.
    QImage image(unsigned long window) const;
    // The pointer's image on screen now, premultiplied, and its hot spot.
    QImage cursor(QPoint* hotSpot) const;

private:
    void* display_;
};
