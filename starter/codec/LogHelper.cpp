#include "starter/codec/LogHelper.h"

namespace com::kelto::starter {

constinit const protocol::Printer LogHelper::out;

void LogHelper::println(std::string_view text) {
    out.println(text);
}

void LogHelper::println(const std::exception& error) {
    out.println(protocol::describe(error));
    out.printStackTrace(error);
}

}  // namespace com::kelto::starter
