include(${CMAKE_CURRENT_LIST_DIR}/../HostHeaderPackage.cmake)
quellmoor_host_header_package(TARGET nlohmann_json::nlohmann_json FOLDER nlohmann HEADER json.hpp)
