# Run as a script: installs the desktop component into PREFIX and checks every file, that the
# launcher starts the installed program's name and names the installed icon, and that each
# PNG has the size its folder claims.

function(fail message)
    message(FATAL_ERROR "${message}")
endfunction()

file(REMOVE_RECURSE ${PREFIX})
execute_process(
    COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} --component desktop
    RESULT_VARIABLE install_result)
if(NOT install_result EQUAL 0)
    fail("cmake --install failed: ${install_result}")
endif()

set(data ${PREFIX}/${DATADIR})
set(desktop_file ${data}/applications/${APP_ID}.desktop)
set(metainfo_file ${data}/metainfo/${APP_ID}.metainfo.xml)
foreach(file IN ITEMS ${desktop_file} ${metainfo_file})
    if(NOT EXISTS ${file})
        fail("not installed: ${file}")
    endif()
endforeach()

file(STRINGS ${desktop_file} exec_lines REGEX "^Exec=")
if(NOT exec_lines MATCHES "^Exec=${EXECUTABLE}( |$)")
    fail("the launcher does not start ${EXECUTABLE}: ${exec_lines}")
endif()
file(STRINGS ${desktop_file} icon_lines REGEX "^Icon=")
if(NOT icon_lines STREQUAL "Icon=${APP_ID}")
    fail("the launcher does not name the installed icon ${APP_ID}: ${icon_lines}")
endif()

file(READ ${metainfo_file} metainfo)
if(NOT metainfo MATCHES "<id>${APP_ID}</id>")
    fail("the metainfo id is not ${APP_ID}")
endif()
if(NOT metainfo MATCHES "<launchable type=\"desktop-id\">${APP_ID}.desktop</launchable>")
    fail("the metainfo does not launch ${APP_ID}.desktop")
endif()

# A PNG's width and height are big-endian 32-bit numbers at bytes 16 and 20.
foreach(size IN LISTS ICON_SIZES)
    set(png ${data}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png)
    if(NOT EXISTS ${png})
        fail("not installed: ${png}")
    endif()
    file(READ ${png} signature LIMIT 8 HEX)
    if(NOT signature STREQUAL "89504e470d0a1a0a")
        fail("not a PNG: ${png}")
    endif()
    file(READ ${png} dimensions OFFSET 16 LIMIT 8 HEX)
    string(SUBSTRING ${dimensions} 0 8 width_hex)
    string(SUBSTRING ${dimensions} 8 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT width EQUAL size OR NOT height EQUAL size)
        fail("${png} is ${width}x${height}, not ${size}x${size}")
    endif()
endforeach()
message(STATUS "desktop files installed and consistent under ${PREFIX}")
