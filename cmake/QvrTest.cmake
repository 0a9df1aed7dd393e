# qvr_add_tests(tst_a tst_b ...
#               LIBS lib ...            libraries every one of them links
#               [SOURCES file ...]      further sources of each (shared helpers)
#               [LABELS label ...]      CTest labels (hardening, badfile, ...)
#               [TIMEOUT seconds]       default 600
#               [DATA dir]              QVR1_TEST_DATA, relative to the folder
#               [DEFINITIONS def ...]   further compile definitions
#               [SIMULATOR]             built after qvr1sim, QVR1SIM_PATH names it
#               [CTL])                  built after qvr1ctl, QVR1CTL_PATH names it
#
# Each name is a Qt Test class in NAME.cpp of the calling folder, and a CTest
# test of its own. The classes of one call are built into one program, since
# linking the libraries, Qt and the sanitizers into a program for each class
# was a good part of the build: a call of several names makes tests_FOLDER
# (tests_FOLDER_2, ... for the folder's next ones), and `tests_ui tst_log
# -v2` runs one class with Qt Test's arguments (tests/program/TestProgram.h
# says how); a call of one name makes a program of that name. Each test runs
# on the offscreen platform with a settings location and a home of its own,
# so no test ever touches a user's settings.
#
# The Windows build (scripts/windows) runs its tests under Wine through
# CMake's cross-compiling emulator (tests/windows/wine-test, a Wine prefix of
# each test's own). It leaves out the tests named in QVR_POSIX_TESTS, which
# need a pseudo-terminal, the qvr1sim program or what only POSIX has, and a
# SIMULATOR call there builds without the simulator program.
set(QVR_POSIX_TESTS
    # a pseudo-terminal as the far end of the line, or the port's device node
    tst_portaccesshint tst_connectionstatus tst_mainwindow tst_portdevices tst_ctlline
    # qvr1sim as a program, on a pseudo-terminal or on the network
    tst_tcpsim tst_tcpsendall tst_readback_e2e tst_sendall_e2e tst_findqvr1 tst_simpty tst_ctlpty
    tst_samemixer_pty tst_devserver
    # FIFOs, permissions, rlimits and forks
    tst_mainwindow_files tst_badfiles
    # the layout measured against the machine's fonts: under Wine (its fonts
    # or Debian's) the log's Save Log button asks for twice its room, which
    # only a Windows machine can say is Windows' own
    tst_layouts)
set(QVR_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp)

function(qvr_add_tests)
    cmake_parse_arguments(T "SIMULATOR;CTL" "TIMEOUT;DATA" "LIBS;SOURCES;LABELS;DEFINITIONS" ${ARGN})
    if(NOT T_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qvr_add_tests: no test named")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set(names ${T_UNPARSED_ARGUMENTS})
    if(WIN32)
        list(REMOVE_ITEM names ${QVR_POSIX_TESTS})
        set(T_SIMULATOR OFF)
        if(NOT names)
            return()
        endif()
    endif()
    list(LENGTH names count)
    if(count EQUAL 1)
        set(program ${names})
    else()
        qvr_test_program_name(program)
    endif()
    list(TRANSFORM names APPEND .cpp OUTPUT_VARIABLE sources)
    add_executable(${program} ${sources} ${T_SOURCES})
    target_include_directories(${program} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Every test links QtNetwork, so that QtTest's headers are the same
    # for all and one precompiled header serves them.
    target_link_libraries(${program} PRIVATE Qt6::Test Qt6::Network ${T_LIBS} qvr_testprogram qvr_test_settings)
    qvr_precompile_test(${program} ${T_LIBS})
    target_compile_definitions(${program} PRIVATE ${T_DEFINITIONS})
    if(T_DATA)
        target_compile_definitions(${program} PRIVATE QVR1_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${T_DATA}")
    endif()
    if(T_SIMULATOR)
        add_dependencies(${program} qvr1sim)
        target_compile_definitions(${program} PRIVATE QVR1SIM_PATH="$<TARGET_FILE:qvr1sim>")
    endif()
    if(T_CTL)
        add_dependencies(${program} qvr1ctl)
        target_compile_definitions(${program} PRIVATE QVR1CTL_PATH="$<TARGET_FILE:qvr1ctl>")
    endif()

    foreach(name ${names})
        if(count EQUAL 1)
            add_test(NAME ${name} COMMAND ${program})
        else()
            add_test(NAME ${name} COMMAND ${program} ${name})
        endif()
        # A test on the real clock mostly waits for the line: started first,
        # the others fill the cores meanwhile instead of after it.
        if("realtime" IN_LIST T_LABELS)
            set_tests_properties(${name} PROPERTIES COST 100)
        endif()
        set_tests_properties(${name} PROPERTIES
            TIMEOUT ${T_TIMEOUT}
            LABELS "${T_LABELS}"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name};HOME=${CMAKE_BINARY_DIR}/test-home/${name};LSAN_OPTIONS=suppressions=${QVR_LSAN_SUPPRESSIONS}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
        if(WIN32)
            set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
                "QVR1_WINE_DLLS=${QVR1_WINE_DLLS}" "QVR1_WINE_TEMPLATE_DEFAULT=${CMAKE_BINARY_DIR}/wine-template")
        endif()
    endforeach()
endfunction()

# The name of the next program of several tests in the calling folder:
# tests_ui, then tests_ui_2, tests_ui_3, ...
function(qvr_test_program_name out)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    get_property(made DIRECTORY PROPERTY QVR_TEST_PROGRAMS)
    list(LENGTH made count)
    if(count EQUAL 0)
        set(program tests_${folder})
    else()
        math(EXPR number "${count} + 1")
        set(program tests_${folder}_${number})
    endif()
    set_property(DIRECTORY APPEND PROPERTY QVR_TEST_PROGRAMS ${program})
    set(${out} ${program} PARENT_SCOPE)
endfunction()
