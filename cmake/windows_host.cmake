# What the Windows build takes from the build machine. The cross root has
# neither of the two libraries the program and its suite use, and both
# are sources here: nlohmann-json is header-only, and GoogleTest is built
# by the cross compiler from the distribution's sources (tests/CMakeLists).

# Only the nlohmann/ folder of the build machine's headers is seen: the
# rest of /usr/include is the build machine's C library.
find_path(KZR_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KZR_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found (install nlohmann-json3-dev)")
endif()
set(KZR_NLOHMANN_VIEW ${CMAKE_BINARY_DIR}/nlohmann-include)
file(MAKE_DIRECTORY ${KZR_NLOHMANN_VIEW})
file(CREATE_LINK ${KZR_NLOHMANN_INCLUDE}/nlohmann ${KZR_NLOHMANN_VIEW}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${KZR_NLOHMANN_VIEW})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)
