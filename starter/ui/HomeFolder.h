#pragma once

#include <QDir>
#include <QString>

namespace com::kelto::starter {

// The folder of the program's files in the user's home, ending in a slash: the remembered
// login and the roles' settings files lie there.
inline QString homeFolder() {
    return QDir::homePath() + QStringLiteral("/.kelto/");
}

}  // namespace com::kelto::starter
