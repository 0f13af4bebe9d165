#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The program's one top-level window. It shows one view at a time; every change of its
// contents is a view switch.
class PrimaryWindow : public QWidget {
    Q_OBJECT

public:
    PrimaryWindow();

    // The primary window that shows `element`. Throws ViewError when `element` is in no
    // primary window's current view, as in a view that a switch has replaced.
    static PrimaryWindow& of(const QWidget* element);

    // The view switch: loads the image cursor and the layout `layout`, lets `prepare` hand the
    // new controller its data, then shows the layout's root at its own size, with that cursor
    // and no background, in place of the current view, which is dropped with its controller.
    // The window's style, title and icons stay as they are.
    // Throws ViewError when the cursor image or the layout cannot be loaded, and what
    // loading the layout or `prepare` throws; the current view then stays.
    void switchView(const QString& layout,
                    const std::function<void(ViewController&)>& prepare = {});

    // The controller of the view shown; null before the first switch.
    ViewController* controller() const { return controller_; }
    // The view shown; null before the first switch.
    QWidget* view() const { return view_; }

private:
    QPointer<QWidget> view_;
    QPointer<ViewController> controller_;
};

}  // namespace com::kelto::starter
