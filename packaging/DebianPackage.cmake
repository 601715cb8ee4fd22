# The Debian packages: `cpack -G DEB` in the build folder makes two from the one build.
#   quellmoor-cli  the program, its clock setter and the man page: all that a server which
#                  syncs from cron or a timer needs (component "cli");
#   quellmoor      the window module and the desktop's files, on top of the first, of the
#                  very same version (component "desktop").
# Each holds the documents that Debian asks of every package. Depends is computed per package
# from the libraries its own binaries link.
set(QUELLMOOR_MAINTAINER "The Quellmoor developers <quellmoor@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian package")
set(QUELLMOOR_HOMEPAGE "https://github.com/quellmoor/quellmoor"
    CACHE STRING "Home page named in the Debian package")
# The window's package keeps the name the single package had, so that an upgrade keeps the
# window; the program's own texts name it where the window is missing.
set(QUELLMOOR_CLI_PACKAGE quellmoor-cli)
set(QUELLMOOR_WINDOW_PACKAGE quellmoor)
set(QUELLMOOR_DEB_RELEASE 2)
# Before this version one package named quellmoor held everything, the program too; the command
# line's package takes the program's files over from it, and the window's package, which keeps
# that name, depends on the command line's.
set(QUELLMOOR_FIRST_SPLIT_VERSION 3.7.0-2)
set(QUELLMOOR_DEB_VERSION ${PROJECT_VERSION}-${QUELLMOOR_DEB_RELEASE})

# Debian wants these compressed with gzip -9, without a timestamp in the header.
find_program(GZIP gzip REQUIRED)
function(quellmoor_gzip source name output_variable)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9nc ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(quellmoor_${name}_gz ALL DEPENDS ${output})
    set(${output_variable} ${output} PARENT_SCOPE)
endfunction()

configure_file(debian/changelog.in debian/changelog @ONLY)
quellmoor_gzip(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog changelog.Debian changelog_gz)
set(VERSION ${PROJECT_VERSION})
configure_file(quellmoor.1 quellmoor.1 @ONLY)
quellmoor_gzip(${CMAKE_CURRENT_BINARY_DIR}/quellmoor.1 quellmoor.1 manpage_gz)
install(FILES ${manpage_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT cli)

# Every package has its own documents, its own lintian overrides and its own description.
function(quellmoor_deb_component component package description)
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package} PARENT_SCOPE)
    set(CPACK_COMPONENT_${upper}_DESCRIPTION "${description}" PARENT_SCOPE)
    install(FILES debian/copyright ${changelog_gz}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    install(FILES debian/${package}.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${package} COMPONENT ${component})
endfunction()

set(about_the_program
    "Quellmoor asks a public time server for the current date and time over the
Daytime protocol (RFC 867) and sets the computer's clock to it, then shows by
how many seconds the clock was corrected.")
quellmoor_deb_component(cli ${QUELLMOOR_CLI_PACKAGE}
    "set the computer's clock from an Internet time server (command line)
${about_the_program}
.
This package holds the program and its command line: `quellmoor --sync`
syncs once and prints the outcome, as a server needs it from cron or a
systemd timer. Each outcome is written to a plain-text log. The window is in
the package ${QUELLMOOR_WINDOW_PACKAGE}.")
quellmoor_deb_component(desktop ${QUELLMOOR_WINDOW_PACKAGE}
    "set the computer's clock from an Internet time server (window)
${about_the_program}
.
This package adds the window: a sync can be started by hand, or every hour
or every two hours; minimised, the program waits in the notification area.
It also brings the menu entry, the icons and the AppStream data.")

set(CPACK_PACKAGE_NAME quellmoor)
set(CPACK_PACKAGE_VENDOR "The Quellmoor developers")
set(CPACK_PACKAGE_CONTACT ${QUELLMOOR_MAINTAINER})
# Each package's summary is the first line of its own description above; CPack would put this
# one line in front of both.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# A package for each component; a file installed without one would make a third.
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUELLMOOR_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELLMOOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE quellmoor)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUELLMOOR_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window is run by the program of the other package, built in the same run: any other
# version of it may not fit the window module's entry.
set(CPACK_COMPONENT_DESKTOP_DEPENDS cli)
# The command line's package takes files over from the single package of before, which stops
# working without them: apt then upgrades it in the same run.
set(single_package "${QUELLMOOR_WINDOW_PACKAGE} (<< ${QUELLMOOR_FIRST_SPLIT_VERSION})")
set(CPACK_DEBIAN_CLI_PACKAGE_REPLACES ${single_package})
set(CPACK_DEBIAN_CLI_PACKAGE_BREAKS ${single_package})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The program's private modules are opened by their path and linked by nothing, so they need
# nothing here: dpkg-shlibdeps reads each one's own needs like the program's. They lie in a
# folder of their own below lib/<architecture>/, where CPack adds no ldconfig calls: the
# linker's cache has nothing to learn from them, and the calls alone would leave the package
# in dpkg's "config-files" state after a removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
