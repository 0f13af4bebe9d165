#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "platform/HomeFolder.h"

namespace com::kelto::starter {

// The path of the folder of the program's files in the user's home, ending in a slash: the
// remembered login and the roles' settings files lie there.
QString homeFolderPath();

// That folder, for a caller that tells its failures itself; nothing is touched yet.
platform::HomeFolder homeFolder();

// Makes the folder when it is missing. A folder that cannot be used is logged in one line
// when it is refused (a link, or no folder), else left to show when a file cannot be written.
void prepareHomeFolder();

// The bytes of the folder's file `name`; nothing when there is none, or a link or anything but
// a regular file stands there, or it is damaged (too large) or cannot be read. A refused
// folder is logged in one line.
std::optional<std::string> readHomeFile(std::string_view name);

// Replaces the folder's file `name` with `bytes` whole, the folder made first when missing
// and `ifMissing` says so; whether that was done. A failure leaves the previous file as it
// was; a refused folder is logged in one line.
bool writeHomeFile(
    std::string_view name, std::string_view bytes,
    platform::HomeFolder::IfMissing ifMissing = platform::HomeFolder::IfMissing::fail);

}  // namespace com::kelto::starter
