# Precompiled Qt headers. Every source of ours starts with some of the same
# Qt headers, and with the sanitizers on, parsing them again in each of the
# tests' many small executables is most of a first build. One precompiled
# header is made per set of compile options and reused by every target with
# the same options (REUSE_FROM); gcc refuses a header made with other options
# (-Winvalid-pch, an error under -Werror), so a mismatch cannot go unseen.
#
#   qvr_precompile_core(target)     a core library: QtCore headers
#   qvr_precompile_widgets(target)  a widget library: the above and QtWidgets'
#   qvr_precompile_test(target)     a test executable, with QtWidgets' headers
#                                   when it links the widgets

set(QVR_PCH_CORE
    <QByteArray>
    <QByteArrayList>
    <QDateTime>
    <QElapsedTimer>
    <QHash>
    <QList>
    <QMap>
    <QObject>
    <QPointer>
    <QSettings>
    <QString>
    <QStringList>
    <QTimer>
    <QVariant>)
set(QVR_PCH_WIDGETS
    ${QVR_PCH_CORE}
    <QAction>
    <QApplication>
    <QCheckBox>
    <QComboBox>
    <QDialog>
    <QLabel>
    <QLineEdit>
    <QMessageBox>
    <QPlainTextEdit>
    <QPushButton>
    <QTabWidget>
    <QWidget>)
# QtTest's own headers stay out: they take the test's folder
# (QT_TESTCASE_BUILDDIR), so a header with them would serve one folder only.
set(QVR_PCH_TEST
    ${QVR_PCH_CORE}
    <QDir>
    <QFile>
    <QFileInfo>
    <QTemporaryDir>)
set(QVR_PCH_TEST_WIDGETS ${QVR_PCH_TEST} ${QVR_PCH_WIDGETS})
list(REMOVE_DUPLICATES QVR_PCH_TEST_WIDGETS)
# Last in the tests' headers: what lets several test classes share a program
# (tests/program/TestProgram.h), for every source of a test program.
set(QVR_TEST_PROGRAM_HEADER ${CMAKE_CURRENT_LIST_DIR}/../tests/program/TestProgram.h)
cmake_path(NORMAL_PATH QVR_TEST_PROGRAM_HEADER)
list(APPEND QVR_PCH_TEST ${QVR_TEST_PROGRAM_HEADER})
list(APPEND QVR_PCH_TEST_WIDGETS ${QVR_TEST_PROGRAM_HEADER})

option(QVR1_PCH "Precompile the Qt headers" ON)

# The first target of a kind makes the header; the rest reuse it.
function(qvr_precompile target kind)
    if(NOT QVR1_PCH)
        return()
    endif()
    get_property(host GLOBAL PROPERTY QVR_PCH_HOST_${kind})
    if(host)
        target_precompile_headers(${target} REUSE_FROM ${host})
    else()
        target_precompile_headers(${target} PRIVATE ${QVR_PCH_${kind}})
        set_property(GLOBAL PROPERTY QVR_PCH_HOST_${kind} ${target})
    endif()
endfunction()

# A library also builds as a unity build (cmake/Unity.cmake).
function(qvr_precompile_core target)
    qvr_precompile(${target} CORE)
    qvr_unity_library(${target})
endfunction()

function(qvr_precompile_widgets target)
    qvr_precompile(${target} WIDGETS)
    qvr_unity_library(${target})
endfunction()

# Whether any of the libraries brings QtWidgets into what links it: a test
# that links it compiles with other definitions (QT_WIDGETS_LIB) and include
# folders, so it needs a header of its own.
function(qvr_links_widgets out)
    set(result OFF)
    set(seen)
    set(todo ${ARGN})
    while(todo)
        list(POP_FRONT todo lib)
        if(lib IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${lib})
        if(lib STREQUAL "Qt6::Widgets")
            set(result ON)
            break()
        endif()
        if(TARGET ${lib} AND NOT lib MATCHES "^Qt6::")
            get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
            if(deps)
                list(APPEND todo ${deps})
            endif()
        endif()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# Tests are executables and the test host one too, so that the header is
# made with the same position-independent code flags as the tests use.
function(qvr_precompile_test target)
    if(NOT QVR1_PCH)
        target_compile_options(${target} PRIVATE -include ${QVR_TEST_PROGRAM_HEADER})
        return()
    endif()
    qvr_links_widgets(widgets ${ARGN})
    if(widgets)
        set(kind TEST_WIDGETS)
    else()
        set(kind TEST)
    endif()
    get_property(host GLOBAL PROPERTY QVR_PCH_HOST_${kind})
    if(NOT host)
        # A host of its own, so that no test's own definitions go into it.
        string(TOLOWER qvr_pch_${kind} host)
        set(source ${PROJECT_BINARY_DIR}/generated/${host}.cpp)
        file(WRITE ${source} "int main()\n{\n    return 0;\n}\n")
        add_executable(${host} EXCLUDE_FROM_ALL ${source})
        set_target_properties(${host} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
        target_link_libraries(${host} PRIVATE Qt6::Network qvr_test_settings)
        if(widgets)
            target_link_libraries(${host} PRIVATE Qt6::Widgets)
        endif()
        target_precompile_headers(${host} PRIVATE ${QVR_PCH_${kind}})
        set_property(GLOBAL PROPERTY QVR_PCH_HOST_${kind} ${host})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${host})
endfunction()
