# Script mode (cmake -P), run after a test executable is linked: registers one CTest test per
# GoogleTest suite of the executable (one process runs the suite's tests in order), for builds in
# which starting a process costs much more than most tests do (the sanitizer builds).
# Variables: TEST_EXECUTABLE, TEST_TARGET, TEST_FILTER (a negative filter, may be empty),
# TEST_ENVIRONMENT, TEST_LABELS, CTEST_FILE.
execute_process(
    COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${TEST_WORKING_DIR}"
    TIMEOUT 120
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()
string(REPLACE ";" "\\;" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(counts)
set(suite "")
set(has_tests 0)
foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( *#.*)?$")
        if(suite AND has_tests)
            list(APPEND suites "${suite}")
            list(APPEND counts ${has_tests})
        endif()
        set(suite "${CMAKE_MATCH_1}")
        set(has_tests 0)
    elseif(line MATCHES "^  ([^ ]+)")
        # A test the negative filter leaves out does not count for its suite.
        set(name "${suite}.${CMAKE_MATCH_1}")
        set(excluded FALSE)
        if(TEST_FILTER)
            string(REGEX REPLACE "^-" "" patterns "${TEST_FILTER}")
            string(REPLACE ":" ";" patterns "${patterns}")
            foreach(p IN LISTS patterns)
                string(REPLACE "." "\\." re "${p}")
                string(REPLACE "*" ".*" re "${re}")
                string(REPLACE "?" "." re "${re}")
                if(name MATCHES "^${re}$")
                    set(excluded TRUE)
                endif()
            endforeach()
        endif()
        if(NOT excluded)
            math(EXPR has_tests "${has_tests} + 1")
        endif()
    endif()
endforeach()
if(suite AND has_tests)
    list(APPEND suites "${suite}")
    list(APPEND counts ${has_tests})
endif()

set(content "")
# The number of tests as the cost: with no timings of an earlier run, CTest starts the biggest
# suites first, so that none of them is left running alone at the end.
foreach(s count IN ZIP_LISTS suites counts)
    set(filter "${s}.*")
    if(TEST_FILTER)
        string(APPEND filter "${TEST_FILTER}")
    endif()
    string(APPEND content "add_test([=[${s}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n")
    string(APPEND content "set_tests_properties([=[${s}]=] PROPERTIES WORKING_DIRECTORY [=[${TEST_WORKING_DIR}]=]")
    if(TEST_ENVIRONMENT)
        string(APPEND content " ENVIRONMENT [=[${TEST_ENVIRONMENT}]=]")
    endif()
    if(TEST_LABELS)
        string(APPEND content " LABELS [=[${TEST_LABELS}]=]")
    endif()
    string(APPEND content " COST ${count} SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==])\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${content}")
