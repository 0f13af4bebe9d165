#pragma once

#include <QPushButton>
#include <QWidget>

#include "starter/ui/ViewController.h"

namespace com::kelto::starter {

// The notice shown when the program lacks administrator rights (layout "info-view").
class InfoController : public ViewController {
    Q_OBJECT

public:
    QWidget* headerPane = nullptr;  // the drag handle
    QPushButton* btnClose = nullptr;

    std::vector<Field> fields() override;
    std::vector<Handler> handlers() override;
    // Lets the header pane move the window.
    void initialize() override;

    // Ends the program with exit status 0.
    void onWindowClosed();
};

}  // namespace com::kelto::starter
