# Cross-building for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/windows/x86_64-w64-mingw32.cmake
# The posix thread model gives std::thread, std::mutex and std::condition_variable through
# winpthreads, which the win32 model lacks. Everything is linked statically, the C++ runtime
# and winpthreads included, so that each .exe runs alone, with no mingw DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUELLMOOR_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${QUELLMOOR_MINGW_TRIPLE}-g++-posix)
set(CMAKE_C_COMPILER ${QUELLMOOR_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${QUELLMOOR_MINGW_TRIPLE}-windres)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Libraries, headers and packages come from the mingw-w64 tree alone, never from this Linux
# system's own; programs run while building (none yet) are this system's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELLMOOR_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The header-only libraries are the ones Debian installs for Linux, offered as packages of
# their own: see packages/HostHeaderPackage.cmake for why they are not taken from /usr.
set(doctest_DIR ${CMAKE_CURRENT_LIST_DIR}/packages/doctest CACHE PATH "" FORCE)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/packages/nlohmann_json CACHE PATH "" FORCE)
