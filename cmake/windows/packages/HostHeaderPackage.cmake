# A header-only library that Debian installs for Linux, made usable in the Windows build.
# Its headers are plain C++ and serve any target, but they sit in /usr/include beside glibc's
# and Linux's own headers: adding /usr/include to the search path would let <stdio.h>,
# <pthread.h> or <sys/socket.h> resolve to the Linux ones ahead of mingw-w64's, and a Linux
# header would creep into a Windows program unnoticed. So the build gets a folder of its own
# holding a link to the library's one folder of headers and nothing else, and the library's
# imported target points there. Linking rather than copying keeps it the installed version.
#   quellmoor_host_header_package(TARGET doctest::doctest FOLDER doctest HEADER doctest.h)
function(quellmoor_host_header_package)
    cmake_parse_arguments(ARG "" "TARGET;FOLDER;HEADER" "" ${ARGN})
    if(TARGET ${ARG_TARGET})
        return()
    endif()
    set(host_folder /usr/include/${ARG_FOLDER})
    if(NOT EXISTS ${host_folder}/${ARG_HEADER})
        message(FATAL_ERROR "${host_folder}/${ARG_HEADER} is missing: scripts/build-windows.sh "
                            "installs the package that holds it")
    endif()
    set(include_dir ${CMAKE_BINARY_DIR}/host-headers/${ARG_FOLDER})
    file(MAKE_DIRECTORY ${include_dir})
    if(NOT IS_SYMLINK ${include_dir}/${ARG_FOLDER})
        file(CREATE_LINK ${host_folder} ${include_dir}/${ARG_FOLDER} SYMBOLIC)
    endif()
    add_library(${ARG_TARGET} INTERFACE IMPORTED GLOBAL)
    set_target_properties(${ARG_TARGET} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${include_dir})
endfunction()
