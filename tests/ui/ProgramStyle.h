#pragma once

#include <QApplication>
#include <QFile>

namespace com::kelto::starter::sample {

// Gives the test program the windows' style sheet, as the program has it; false when the
// sheet is not among the resources.
inline bool applyProgramStyle() {
    QFile css(QStringLiteral(":/global.css"));
    if (!css.open(QIODevice::ReadOnly)) {
        return false;
    }
    qApp->setStyleSheet(QString::fromUtf8(css.readAll()));
    return true;
}

}  // namespace com::kelto::starter::sample
