#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

class QWidget;

namespace com::kelto::starter {

class ViewController;

// A layout or image resource that cannot be used to build a view.
class ViewError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A loaded layout: its root element, which owns the controller.
struct View {
    std::unique_ptr<QWidget> root;
    ViewController* controller = nullptr;
};

// Loads the layout resource ":/<layout>.ui". The root's property "controller" names the
// controller to create; each element whose id is one of the controller's fields fills that
// field; an element's property "onMouseClicked" names the controller's handler for a click of
// any mouse button on it (pressed and released on the element, which must be enabled). Then
// the controller's initialize() runs.
// Throws ViewError when the layout is missing or unreadable, names no or an unknown
// controller, lacks the element of a field or has it of another type, or names an unknown
// handler; throws what initialize() throws.
View loadView(const QString& layout);

// Calls `handler` for each click of any mouse button on `element`, as for a layout's
// "onMouseClicked"; what `handler` throws is printed, never passed on.
void installClickHandler(QWidget* element, std::function<void()> handler);

}  // namespace com::kelto::starter
