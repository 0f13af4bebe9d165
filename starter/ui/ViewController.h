#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;
class QWidget;

namespace com::kelto::starter {

// The controller of one view. The view loader creates it, fills its fields with the layout's
// elements of the same ids, binds the handlers the layout names to its methods and then calls
// initialize(). It lives as long as its view.
class ViewController : public QObject {
    Q_OBJECT

public:
    // A field the layout fills: the element with this id, which must be of `type`.
    struct Field {
        QString id;
        const QMetaObject* type;
        std::function<void(QObject*)> assign;  // takes an element already checked to be a `type`
    };
    // A handler a layout may name for a mouse click on one of its elements.
    struct Handler {
        QString name;
        std::function<void()> call;
    };

    // True between a press on the drag handle and the next release.
    bool draged = false;
    // The pointer's position in the scene at that press.
    double offsetX = 0;
    double offsetY = 0;

    // The fields the layout must provide.
    virtual std::vector<Field> fields() = 0;
    // The handlers the layout may bind.
    virtual std::vector<Handler> handlers() = 0;
    // Called once by the loader, after every field is filled and every handler bound.
    virtual void initialize() = 0;

protected:
    // Hands a task to the UI thread, where it runs after the tasks handed over before it.
    using Post = std::function<void(std::function<void()>)>;
    // How another thread, such as an HTTP client's, reaches the UI thread: callable from any
    // thread, also once the controller that took it has gone. Take it on the UI thread.
    static Post uiThread();

    template <class Widget>
    static Field field(const char* id, Widget*& slot) {
        return {QString::fromLatin1(id), &Widget::staticMetaObject,
                [&slot](QObject* element) { slot = static_cast<Widget*>(element); }};
    }

    template <class Controller>
    Handler handler(const char* name, void (Controller::*method)()) {
        auto* self = static_cast<Controller*>(this);
        return {QString::fromLatin1(name), [self, method] { (self->*method)(); }};
    }

    // Lets `handle` move its window: a press records where in the scene the pointer is, each
    // move with a button down puts the window so that this point stays under the pointer, a
    // release ends the drag. Moves while no drag is on are ignored.
    void installDragHandlers(QWidget* handle);

    // Keeps `field` on one line, as a browser's text field does: a carriage return or a line
    // feed in whatever goes in (typed, pasted, dropped, set by the program) is dropped, and the
    // text around it kept.
    static void takeOneLine(QLineEdit* field);

    // The same, and then lets into `field` only edits whose text is nothing but the ASCII
    // digits 0 to 9 (other scripts' digits, full-width ones among them, are refused). The
    // program only ever puts such texts into these fields, so this refuses exactly the edits
    // that insert anything else, whole, and deleting always passes.
    static void acceptDigitsOnly(QLineEdit* field);
};

}  // namespace com::kelto::starter
