# The tests of qvr1ctl. tst_ctl runs the built tool as a script would;
# tst_ctlline runs its subcommands inside the test, on the simulated mixer
# in virtual time; tst_ctlpty runs the built tool against qvr1sim over a
# pseudo-terminal, in real time.
set(ctl_test_args
    LIBS qvr_ctl qvr_protocol qvr_files qvr_link qvr_model qvr_sim qvr_simline qvr_testsupport qvr_version
    SOURCES CtlProcess.h
    DEFINITIONS QVR1CTL="$<TARGET_FILE:qvr1ctl>" QVR1_CTL_DATA="${CMAKE_CURRENT_LIST_DIR}/ctl-data"
    CTL)
qvr_add_tests(tst_ctl tst_ctlline tst_ctlclaims tst_ctlconsole ${ctl_test_args})
qvr_add_tests(tst_ctlpty ${ctl_test_args} SIMULATOR LABELS realtime)
# Through Debian's ser2net (scripts/deps installs it) in its raw, Telnet and
# RFC 2217 modes, in front of qvr1sim on a pseudo-terminal.
qvr_add_tests(tst_devserver ${ctl_test_args} SIMULATOR LABELS realtime devserver TIMEOUT 900)
# Four minutes of real-time reads: started first, so the rest runs meanwhile.
if(TEST tst_devserver)
    set_tests_properties(tst_devserver PROPERTIES COST 400)
endif()

# Every subcommand's --json against the schema, through python3-jsonschema,
# with the built tool against qvr1sim on pseudo-terminals.
# Both run the native programs: none of them on Windows.
if(WIN32)
    return()
endif()
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
    add_test(NAME ctl_json
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/ctl_json.py $<TARGET_FILE:qvr1ctl>
                     $<TARGET_FILE:qvr1sim> ${PROJECT_SOURCE_DIR}/docs/qvr1ctl.schema.json
                     ${CMAKE_CURRENT_LIST_DIR}/ctl-data)
    # The longest tests, mostly waiting on the simulated lines: started before
    # everything else (COST), so that the rest fills the cores meanwhile.
    set_tests_properties(ctl_json PROPERTIES
        COST 200
        TIMEOUT 600
        LABELS "realtime;json"
        ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config/ctl_json;XDG_DATA_HOME=${CMAKE_BINARY_DIR}/test-data/ctl_json;HOME=${CMAKE_BINARY_DIR}/test-home/ctl_json;ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${QVR_LSAN_SUPPRESSIONS}:print_suppressions=0")
endif()

# The Ansible module on eight simulated mixers on loopback ports, through
# ansible-playbook (Debian's ansible-core).
find_program(ANSIBLE_PLAYBOOK ansible-playbook)
if(Python3_FOUND AND ANSIBLE_PLAYBOOK)
    add_test(NAME ctl_ansible
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/ctl_ansible.py $<TARGET_FILE:qvr1ctl>
                     $<TARGET_FILE:qvr1sim> ${PROJECT_SOURCE_DIR}/packaging/ansible ${CMAKE_CURRENT_LIST_DIR}/ctl-data)
    set_tests_properties(ctl_ansible PROPERTIES
        COST 300
        TIMEOUT 900
        LABELS "realtime;ansible"
        ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${QVR_LSAN_SUPPRESSIONS}:print_suppressions=0")
    # The module against a qvr1ctl that prints JSON of other shapes or hangs.
    add_test(NAME ctl_ansible_json
             COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/ctl_ansible_json.py ${PROJECT_SOURCE_DIR}/packaging/ansible)
    set_tests_properties(ctl_ansible_json PROPERTIES
        TIMEOUT 300
        LABELS "realtime;ansible")
    # The module's own documentation, through ansible-doc, and its examples.
    add_test(NAME ctl_ansible_doc
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/packaging/ansible_doc_test.py
                     ${PROJECT_SOURCE_DIR}/packaging/ansible)
    set_tests_properties(ctl_ansible_doc PROPERTIES LABELS ansible TIMEOUT 300)
else()
    message(STATUS "ansible-playbook not found: no ctl_ansible test (scripts/deps installs ansible-core)")
endif()
