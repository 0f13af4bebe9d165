#include "starter/ui/PrimaryWindow.h"

#include <QCursor>
#include <QPixmap>

#include "starter/ui/ViewController.h"
#include "starter/ui/ViewLoader.h"

namespace com::kelto::starter {

PrimaryWindow::PrimaryWindow() = default;

PrimaryWindow& PrimaryWindow::of(const QWidget* element) {
    auto* window = qobject_cast<PrimaryWindow*>(element->window());
    // A replaced view stays in the window, hidden, until the event loop drops it; a late
    // handler of it must not take the window from the view that shows now.
    if (window == nullptr || window->view_ == nullptr ||
        !(window->view_ == element || window->view_->isAncestorOf(element))) {
        throw ViewError("the view is not in the program's window");
    }
    return *window;
}

void PrimaryWindow::switchView(const QString& layout,
                               const std::function<void(ViewController&)>& prepare) {
    // Loaded anew for every view, as the first view loads it.
    QPixmap cursorImage(QStringLiteral(":/skin/login/cursor.png"));
    if (cursorImage.isNull()) {
        throw ViewError("cannot load the image /skin/login/cursor.png");
    }
    View next = loadView(layout);
    if (prepare) {
        prepare(*next.controller);
    }

    // The scene: the layout's root, at the size its style gives it.
    QWidget* root = next.root.get();
    root->setParent(this);
    root->ensurePolished();
    root->move(0, 0);
    root->setCursor(QCursor(cursorImage, 0, 0));
    root->setAutoFillBackground(false);

    // A handler of the old view may be what asked for this switch, so the old view goes once
    // control is back in the event loop.
    if (view_ != nullptr) {
        view_->hide();
        view_->deleteLater();
    }
    view_ = next.root.release();
    controller_ = next.controller;
    setFixedSize(root->size());
    root->show();
}

}  // namespace com::kelto::starter
