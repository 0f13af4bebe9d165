#include "starter/ui/InfoController.h"

#include <QCoreApplication>

namespace com::kelto::starter {

std::vector<ViewController::Field> InfoController::fields() {
    return {field("headerPane", headerPane), field("btnClose", btnClose)};
}

std::vector<ViewController::Handler> InfoController::handlers() {
    return {handler("onWindowClosed", &InfoController::onWindowClosed)};
}

void InfoController::initialize() {
    installDragHandlers(headerPane);
}

void InfoController::onWindowClosed() {
    QCoreApplication::exit(0);
}

}  // namespace com::kelto::starter
