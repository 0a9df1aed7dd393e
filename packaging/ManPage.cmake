# Writes one gzip-compressed manual page. Run with cmake -P:
#   -DKIND=ctl      -DPROGRAM=path/to/qvr1ctl  the page made from the tool's own help
#   -DKIND=help2man -DPROGRAM=path/to/program  help2man's page of its --help [-DINCLUDE=file.h2m]
#   -DKIND=file     -DSOURCE=page.1.in         a page written by hand (@VERSION@, @date@)
# and -DOUTPUT=name.1.gz -DVERSION=x.y -DSUMMARY="..." (the NAME line's words).
# The date on the page honours SOURCE_DATE_EPOCH, so a package build can be
# repeated bit for bit.

cmake_minimum_required(VERSION 3.25)

string(TIMESTAMP date "%Y-%m-%d" UTC)
get_filename_component(page_dir ${OUTPUT} DIRECTORY)
get_filename_component(page_name ${OUTPUT} NAME)
string(REGEX REPLACE "\\.gz$" "" page_name "${page_name}")
set(page ${page_dir}/${page_name})

# Help text as roff: "-" as the minus that copies as a hyphen, backslashes
# kept, lines that would read as requests made harmless.
function(roff_escape out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Paragraphs of help text, one list item each (";" kept as "\;" by CMake).
function(split_paragraphs out text)
    string(REGEX REPLACE "\n+$" "" text "${text}")
    string(REPLACE ";" "\\;" text "${text}")
    string(REGEX REPLACE "\n\n+" ";" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# One paragraph as roff: plain lines are filled, lines indented by two
# spaces or more (tables of values) are kept as they are.
function(roff_paragraph out text)
    roff_escape(text "${text}")
    string(REPLACE ";" "\\;" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(result "")
    set(kept FALSE)
    foreach(line IN LISTS lines)
        if(line MATCHES "^  ")
            if(NOT kept)
                string(APPEND result ".RS 2\n.nf\n")
                set(kept TRUE)
            endif()
            string(SUBSTRING "${line}" 2 -1 line)
        elseif(kept)
            string(APPEND result ".fi\n.RE\n")
            set(kept FALSE)
        endif()
        string(APPEND result "${line}\n")
    endforeach()
    if(kept)
        string(APPEND result ".fi\n.RE\n")
    endif()
    set(${out} "${result}" PARENT_SCOPE)
endfunction()

# CMake lists do not split inside square brackets, and help texts have
# them ("[--log LOG.txt]"): they stand in as control characters until the
# page is written.
string(ASCII 1 open_bracket)
string(ASCII 2 close_bracket)

function(run_help out)
    execute_process(COMMAND ${PROGRAM} ${ARGN}
                    OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${ARGN} failed (${status})")
    endif()
    string(REPLACE "[" "${open_bracket}" text "${text}")
    string(REPLACE "]" "${close_bracket}" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# qvr1ctl's page: its --help gives the synopsis, the description and the
# exit status; "qvr1ctl help NAME" of every subcommand in the synopsis gives
# a section of its own, so a new subcommand is documented with no change here.
function(ctl_page)
    get_filename_component(tool ${PROGRAM} NAME)
    string(TOUPPER ${tool} title)
    run_help(help --help)
    split_paragraphs(paragraphs "${help}")

    set(synopsis "")
    set(description "")
    set(exit_status "")
    set(subcommands "")
    # Paragraphs of --help that the subcommands' help repeats, which the page
    # says once: kept by their hashes, since a paragraph with a ";" in it
    # would fall apart as an item of a CMake list.
    set(shared_paragraphs "")
    foreach(paragraph IN LISTS paragraphs)
        if(paragraph MATCHES "^Usage: [^\n]*\n?(.*)$")
            if(NOT CMAKE_MATCH_1 STREQUAL "")
                roff_paragraph(text "${CMAKE_MATCH_1}")
                string(APPEND description ".PP\n${text}")
            endif()
        elseif(paragraph MATCHES "^  ${tool} ")
            string(REPLACE "\n" ";" lines "${paragraph}")
            foreach(line IN LISTS lines)
                string(STRIP "${line}" line)
                roff_escape(text "${line}")
                string(APPEND synopsis "${text}\n.br\n")
                if(line MATCHES "^${tool} ([a-z][a-z-]*)" AND NOT CMAKE_MATCH_1 STREQUAL "help")
                    list(APPEND subcommands ${CMAKE_MATCH_1})
                endif()
            endforeach()
        elseif(paragraph MATCHES "^Exit status: (.*)$")
            # Every subcommand's help ends with it too: the page says it once.
            string(MD5 shared "${paragraph}")
            list(APPEND shared_paragraphs ${shared})
            roff_paragraph(text "${CMAKE_MATCH_1}")
            string(APPEND exit_status "${text}")
        else()
            string(MD5 shared "${paragraph}")
            list(APPEND shared_paragraphs ${shared})
            roff_paragraph(text "${paragraph}")
            string(APPEND description ".PP\n${text}")
        endif()
    endforeach()
    if(NOT subcommands)
        message(FATAL_ERROR "${tool} --help lists no subcommand")
    endif()

    set(sections "")
    foreach(name IN LISTS subcommands)
        run_help(help help ${name})
        split_paragraphs(parts "${help}")
        string(APPEND sections ".SS ${name}\n")
        foreach(part IN LISTS parts)
            if(part MATCHES "^Usage: (.*)$")
                roff_escape(text "${CMAKE_MATCH_1}")
                string(APPEND sections "\\fB${text}\\fR\n")
            else()
                string(MD5 shared "${part}")
                if(shared IN_LIST shared_paragraphs)
                    continue()
                endif()
                roff_paragraph(text "${part}")
                string(APPEND sections ".PP\n${text}")
            endif()
        endforeach()
    endforeach()

    roff_escape(summary "${SUMMARY}")
    string(CONCAT content
        ".TH ${title} 1 \"${date}\" \"${tool} ${VERSION}\" \"User Commands\"\n"
        ".SH NAME\n${tool} \\- ${summary}\n"
        ".SH SYNOPSIS\n.nh\n.ad l\n${synopsis}.ad\n.hy\n"
        ".SH DESCRIPTION\n${description}"
        ".SH SUBCOMMANDS\n${sections}")
    if(NOT exit_status STREQUAL "")
        string(APPEND content ".SH EXIT STATUS\n${exit_status}")
    endif()
    string(APPEND content ".SH SEE ALSO\n.BR qvr1config (1),\n.BR qvr1sim (1)\n")
    string(REPLACE "${open_bracket}" "[" content "${content}")
    string(REPLACE "${close_bracket}" "]" content "${content}")
    file(WRITE ${page} "${content}")
endfunction()

if(KIND STREQUAL "ctl")
    ctl_page()
elseif(KIND STREQUAL "help2man")
    find_program(HELP2MAN help2man REQUIRED)
    get_filename_component(bin_dir ${PROGRAM} DIRECTORY)
    get_filename_component(tool ${PROGRAM} NAME)
    set(include_args "")
    if(INCLUDE)
        set(include_args --include=${INCLUDE})
    endif()
    # The program is run by its name, so the page shows that and not the
    # build folder; the version comes from the project, since a program's
    # own --version may mean something else (qvr1sim's sets the mixer's).
    set(ENV{PATH} "${bin_dir}:$ENV{PATH}")
    execute_process(COMMAND ${HELP2MAN} --no-info --no-discard-stderr
                            --version-string=${VERSION} --name=${SUMMARY}
                            ${include_args} --output=${page} ${tool}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "help2man ${tool} failed (${status})")
    endif()
elseif(KIND STREQUAL "file")
    configure_file(${SOURCE} ${page} @ONLY)
else()
    message(FATAL_ERROR "KIND must be ctl, help2man or file")
endif()

find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9 -n -f ${page} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page} failed (${status})")
endif()
