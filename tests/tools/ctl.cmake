# The tests of qvr1ctl. tst_ctl runs the built tool as a script would;
# tst_ctlline runs its subcommands inside the test, on the simulated mixer
# in virtual time; tst_ctlpty runs the built tool against qvr1sim over a
# pseudo-terminal, in real time.
set(ctl_test_args
    LIBS qvr_ctl qvr_protocol qvr_files qvr_link qvr_model qvr_sim qvr_simline qvr_testsupport qvr_version
    SOURCES CtlProcess.h
    DEFINITIONS QVR1CTL="$<TARGET_FILE:qvr1ctl>" QVR1_CTL_DATA="${CMAKE_CURRENT_LIST_DIR}/ctl-data"
    CTL)
qvr_add_tests(tst_ctl tst_ctlline ${ctl_test_args})
qvr_add_tests(tst_ctlpty ${ctl_test_args} SIMULATOR LABELS realtime)
