# The tests of qvr1ctl. tst_ctl runs the built tool as a script would;
# tst_ctlline runs its subcommands inside the test, on the simulated mixer
# in virtual time; tst_ctlpty runs the built tool against qvr1sim over a
# pseudo-terminal, in real time.
if(TARGET qvr1ctl)
    set(ctl_tests tst_ctl)
    set(ctl_libs qvr_ctl qvr_protocol qvr_files qvr_link qvr_model qvr_testsupport)
    if(TARGET qvr_simline AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/tst_ctlline.cpp)
        list(APPEND ctl_tests tst_ctlline tst_ctlpty)
        list(APPEND ctl_libs qvr_sim qvr_simline)
    endif()
    foreach(name ${ctl_tests})
        set(labels)
        if(name STREQUAL "tst_ctlpty")
            set(labels realtime)
        endif()
        qvr_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/CtlProcess.h
                     LIBS ${ctl_libs} LABELS ${labels})
        add_dependencies(${name} qvr1ctl)
        target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_LIST_DIR})
        target_compile_definitions(${name} PRIVATE
            QVR1CTL="$<TARGET_FILE:qvr1ctl>"
            QVR1_CTL_DATA="${CMAKE_CURRENT_LIST_DIR}/ctl-data")
    endforeach()
    if(TARGET tst_ctlpty)
        add_dependencies(tst_ctlpty qvr1sim)
    endif()
endif()
