#include "starter/ui/HomeFolder.h"

#include <QDir>

#include "starter/codec/LogHelper.h"

namespace com::kelto::starter {
namespace {

using platform::HomeFolderError;

// Runs `use` on the folder; what it gives, or `failed` when the folder refuses it.
template <typename Use, typename Result>
Result within(Use use, Result failed) {
    try {
        return use(homeFolder());
    } catch (const HomeFolderError& error) {
        // A refusal is the one failure worth a line: the folder was tampered with.
        if (error.kind == HomeFolderError::Kind::refused) {
            LogHelper::println(error.what());
        }
        return failed;
    }
}

}  // namespace

QString homeFolderPath() {
    return QDir::homePath() + QStringLiteral("/.kelto/");
}

platform::HomeFolder homeFolder() {
    return platform::HomeFolder(QDir::homePath().toStdU16String());
}

void prepareHomeFolder() {
    within(
        [](const platform::HomeFolder& folder) {
            folder.prepare();
            return true;
        },
        false);
}

std::optional<std::string> readHomeFile(std::string_view name) {
    return within([name](const platform::HomeFolder& folder) { return folder.read(name); },
                  std::optional<std::string>());
}

bool writeHomeFile(std::string_view name, std::string_view bytes,
                   platform::HomeFolder::IfMissing ifMissing) {
    return within(
        [=](const platform::HomeFolder& folder) {
            folder.write(name, bytes, ifMissing);
            return true;
        },
        false);
}

}  // namespace com::kelto::starter
