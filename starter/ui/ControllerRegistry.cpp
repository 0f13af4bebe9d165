#include "starter/ui/ControllerRegistry.h"

#include <string_view>

#include "starter/ui/GameController.h"
#include "starter/ui/InfoController.h"
#include "starter/ui/LoginController.h"
#include "starter/ui/RegisterController.h"
#include "starter/ui/ServersController.h"

namespace com::kelto::starter {
namespace {

template <class Controller>
std::unique_ptr<ViewController> make() {
    return std::make_unique<Controller>();
}

struct Entry {
    std::u16string_view name;
    std::unique_ptr<ViewController> (*create)();
};

// Every controller a layout may name.
constexpr Entry controllers[] = {
    {u"GameController", make<GameController>},
    {u"InfoController", make<InfoController>},
    {u"LoginController", make<LoginController>},
    {u"RegisterController", make<RegisterController>},
    {u"ServersController", make<ServersController>},
};

}  // namespace

std::unique_ptr<ViewController> createController(const QString& name) {
    for (const Entry& entry : controllers) {
        if (QStringView(entry.name) == name) {
            return entry.create();
        }
    }
    return nullptr;
}

}  // namespace com::kelto::starter
