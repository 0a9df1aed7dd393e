# What an installed copy has beside the programs: manual pages, bash
# completion for qvr1ctl, the PNG icons, the AppStream data and the package's
# documents; and the Debian package itself, made by CPack (scripts/package).
# Included once, after every target is defined.
if(NOT UNIX OR APPLE)
    return()
endif()

set(QVR1_HOMEPAGE "https://example.org/qvr1config" CACHE STRING
    "Web page of the program, named in the package and in its AppStream data (screenshots below it)")
set(QVR1_PACKAGE_MAINTAINER "The qvr1config developers <qvr1config@example.org>" CACHE STRING
    "Maintainer of the Debian package")

set(QVR1_PACKAGE_NAME qvr1config)
set(QVR1_APPSTREAM_ID uk.co.marlo.qvr1config)
set(packaging_source ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_build ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_build})

# Icons: the SVG goes with the desktop entry; these are for menus that
# want a bitmap of their size.
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/${size}x${size}/qvr1config.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

configure_file(${packaging_source}/${QVR1_APPSTREAM_ID}.metainfo.xml.in
               ${packaging_build}/${QVR1_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${packaging_build}/${QVR1_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The .qvx file type. shared-mime-info rebuilds its database by a trigger on
# this folder, so the package needs no script of its own for it.
install(FILES ${packaging_source}/qvr1config-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME qvr1config.xml)

# Bash completion goes where bash-completion looks for it, taken below the
# install prefix: its completionsdir is an absolute path under its own prefix.
set(completion_dir ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=prefix bash-completion
                    OUTPUT_VARIABLE bc_prefix OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${PKG_CONFIG_EXECUTABLE} --variable=completionsdir bash-completion
                    OUTPUT_VARIABLE bc_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(bc_prefix AND bc_dir MATCHES "^${bc_prefix}/(.+)$")
        set(completion_dir ${CMAKE_MATCH_1})
    endif()
endif()
install(FILES ${packaging_source}/qvr1ctl.bash-completion
        DESTINATION ${completion_dir} RENAME qvr1ctl)

# The Ansible module, where Ansible looks for modules of the system, and
# the schema of qvr1ctl --json beside the other documents.
install(FILES ${packaging_source}/ansible/qvr1.py
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ansible/plugins/modules)
install(FILES ${PROJECT_SOURCE_DIR}/docs/qvr1ctl.schema.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QVR1_PACKAGE_NAME})

# Manual pages, gzip-compressed as Debian wants them. qvr1ctl's is made from
# its own help texts and qvr1sim's by help2man from its --help, so both
# follow the programs; the window's is written by hand.
# qvr_man_page(NAME [PROGRAM target] [DEPENDS file...] ARGS -DKIND=... ...)
set(man_pages)
function(qvr_man_page name)
    cmake_parse_arguments(M "" "PROGRAM" "DEPENDS;ARGS" ${ARGN})
    set(page ${packaging_build}/man/${name}.1.gz)
    set(program_args)
    if(M_PROGRAM)
        set(program_args -DPROGRAM=$<TARGET_FILE:${M_PROGRAM}>)
    endif()
    # A tool built with sanitizers reports leaks at exit; they do not
    # concern its help text.
    add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_build}/man
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
                ${CMAKE_COMMAND} -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION} ${program_args} ${M_ARGS}
                -P ${packaging_source}/ManPage.cmake
        DEPENDS ${packaging_source}/ManPage.cmake ${M_PROGRAM} ${M_DEPENDS}
        COMMENT "Writing the manual page of ${name}"
        VERBATIM)
    set(man_pages ${man_pages} ${page} PARENT_SCOPE)
endfunction()

if(NOT CMAKE_CROSSCOMPILING)
    qvr_man_page(qvr1ctl PROGRAM qvr1ctl
                 ARGS -DKIND=ctl "-DSUMMARY=configure QVR-1 zone mixers from the command line")
    find_program(HELP2MAN help2man)
    if(HELP2MAN)
        qvr_man_page(qvr1sim PROGRAM qvr1sim DEPENDS ${packaging_source}/qvr1sim.h2m
                     ARGS -DKIND=help2man -DINCLUDE=${packaging_source}/qvr1sim.h2m
                          "-DSUMMARY=a simulated QVR-1 zone mixer on a pseudo-terminal")
    else()
        message(STATUS "help2man not found: qvr1sim gets no manual page (scripts/deps --package installs it)")
    endif()
endif()
qvr_man_page(qvr1config DEPENDS ${packaging_source}/qvr1config.1.in
             ARGS -DKIND=file -DSOURCE=${packaging_source}/qvr1config.1.in)
add_custom_target(qvr_manpages ALL DEPENDS ${man_pages})
install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's documents: the README, the copyright and the changelog.
find_program(GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${packaging_build}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging_source}/changelog ${packaging_build}/changelog
    COMMAND ${GZIP} -9 -n -f ${packaging_build}/changelog
    DEPENDS ${packaging_source}/changelog
    VERBATIM)
add_custom_target(qvr_changelog ALL DEPENDS ${packaging_build}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${packaging_source}/copyright ${packaging_build}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QVR1_PACKAGE_NAME})

# The Debian package. Its dependencies are those of the programs' shared
# libraries, as dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QVR1_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the QVR-1 zone mixer")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Installers set up a QVR-1 installed-sound zone mixer over RS-232 with\n"
    "qvr1config: edit the whole configuration on four pages, send it to the\n"
    "mixer, read it back, keep it in .qvx files and export the command stream.\n"
    "qvr1ctl does the same from the command line for scripted installs, and\n"
    "qvr1sim simulates a mixer on a pseudo-terminal.")
set(CPACK_PACKAGE_CONTACT ${QVR1_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QVR1_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${QVR1_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS bash-completion)
# Without it the .qvx type is not known and a double click opens nothing.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS shared-mime-info)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

# Tests: the completion on its own, and the package built by scripts/package
# in a release build of its own (a fixture that runs alone, since it
# compiles), then unpacked and checked.
if(QVR1_TESTS)
    add_test(NAME package_completion
             COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/completion_test.sh
                     ${packaging_source}/qvr1ctl.bash-completion)
    set_tests_properties(package_completion PROPERTIES LABELS package TIMEOUT 60)

    set(package_tools dpkg-deb dpkg-shlibdeps lintian appstreamcli desktop-file-validate lexgrog man xmllint
                      update-mime-database)
    set(missing_tools)
    foreach(tool ${package_tools})
        find_program(QVR1_TOOL_${tool} ${tool})
        if(NOT QVR1_TOOL_${tool})
            list(APPEND missing_tools ${tool})
        endif()
    endforeach()
    if(NOT HELP2MAN)
        list(APPEND missing_tools help2man)
    endif()
    if(missing_tools)
        message(STATUS "No package tests: ${missing_tools} not found (scripts/deps --package installs them)")
    else()
        set(package_test ${PROJECT_SOURCE_DIR}/tests/packaging/package_test.sh)
        set(package_build ${PROJECT_BINARY_DIR}/package)
        add_test(NAME package_build COMMAND bash ${package_test} build ${package_build})
        add_test(NAME package_contents
                 COMMAND bash ${package_test} contents ${package_build} ${PROJECT_VERSION})
        add_test(NAME package_lintian COMMAND bash ${package_test} lintian ${package_build})
        set_tests_properties(package_build PROPERTIES
            LABELS package TIMEOUT 1800 RUN_SERIAL TRUE FIXTURES_SETUP qvr1_package)
        set_tests_properties(package_contents package_lintian PROPERTIES
            LABELS package TIMEOUT 120 FIXTURES_REQUIRED qvr1_package)
    endif()
endif()
