# The Debian package: `cpack -G DEB` in the build folder. It holds whatever the install rules
# install (the program, its private libraries, the desktop files), plus the documents that
# Debian asks of every package. Depends is computed from the libraries the binaries link.
set(QUELLMOOR_MAINTAINER "The Quellmoor developers <quellmoor@users.noreply.github.com>"
    CACHE STRING "Maintainer named in the Debian package")
set(QUELLMOOR_HOMEPAGE "https://github.com/quellmoor/quellmoor"
    CACHE STRING "Home page named in the Debian package")
set(QUELLMOOR_DEB_RELEASE 1)
set(QUELLMOOR_DEB_VERSION ${PROJECT_VERSION}-${QUELLMOOR_DEB_RELEASE})
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/quellmoor)

# Debian wants these compressed with gzip -9, without a timestamp in the header.
find_program(GZIP gzip REQUIRED)
function(quellmoor_install_gzipped source name destination)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9nc ${source} > ${output}
        DEPENDS ${source}
        VERBATIM)
    add_custom_target(quellmoor_${name}_gz ALL DEPENDS ${output})
    install(FILES ${output} DESTINATION ${destination} COMPONENT desktop)
endfunction()

configure_file(debian/changelog.in debian/changelog @ONLY)
quellmoor_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/debian/changelog changelog.Debian
    ${doc_dir})
set(VERSION ${PROJECT_VERSION})
configure_file(quellmoor.1 quellmoor.1 @ONLY)
quellmoor_install_gzipped(${CMAKE_CURRENT_BINARY_DIR}/quellmoor.1 quellmoor.1
    ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES debian/copyright DESTINATION ${doc_dir} COMPONENT desktop)
install(FILES debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
    RENAME quellmoor COMPONENT desktop)

set(CPACK_PACKAGE_NAME quellmoor)
set(CPACK_PACKAGE_VENDOR "The Quellmoor developers")
set(CPACK_PACKAGE_CONTACT ${QUELLMOOR_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set the computer's clock from an Internet time server")
# The summary is the first line of the control file's Description; this the text below it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Quellmoor asks a public time server for the current date and time over the
Daytime protocol (RFC 867) and sets the computer's clock to it, then shows by
how many seconds the clock was corrected. A sync can be started by hand, or
every hour or every two hours; each outcome is written to a plain-text log.
Minimised, the program waits in the notification area.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUELLMOOR_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUELLMOOR_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QUELLMOOR_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's private modules are opened by their path and linked by nothing, so they need
# nothing here: dpkg-shlibdeps reads each one's own needs like the program's. They lie in a
# folder of their own below lib/<architecture>/, where CPack adds no ldconfig calls: the
# linker's cache has nothing to learn from them, and the calls alone would leave the package
# in dpkg's "config-files" state after a removal.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
