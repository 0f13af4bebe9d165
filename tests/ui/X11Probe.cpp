#include "X11Probe.h"

#include <stdexcept>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace {

Display* display(void* d) {
    return static_cast<Display*>(d);
}

// Xlib's own handler ends the process on any error, and a window that closes under a request
// is an error the test wants to report instead.
int lastError = 0;

int recordError(Display*, XErrorEvent* event) {
    lastError = event->error_code;
    return 0;
}

}  // namespace

X11Probe::X11Probe() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open the X display");
    }
    XSetErrorHandler(recordError);
    int event = 0, error = 0;
    if (!XFixesQueryExtension(display(display_), &event, &error)) {
        throw std::runtime_error("the X server has no XFixes: the cursor cannot be read");
    }
}

X11Probe::~X11Probe() {
    XCloseDisplay(display(display_));
}

int X11Probe::depth(unsigned long window) const {
    XWindowAttributes attributes{};
    lastError = 0;
    if (!XGetWindowAttributes(display(display_), window, &attributes) || lastError != 0) {
        throw std::runtime_error("no such window");
    }
    return attributes.depth;
}

QImage X11Probe::image(unsigned long window) const {
    XWindowAttributes attributes{};
    lastError = 0;
    if (!XGetWindowAttributes(display(display_), window, &attributes) || lastError != 0) {
        throw std::runtime_error("no such window");
    }
    lastError = 0;
    XImage* pixels = XGetImage(display(display_), window, 0, 0, attributes.width, attributes.height,
                               AllPlanes, ZPixmap);
    XSync(display(display_), False);
    if (pixels == nullptr || lastError != 0) {
        if (pixels != nullptr) {
            XDestroyImage(pixels);
        }
        throw std::runtime_error("cannot read the window's pixels");
    }
    // A 32-bit window holds premultiplied ARGB; a 24-bit one has no alpha to report.
    QImage image(
        attributes.width, attributes.height,
        attributes.depth == 32 ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < attributes.width; ++x) {
            line[x] = QRgb(XGetPixel(pixels, x, y));
        }
    }
    XDestroyImage(pixels);
    return image;
}

QImage X11Probe::cursor(QPoint* hotSpot) const {
    XFixesCursorImage* cursor = XFixesGetCursorImage(display(display_));
    if (cursor == nullptr) {
        throw std::runtime_error("cannot read the cursor");
    }
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cursor->height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < cursor->width; ++x) {
            line[x] = QRgb(cursor->pixels[y * cursor->width + x]);
        }
    }
    *hotSpot = QPoint(cursor->xhot, cursor->yhot);
    XFree(cursor);
    return image;
}
