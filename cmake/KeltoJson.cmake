# kelto_json: nlohmann/json, header only, from Debian's package. The cross build searches only
# the mingw sysroot, so it sees the package's headers through a build-tree folder that holds
# nothing but a link to them (all of /usr/include would bring the host's C library along).
if(TARGET kelto_json)
    return()
endif()
add_library(kelto_json INTERFACE)
if(CMAKE_CROSSCOMPILING)
    set(kelto_json_include ${CMAKE_BINARY_DIR}/json-include)
    file(MAKE_DIRECTORY ${kelto_json_include})
    if(NOT EXISTS /usr/include/nlohmann/json.hpp)
        message(FATAL_ERROR "nlohmann/json is missing: run scripts/setup")
    endif()
    file(CREATE_LINK /usr/include/nlohmann ${kelto_json_include}/nlohmann SYMBOLIC)
    target_include_directories(kelto_json SYSTEM INTERFACE ${kelto_json_include})
else()
    find_package(nlohmann_json 3.11 REQUIRED)
    target_link_libraries(kelto_json INTERFACE nlohmann_json::nlohmann_json)
endif()
