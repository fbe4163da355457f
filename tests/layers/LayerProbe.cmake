# Builds the two probe objects of tests/layers (each the preprocessor's output): the one including an
# allowed header must find every header it includes, the one including a header of a library above
# must fail, and fail because that header is not found (not for any other reason).
foreach(var IN ITEMS BUILD_DIR ALLOWED_TARGET DENIED_TARGET DENIED_HEADER)
    if(NOT DEFINED ${var})
        message(FATAL_ERROR "LayerProbe.cmake: ${var} is not set")
    endif()
endforeach()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${ALLOWED_TARGET}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ALLOWED_TARGET}: a header the library may use was not found:\n${output}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${DENIED_TARGET}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
    message(FATAL_ERROR "${DENIED_TARGET}: ${DENIED_HEADER} compiled, but it is above the library:\n${output}")
endif()
# GCC: "<header>: No such file or directory"; clang: "'<header>' file not found".
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" header_pattern "${DENIED_HEADER}")
if(NOT output MATCHES "${header_pattern}: No such file or directory|'${header_pattern}' file not found")
    message(FATAL_ERROR "${DENIED_TARGET} failed, but not because ${DENIED_HEADER} is out of reach:\n${output}")
endif()
message(STATUS "${DENIED_HEADER} is out of reach; the allowed header finds what it includes")
