# Shared build settings for every Quorvel target.

include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)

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
if(QRV_SANITIZE)
    target_compile_options(qrv_options INTERFACE -fsanitize=address -fno-omit-frame-pointer)
    # UBSan's checks for the code under test; a test executable's own code (its QRV_TEST_CODE
    # property, set by qrv_test) leaves them out. They doubled the compile time of a test file, whose
    # Qt and GoogleTest expansions they instrument.
    set(not_test_code "$<NOT:$<BOOL:$<TARGET_PROPERTY:QRV_TEST_CODE>>>")
    target_compile_options(qrv_options INTERFACE
        "$<${not_test_code}:-fsanitize=undefined>" "$<${not_test_code}:-fno-sanitize-recover=undefined>")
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

# qrv_include_root(<target> <folder> [PUBLIC|PRIVATE|INTERFACE] [TREE])
# Makes the headers of <folder> (relative to the source root) visible to <target> under their usual
# spelling ("core/Settings.h"), and nothing else of the tree: the include path is a folder of the
# build tree, include-roots/<target>, that holds <folder> with a symbolic link to each of its headers
# (include-roots/qrv_core/core/Settings.h -> <source root>/core/Settings.h). The folders inside
# <folder> belong to libraries of their own ("names/forms") and are not shown, unless TREE asks for
# the whole folder (one link to it: the tests' own headers). PUBLIC (the default) passes the root on
# to whatever links <target>. A header added to <folder> is linked at the next build (the list of
# headers is checked as CMake's own inputs are).
function(qrv_include_root target folder)
    cmake_parse_arguments(ARG "PUBLIC;PRIVATE;INTERFACE;TREE" "" "" ${ARGN})
    set(visibility PUBLIC)
    foreach(kind IN ITEMS PRIVATE INTERFACE)
        if(ARG_${kind})
            set(visibility ${kind})
        endif()
    endforeach()
    set(root "${CMAKE_BINARY_DIR}/include-roots/${target}")
    # The first call for a target in a configure run starts its root afresh: a link left by an earlier
    # configure (a header since removed, a folder since split off) would otherwise stay visible.
    # Removing a link never touches what it points to.
    get_property(started GLOBAL PROPERTY QRV_INCLUDE_ROOT_${target})
    if(NOT started)
        file(REMOVE_RECURSE "${root}")
        set_property(GLOBAL PROPERTY QRV_INCLUDE_ROOT_${target} ON)
    endif()
    if(ARG_TREE)
        get_filename_component(parent "${root}/${folder}" DIRECTORY)
        file(MAKE_DIRECTORY "${parent}")
        file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    else()
        file(MAKE_DIRECTORY "${root}/${folder}")
        file(GLOB headers CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${PROJECT_SOURCE_DIR}/${folder}"
             "${PROJECT_SOURCE_DIR}/${folder}/*.h")
        foreach(header IN LISTS headers)
            file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}/${header}" "${root}/${folder}/${header}" SYMBOLIC)
        endforeach()
    endif()
    target_include_directories(${target} ${visibility} "${root}")
endfunction()

# qrv_library(<name> [LOGIC] [ROOT <folder>] SOURCES ... PUBLIC_DEPS ... DEPS ...)
# Every .cpp of the folder is compiled unless SOURCES lists them.
# LOGIC marks a library that links Qt Core at most (the image codecs also Qt Gui's images, never
# Widgets): it is built in QRV_LOGIC_ONLY builds too.
# The library's headers are seen by its own sources and by the targets that link it, under the
# include root of its folder (ROOT, by default the folder of the CMakeLists.txt; qrv_include_root).
# DEPS are linked PRIVATE: their headers are seen by the library's sources only. PUBLIC_DEPS are the
# libraries whose types the library's own headers use: their headers are passed on to its users.
function(qrv_library name)
    cmake_parse_arguments(ARG "LOGIC" "ROOT" "SOURCES;PUBLIC_DEPS;DEPS" ${ARGN})
    if(QRV_LOGIC_ONLY AND NOT ARG_LOGIC)
        return()
    endif()
    if(NOT ARG_SOURCES)
        file(GLOB ARG_SOURCES CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
    endif()
    if(NOT ARG_ROOT)
        file(RELATIVE_PATH ARG_ROOT "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC qrv_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
    qrv_include_root(${name} "${ARG_ROOT}")
    set_property(GLOBAL APPEND PROPERTY QRV_PCH_TARGETS ${name})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qrv_unity [[${name}]])")
endfunction()

# qrv_test_code(<target>): <target> compiles as the tests' own code.
# - At -O1 in optimised builds (the code under test keeps -O2): -O2 costs a third more compile time
#   than -O1 for a batch of test files; unoptimised test code compiles a fifth faster than -O1 but
#   made the tests' run take about 150 CPU-seconds more.
# - Under AddressSanitizer only in the sanitizer build (QRV_TEST_CODE, read by qrv_options): the
#   libraries under test keep UndefinedBehaviorSanitizer too.
function(qrv_test_code target)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-O1>")
    set_target_properties(${target} PROPERTIES QRV_TEST_CODE ON)
endfunction()

# qrv_test(<name> [LOGIC] [GUI] [X11] SOURCES ... DEPS ... LABELS ... [CHILD_TESTS <filter>])
# One GoogleTest executable registered with CTest. GUI tests run on the offscreen platform.
# X11 tests run on a private desktop of their own (tests/support/X11Desktop.h) and carry the label x11.
# CHILD_TESTS names (as a GoogleTest filter) the tests that only another test of the executable runs,
# in a child process it prepares (a namespace, say): they are not registered with CTest.
# Parameterised cases are registered under the names their suites give them (a name generator),
# never under the printed bytes of their parameter.
function(qrv_test name)
    cmake_parse_arguments(ARG "LOGIC;GUI;X11" "CHILD_TESTS" "SOURCES;DEPS;LABELS" ${ARGN})
    if((QRV_LOGIC_ONLY AND NOT ARG_LOGIC) OR (ARG_X11 AND NOT QRV_X11_TESTS))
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
    target_link_libraries(${name} PRIVATE qrv_options ${ARG_DEPS} ${main} qrv_test_paths GTest::gtest GTest::gmock)
    qrv_test_code(${name})
    cmake_language(EVAL CODE "cmake_language(DEFER CALL qrv_unity [[${name}]])")
    set_property(GLOBAL APPEND PROPERTY QRV_PCH_TARGETS ${name})
    if(ARG_X11)
        set(env "QT_QPA_PLATFORM=xcb")
    else()
        set(env "QT_QPA_PLATFORM=offscreen")
    endif()
    set(filter)
    if(ARG_CHILD_TESTS)
        set(filter "-${ARG_CHILD_TESTS}")
    endif()
    # A desktop test keeps a process of its own (each brings up its own desktop, and its figures are
    # read test by test).
    set(per_test)
    if(ARG_X11)
        set(per_test PER_TEST)
    endif()
    qrv_discover_tests(${name} ${per_test} TEST_FILTER "${filter}" ENVIRONMENT "${env}" LABELS "${ARG_LABELS}")
endfunction()

# qrv_discover_tests(<target> [PER_TEST] [TEST_FILTER <negative filter>] [ENVIRONMENT <env>]
#                    [LABELS <labels>])
# Registers the GoogleTest tests of <target> with CTest once it is linked: one CTest test per
# GoogleTest test, or with QRV_TESTS_BY_SUITE (unless PER_TEST) one per suite
# (cmake/SuiteTests.cmake), which scripts/test uses because starting a test process costs more than
# most tests do.
function(qrv_discover_tests target)
    cmake_parse_arguments(ARG "PER_TEST" "TEST_FILTER;ENVIRONMENT;LABELS" "" ${ARGN})
    if(NOT QRV_TESTS_BY_SUITE OR ARG_PER_TEST)
        set(filter)
        if(ARG_TEST_FILTER)
            set(filter TEST_FILTER "${ARG_TEST_FILTER}")
        endif()
        gtest_discover_tests(${target}
            ${filter}
            NO_PRETTY_VALUES
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" LABELS "${ARG_LABELS}")
        return()
    endif()
    set(ctest_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}"
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            -D "TEST_FILTER=${ARG_TEST_FILTER}"
            -D "TEST_ENVIRONMENT=${ARG_ENVIRONMENT}"
            -D "TEST_LABELS=${ARG_LABELS}"
            -D "CTEST_FILE=${ctest_file}"
            -P "${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake"
        VERBATIM)
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${ctest_file}")
endfunction()

# Precompiled headers: one for the logic targets (Qt Core and the standard library), one for the
# widget targets (with Qt Widgets), and the same two with GoogleTest for the tests. Each is compiled
# once per build folder and reused by every target of its kind (REUSE_FROM), which all compile with
# the same options: a test host compiles as test code (qrv_test_code), as qrv_test's executables do.
# clang's header is written without its input files' times, as the compiler cache needs to serve
# the files that use it after a checkout changed those times. It holds the path of its build folder,
# so another clone's cache does not serve them.
set(QRV_PCH_LOGIC
    <algorithm> <array> <chrono> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional>
    <string> <utility> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QLocale>
    <QObject> <QPointer> <QProcess> <QSet> <QString> <QStringList> <QThread> <QTimer> <QUrl> <QVariant>)
set(QRV_PCH_WIDGETS
    <QAction> <QApplication> <QComboBox> <QDialog> <QFont> <QHBoxLayout> <QImage> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMouseEvent> <QPainter> <QPixmap> <QPushButton> <QScreen> <QVBoxLayout> <QWidget>)
set(QRV_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

# Whether <target> links Qt Widgets, directly or through the libraries it links.
function(qrv_links_widgets target out)
    set(seen)
    set(queue ${target})
    set(result FALSE)
    while(queue)
        list(POP_FRONT queue t)
        if(t STREQUAL "Qt6::Widgets")
            set(result TRUE)
            break()
        endif()
        if(NOT TARGET ${t} OR t IN_LIST seen OR t MATCHES "^Qt6::|^GTest::")
            continue()
        endif()
        list(APPEND seen ${t})
        get_target_property(type ${t} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${t} LINK_LIBRARIES)
        endif()
        get_target_property(ilinks ${t} INTERFACE_LINK_LIBRARIES)
        foreach(l IN LISTS links ilinks)
            if(l AND NOT l MATCHES "-NOTFOUND$" AND NOT l MATCHES "^\\$<")
                list(APPEND queue ${l})
            endif()
        endforeach()
    endwhile()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

function(qrv_precompile_headers)
    if(NOT QRV_PCH)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY QRV_PCH_TARGETS)
    foreach(kind IN ITEMS logic widgets logic_test widgets_test)
        set(host qrv_pch_${kind})
        set(headers ${QRV_PCH_LOGIC})
        set(links qrv_options Qt6::Core)
        if(kind MATCHES "widgets")
            if(QRV_LOGIC_ONLY)
                continue()
            endif()
            list(APPEND headers ${QRV_PCH_WIDGETS})
            list(APPEND links Qt6::Widgets)
        endif()
        add_library(${host} STATIC "${PROJECT_SOURCE_DIR}/cmake/pch.cpp")
        set_target_properties(${host} PROPERTIES AUTOMOC OFF)
        target_compile_options(${host} PRIVATE "$<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>")
        if(kind MATCHES "test")
            list(APPEND headers ${QRV_PCH_TESTS})
            list(APPEND links GTest::gtest GTest::gmock)
            qrv_test_code(${host})
        endif()
        target_link_libraries(${host} PRIVATE ${links})
        target_precompile_headers(${host} PRIVATE ${headers})
    endforeach()
    foreach(t IN LISTS targets)
        qrv_links_widgets(${t} widgets)
        get_target_property(type ${t} TYPE)
        if(widgets)
            set(kind widgets)
        else()
            set(kind logic)
        endif()
        if(type STREQUAL "EXECUTABLE")
            string(APPEND kind _test)
        endif()
        if(TARGET qrv_pch_${kind})
            target_precompile_headers(${t} REUSE_FROM qrv_pch_${kind})
        endif()
    endforeach()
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
