# How the project's own code is compiled, as INTERFACE targets that every
# target of ours links PRIVATE; code that is not ours (Qt, generated code
# outside our targets) gets none of it.
#
#   qvr_compile_settings  the program, its libraries and the tools
#   qvr_test_settings     the tests: the same warnings without -Wconversion,
#                         and literal QStrings allowed
#   qvr_sanitize          AddressSanitizer and UndefinedBehaviorSanitizer when
#                         QVR1_SANITIZE is on; both of the above carry it
include(CheckCXXCompilerFlag)

# The flags of `flags` that the compiler takes, in `out`.
function(qvr_supported_flags out)
    set(supported)
    foreach(flag ${ARGN})
        string(MAKE_C_IDENTIFIER "QVR_HAS${flag}" var)
        check_cxx_compiler_flag(${flag} ${var})
        if(${var})
            list(APPEND supported ${flag})
        endif()
    endforeach()
    set(${out} ${supported} PARENT_SCOPE)
endfunction()

qvr_supported_flags(QVR_WARNINGS -Wall -Wextra -Wpedantic -Wshadow)
# Narrowing that may lose a value; not the sign of an index, which clang's
# -Wconversion counts as well and gcc's does not.
qvr_supported_flags(QVR_CONVERSION_WARNINGS -Wconversion -Wno-sign-conversion)
if(QVR1_WERROR)
    list(APPEND QVR_WARNINGS -Werror)
endif()

add_library(qvr_sanitize INTERFACE)
if(QVR1_SANITIZE)
    target_compile_options(qvr_sanitize INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(qvr_sanitize INTERFACE -fsanitize=address,undefined)
endif()

# Text crosses between QString and bytes only where it is spelled out
# (QString::fromLatin1, toLatin1), so the Latin-1 edges of the core are
# checked by the compiler.
add_library(qvr_compile_settings INTERFACE)
target_compile_options(qvr_compile_settings INTERFACE ${QVR_WARNINGS} ${QVR_CONVERSION_WARNINGS})
target_compile_definitions(qvr_compile_settings INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_USE_QSTRINGBUILDER)
target_link_libraries(qvr_compile_settings INTERFACE qvr_sanitize)

# Tests spell out their expected texts as plain literals and are no edge of
# the core's text, so they keep the implicit conversions from ASCII; a
# QString still never turns into bytes, or bytes into a C string, unseen.
add_library(qvr_test_settings INTERFACE)
target_compile_options(qvr_test_settings INTERFACE ${QVR_WARNINGS})
target_compile_definitions(qvr_test_settings INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY)
target_link_libraries(qvr_test_settings INTERFACE qvr_sanitize)

# The tests are some seventy executables, each linking the static libraries
# and, with the sanitizers, tens of megabytes of debug information: the
# default linker spends seconds on each. lld (or else gold) links them in a
# fraction of that. QVR1_LINKER names another (bfd keeps the default).
include(CheckLinkerFlag)
set(QVR1_LINKER "" CACHE STRING "The linker gcc is told to use (lld, gold, bfd); empty: lld or gold where they work")
if(QVR1_LINKER)
    set(QVR_LINKERS ${QVR1_LINKER})
else()
    set(QVR_LINKERS lld gold)
endif()
foreach(linker ${QVR_LINKERS})
    string(MAKE_C_IDENTIFIER "QVR_LINKS_WITH_${linker}" var)
    check_linker_flag(CXX -fuse-ld=${linker} ${var})
    if(${var})
        add_link_options(-fuse-ld=${linker})
        break()
    endif()
endforeach()
