# Shared build settings for every Quorvel target.

add_library(qrv_options INTERFACE)
target_compile_options(qrv_options INTERFACE -Wall -Wextra)
if(QRV_WERROR)
    target_compile_options(qrv_options INTERFACE -Werror)
endif()
target_compile_definitions(qrv_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER
    QRV_SHARE_DIR="${CMAKE_INSTALL_PREFIX}/share/quorvel")
target_include_directories(qrv_options INTERFACE ${PROJECT_SOURCE_DIR})
if(QRV_SANITIZE)
    target_compile_options(qrv_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(qrv_options INTERFACE -fsanitize=address,undefined)
endif()
if(QRV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # Instrument every library for coverage, so libFuzzer sees into the code under test,
    # not only into the fuzz target's own file.
    target_compile_options(qrv_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
    target_link_options(qrv_options INTERFACE -fsanitize=address,undefined)
endif()
if(QRV_TSAN)
    # Boost.Asio's handler blocks use std::atomic_thread_fence, which ThreadSanitizer does not model
    # (GCC warns with -Wtsan): its queues are guarded by mutexes, which it does see.
    target_compile_options(qrv_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    target_link_options(qrv_options INTERFACE -fsanitize=thread)
endif()

# qrv_library(<name> [LOGIC] SOURCES ... DEPS ...)
# Every .cpp of the folder is compiled unless SOURCES lists them.
# LOGIC marks a library that links Qt Core at most: it is built in QRV_LOGIC_ONLY builds too.
function(qrv_library name)
    cmake_parse_arguments(ARG "LOGIC" "" "SOURCES;DEPS" ${ARGN})
    if(QRV_LOGIC_ONLY AND NOT ARG_LOGIC)
        return()
    endif()
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC qrv_options ${ARG_DEPS})
endfunction()

# qrv_test(<name> [LOGIC] [GUI] [X11] SOURCES ... DEPS ... LABELS ...)
# One GoogleTest executable registered with CTest. GUI tests run on the offscreen platform.
# X11 tests run on a private desktop of their own (tests/support/X11Desktop.h) and carry the label x11.
function(qrv_test name)
    cmake_parse_arguments(ARG "LOGIC;GUI;X11" "" "SOURCES;DEPS;LABELS" ${ARGN})
    if(QRV_LOGIC_ONLY AND NOT ARG_LOGIC)
        return()
    endif()
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    if(ARG_X11)
        set(main qrv_x11testmain)
        list(APPEND ARG_LABELS x11)
    elseif(ARG_GUI)
        set(main qrv_guitestmain)
    else()
        set(main qrv_testmain)
    endif()
    target_link_libraries(${name} PRIVATE qrv_options ${ARG_DEPS} ${main} GTest::gtest GTest::gmock)
    target_compile_definitions(${name} PRIVATE
        QRV_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
        QRV_BINARY_DIR="${PROJECT_BINARY_DIR}")
    if(ARG_X11)
        set(env "QT_QPA_PLATFORM=xcb")
    else()
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "${env}" LABELS "${ARG_LABELS}")
endfunction()

# qrv_package_note(<target> [NAME n] [DESCRIPTION d] [VENDOR v] [COPYRIGHT c] [COMMENTS c])
# Gives an executable an ELF package-metadata note (.note.package, a JSON object) that the file
# version reader shows. GNU ld >= 2.39 takes it through -Xlinker (a -Wl, option would split the JSON
# at its commas); SHELL: keeps CMake from folding the repeated -Xlinker of several options.
function(qrv_package_note target)
    cmake_parse_arguments(ARG "" "NAME;DESCRIPTION;VENDOR;COPYRIGHT;COMMENTS" "" ${ARGN})
    if(NOT ARG_NAME)
        set(ARG_NAME "quorvel")
    endif()
    if(NOT ARG_VENDOR)
        set(ARG_VENDOR "The Quorvel developers")
    endif()
    if(NOT ARG_COPYRIGHT)
        set(ARG_COPYRIGHT "Copyright (C) The Quorvel developers")
    endif()
    set(json "{\"type\":\"deb\",\"os\":\"debian\",\"name\":\"${ARG_NAME}\"")
    string(APPEND json ",\"version\":\"${PROJECT_VERSION}\",\"architecture\":\"${CMAKE_SYSTEM_PROCESSOR}\"")
    foreach(key IN ITEMS DESCRIPTION VENDOR COPYRIGHT COMMENTS)
        if(ARG_${key})
            string(TOLOWER "${key}" jkey)
            string(APPEND json ",\"${jkey}\":\"${ARG_${key}}\"")
        endif()
    endforeach()
    string(APPEND json ",\"originalFilename\":\"$<TARGET_FILE_NAME:${target}>\"}")
    foreach(value IN ITEMS "${ARG_NAME}" "${ARG_DESCRIPTION}" "${ARG_VENDOR}" "${ARG_COPYRIGHT}" "${ARG_COMMENTS}")
        if(value MATCHES "[\"'\\\\]")
            message(FATAL_ERROR "qrv_package_note: quotes and backslashes are not allowed in the note texts")
        endif()
    endforeach()
    target_link_options(${target} PRIVATE "SHELL:-Xlinker '--package-metadata=${json}'")
endfunction()
