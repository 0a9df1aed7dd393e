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
# Each name is a Qt Test executable made from NAME.cpp of the calling folder.
# It runs on the offscreen platform with a settings location and a home of
# its own, so no test ever touches a user's settings.
set(QVR_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp)

function(qvr_add_tests)
    cmake_parse_arguments(T "SIMULATOR;CTL" "TIMEOUT;DATA" "LIBS;SOURCES;LABELS;DEFINITIONS" ${ARGN})
    if(NOT T_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "qvr_add_tests: no test named")
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    foreach(name ${T_UNPARSED_ARGUMENTS})
        add_executable(${name} ${name}.cpp ${T_SOURCES})
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
        # Every test links QtNetwork, so that QtTest's headers are the same
        # for all and one precompiled header serves them.
        target_link_libraries(${name} PRIVATE Qt6::Test Qt6::Network ${T_LIBS} qvr_test_settings)
        qvr_precompile_test(${name} ${T_LIBS})
        target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
        if(T_DATA)
            target_compile_definitions(${name} PRIVATE QVR1_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/${T_DATA}")
        endif()
        if(T_SIMULATOR)
            add_dependencies(${name} qvr1sim)
            target_compile_definitions(${name} PRIVATE QVR1SIM_PATH="$<TARGET_FILE:qvr1sim>")
        endif()
        if(T_CTL)
            add_dependencies(${name} qvr1ctl)
            target_compile_definitions(${name} PRIVATE QVR1CTL_PATH="$<TARGET_FILE:qvr1ctl>")
        endif()

        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES
            TIMEOUT ${T_TIMEOUT}
            LABELS "${T_LABELS}"
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name};HOME=${CMAKE_BINARY_DIR}/test-home/${name};LSAN_OPTIONS=suppressions=${QVR_LSAN_SUPPRESSIONS}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
    endforeach()
endfunction()
