#pragma once

#include <QDir>
#include <QTemporaryDir>

namespace com::kelto::starter::sample {

// An empty home folder of the test's own, holding the program's ".kelto" folder, set as HOME.
class TemporaryHome {
public:
    TemporaryHome() {
        qputenv("HOME", dir_.path().toLocal8Bit());
        made_ = dir_.isValid() && QDir(dir_.path()).mkdir(QStringLiteral(".kelto"));
    }

    bool isValid() const { return made_; }
    QString path() const { return dir_.path(); }
    QString kelto() const { return dir_.path() + QStringLiteral("/.kelto"); }
    QString cache() const { return kelto() + QStringLiteral("/cache"); }

private:
    QTemporaryDir dir_;
    bool made_ = false;
};

}  // namespace com::kelto::starter::sample
