# The compiler cache, set up by the project itself so that it works the same on a machine without
# any ccache configuration (a CI machine) and so that a clone in another folder reuses what the same
# machine already compiled:
#  - base_dir is the source root: absolute paths under it (sources, -I) are hashed and compiled as
#    paths relative to the build folder;
#  - the build folder's path is not hashed (hash_dir off), and -ffile-prefix-map writes the source
#    root as "" into debug information and __FILE__, so the cached objects hold no folder name;
#  - Qt Test's QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR (absolute folders) are left out of
#    the hash: they are only read by QFINDTESTDATA and QTEST_MAIN, which these tests do not use;
#  - precompiled headers need the pch_defines and time_macros sloppiness, and the headers' times
#    are not checked (the shared precompiled header is written moments before its users compile);
#  - depend mode: a file the cache does not hold is compiled at once and the cache learns its
#    headers from the compiler's dependency file, where it would first run the preprocessor for a
#    second lookup (preprocessing the full build's 221 compiles took 90 CPU-seconds, all of it lost
#    with an empty cache). A clone in another folder still finds the first clone's objects by their
#    sources and options (direct mode).
# Paths that the tests need at run time reach only the files that name them (qrv_test).
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}"
        CCACHE_NOHASHDIR=1
        CCACHE_DEPEND=1
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        "CCACHE_IGNOREOPTIONS=-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*"
        "${CCACHE_PROGRAM}")
endif()
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=")
