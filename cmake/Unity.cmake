# Unity builds for the libraries: each library compiles its sources a few at
# a time in one compiler run (UNITY_BUILD), so the Qt templates that every
# source instantiates, and with the sanitizers their instrumented code, are
# made once per batch instead of once per source. The tests stay one source
# a compile: each class's source has a main() and a moc file of its own.
#
#   qvr_unity_library(target)   called for every library of ours by
#                               qvr_precompile_core / qvr_precompile_widgets
#
# One batch is one translation unit: a name in one source's unnamed
# namespace meets those of the sources batched with it. Two definitions of
# one name fail to compile, but a file-scope using-directive or macro would
# change silently what the sources after it in the batch mean, so a source
# with either compiles alone.
option(QVR1_UNITY "Compile each library's sources in batches (unity build)" ON)
set(QVR1_UNITY_BATCH 6 CACHE STRING "Sources per batch of a unity build")

function(qvr_unity_library target)
    if(NOT QVR1_UNITY)
        return()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QVR1_UNITY_BATCH})
    get_target_property(sources ${target} SOURCES)
    get_target_property(folder ${target} SOURCE_DIR)
    foreach(source ${sources})
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${folder}/${source}")
        endif()
        file(STRINGS "${source}" leaks REGEX "^(using namespace |#define |#undef )")
        if(leaks)
            set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
    endforeach()
endfunction()
