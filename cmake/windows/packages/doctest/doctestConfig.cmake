include(${CMAKE_CURRENT_LIST_DIR}/../HostHeaderPackage.cmake)
quellmoor_host_header_package(TARGET doctest::doctest FOLDER doctest HEADER doctest.h)
