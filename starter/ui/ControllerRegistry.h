#pragma once

#include <QString>
#include <memory>

namespace com::kelto::starter {

class ViewController;

// A new controller of the class a layout names (for example "InfoController"), or null when
// no controller has that name.
std::unique_ptr<ViewController> createController(const QString& name);

}  // namespace com::kelto::starter
