# qvr_add_test(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABELS x])
# Every test is a Qt Test executable run on the offscreen platform with a
# settings location of its own, so no test ever touches a user's settings.
set(QVR_LSAN_SUPPRESSIONS ${CMAKE_CURRENT_LIST_DIR}/../tests/lsan.supp)

function(qvr_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 600)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${T_TIMEOUT}
        LABELS "${T_LABELS}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/${name};HOME=${CMAKE_BINARY_DIR}/test-home/${name};LSAN_OPTIONS=suppressions=${QVR_LSAN_SUPPRESSIONS}:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# qvr_add_test_folder(LIBS lib1 lib2): every tst_*.cpp of the calling folder
# becomes a test linking the libraries, with the folder's data/ as
# QVR1_TEST_DATA. The test names are left in QVR_FOLDER_TESTS.
function(qvr_add_test_folder)
    cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    set(names)
    foreach(source ${sources})
        get_filename_component(name ${source} NAME_WE)
        qvr_add_test(${name} SOURCES ${source} LIBS ${F_LIBS})
        target_compile_definitions(${name} PRIVATE QVR1_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
        list(APPEND names ${name})
    endforeach()
    set(QVR_FOLDER_TESTS ${names} PARENT_SCOPE)
endfunction()
