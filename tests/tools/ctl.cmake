# The tests of qvr1ctl. They run the built tool as a script would, so it is
# built before them.
if(TARGET qvr1ctl)
    set(ctl_tests tst_ctl)
    if(TARGET qvr_sim AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tst_ctlline.cpp)
        list(APPEND ctl_tests tst_ctlline)
    endif()
    foreach(name ${ctl_tests})
        qvr_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/CtlProcess.h
                     LIBS qvr_ctl qvr_protocol qvr_files qvr_link qvr_model qvr_testsupport)
        add_dependencies(${name} qvr1ctl)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
        target_compile_definitions(${name} PRIVATE
            QVR1CTL="$<TARGET_FILE:qvr1ctl>"
            QVR1_CTL_DATA="${CMAKE_CURRENT_LIST_DIR}/ctl-data")
    endforeach()
    if(TARGET tst_ctlline)
        add_dependencies(tst_ctlline qvr1sim)
    endif()
endif()
