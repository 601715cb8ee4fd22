# Run as a script: installs everything into PREFIX and checks that the installed program
# runs, that it does not load Qt Widgets, Gui, D-Bus or Network for itself (its private
# modules do, when they are wanted), and that it finds its window module beside itself: with
# a platform plugin that does not exist, Qt Gui (from the window module) must be the one to
# complain.

function(fail message)
    message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    RESULT_VARIABLE install_result OUTPUT_QUIET)
if(NOT install_result EQUAL 0)
    fail("cmake --install failed: ${install_result}")
endif()

set(program ${PREFIX}/${BINDIR}/${EXECUTABLE})
set(window_part ${PREFIX}/${PRIVATE_LIBDIR}/${WINDOW_PART})
set(clock_part ${PREFIX}/${PRIVATE_LIBDIR}/${CLOCK_PART})
foreach(file IN ITEMS ${program} ${window_part} ${clock_part})
    if(NOT EXISTS ${file})
        fail("not installed: ${file}")
    endif()
endforeach()

file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${program}
    RESOLVED_DEPENDENCIES_VAR needed
    UNRESOLVED_DEPENDENCIES_VAR unresolved)
if(unresolved)
    fail("the installed program needs libraries that are not found: ${unresolved}")
endif()
if(needed MATCHES "libQt6(Widgets|Gui|DBus|Network)")
    fail("the installed program links Qt Widgets, Gui, D-Bus or Network itself: ${needed}")
endif()

execute_process(COMMAND ${program} --version
    RESULT_VARIABLE version_result OUTPUT_VARIABLE version_output)
if(NOT version_result EQUAL 0 OR NOT version_output MATCHES "^Quellmoor ")
    fail("the installed program does not run: ${version_result} ${version_output}")
endif()

# From a folder of its own, so that nothing is found through the working directory.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=quellmoor-install-check
            DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR=${PREFIX} ${program}
    WORKING_DIRECTORY ${PREFIX}
    RESULT_VARIABLE window_result OUTPUT_VARIABLE window_output ERROR_VARIABLE window_output
    TIMEOUT 60)
if(NOT window_output MATCHES "quellmoor-install-check")
    fail("the installed program did not reach its window part (${window_result}): ${window_output}")
endif()
message(STATUS "the installed program runs and finds its window part under ${PREFIX}")
