# The tests of qvr1ctl. They run the built tool as a script would, so it is
# built before them; the line test also starts the simulator.
set(ctl_test_args
    LIBS qvr_ctl qvr_protocol qvr_files qvr_link qvr_model qvr_testsupport qvr_version
    SOURCES CtlProcess.h
    DEFINITIONS QVR1CTL="$<TARGET_FILE:qvr1ctl>" QVR1_CTL_DATA="${CMAKE_CURRENT_LIST_DIR}/ctl-data"
    CTL)
qvr_add_tests(tst_ctl ${ctl_test_args})
qvr_add_tests(tst_ctlline ${ctl_test_args} SIMULATOR)
