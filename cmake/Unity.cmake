# Batched compilation (QRV_UNITY): the sources of a library or test executable are compiled a few at a
# time, each batch as one file that includes them. Most of a file's compile time goes to the Qt,
# Boost and GoogleTest headers it includes (six to seven seconds of a test file's eight), so a batch
# of sixteen costs about a quarter of its files compiled one by one. Full builds (scripts/test,
# scripts/run) use it; a developer editing one file may prefer it off, since a change then
# recompiles its whole batch.
#
# The batch files include their sources by paths relative to themselves, so a clone in another folder
# writes the same batch files and the compiler cache serves it what the first clone compiled (CMake's
# own unity build writes absolute paths into its batch files, which the cache cannot share).
#
# A source is compiled alone when it has compile definitions or options of its own,
# when it defines a Qt object class itself (moc output is included into it), or when it is marked
# with the source property QRV_ALONE (see below).
option(QRV_UNITY "Compile libraries and test executables in batches of sources" OFF)
set(QRV_UNITY_BATCH 16 CACHE STRING "Sources per batch with QRV_UNITY")
# What marks a file that moc reads: a Qt object class, or moc output included into it.
set(QRV_QT_OBJECT_REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \".*moc")

# qrv_automoc_if_needed(<target>): AUTOMOC stays on only for a target with a Qt object class in its
# sources, in the headers it lists or in a header of the same name beside one of its sources (where
# AUTOMOC looks). Else the target's moc step would run at every build (it is never cached) to find
# nothing.
function(qrv_automoc_if_needed target)
    get_target_property(automoc ${target} AUTOMOC)
    if(NOT automoc)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${source_dir}")
        set(candidates "${path}")
        if(path MATCHES "\\.cpp$")
            string(REGEX REPLACE "\\.cpp$" ".h" header "${path}")
            list(APPEND candidates "${header}")
        endif()
        foreach(candidate IN LISTS candidates)
            if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
                file(STRINGS "${candidate}" qt_object REGEX "${QRV_QT_OBJECT_REGEX}")
                if(qt_object)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# qrv_unity(<target>): deferred to the end of the directory that made the target, so the sources and
# their properties are final. Also turns AUTOMOC off where it has nothing to do.
function(qrv_unity target)
    qrv_automoc_if_needed(${target})
    if(NOT QRV_UNITY)
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    set(batchable)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
        file(RELATIVE_PATH from_root "${PROJECT_SOURCE_DIR}" "${path}")
        if(from_root MATCHES "^\\.\\./")
            continue()
        endif()
        get_source_file_property(definitions "${path}" COMPILE_DEFINITIONS)
        get_source_file_property(options "${path}" COMPILE_OPTIONS)
        get_source_file_property(alone "${path}" QRV_ALONE)
        if(definitions OR options OR alone)
            continue()
        endif()
        file(STRINGS "${path}" qt_object REGEX "${QRV_QT_OBJECT_REGEX}")
        if(qt_object)
            continue()
        endif()
        list(APPEND batchable "${path}")
    endforeach()
    # One source makes a batch only with the target's moc output, which then does not parse the Qt
    # headers once more on its own.
    list(LENGTH batchable count)
    get_target_property(automoc ${target} AUTOMOC)
    if(count EQUAL 0 OR (count EQUAL 1 AND NOT automoc))
        return()
    endif()
    list(SORT batchable)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_batches")
    set(batches)
    set(content)
    set(index 0)
    set(in_batch 0)
    foreach(path IN LISTS batchable)
        file(RELATIVE_PATH include_path "${dir}" "${path}")
        string(APPEND content "#include \"${include_path}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
        if(in_batch EQUAL QRV_UNITY_BATCH)
            file(CONFIGURE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${content}" @ONLY)
            list(APPEND batches "${dir}/batch_${index}.cpp")
            math(EXPR index "${index} + 1")
            set(content)
            set(in_batch 0)
        endif()
    endforeach()
    # The target's moc output (the file AUTOMOC writes, which includes every moc_*.cpp of the target)
    # joins the last batch instead of parsing the Qt headers once more on its own.
    if(automoc)
        get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
        if(NOT autogen_dir)
            set(autogen_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen")
        endif()
        set(mocs "${autogen_dir}/mocs_compilation.cpp")
        file(RELATIVE_PATH include_path "${dir}" "${mocs}")
        string(APPEND content "#include \"${include_path}\"\n")
        math(EXPR in_batch "${in_batch} + 1")
        set_source_files_properties("${mocs}" PROPERTIES HEADER_FILE_ONLY ON)
    endif()
    if(in_batch GREATER 0)
        file(CONFIGURE OUTPUT "${dir}/batch_${index}.cpp" CONTENT "${content}" @ONLY)
        list(APPEND batches "${dir}/batch_${index}.cpp")
    endif()
    # The sources stay in the target (moc still looks at them and at their headers) but are compiled
    # only through their batch.
    set_source_files_properties(${batchable} PROPERTIES HEADER_FILE_ONLY ON)
    # A test fixture in an anonymous namespace is a base of the test classes GoogleTest defines; in a
    # batch, GCC reports that as if it were in a header.
    set_source_files_properties(${batches} PROPERTIES SKIP_AUTOGEN ON COMPILE_OPTIONS "$<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>")
    target_sources(${target} PRIVATE ${batches})
endfunction()

# moc for AUTOMOC without the compiler's own include directories. AUTOMOC passes moc the target's
# include directories and then the compiler's implicit ones (the C++ standard library's,
# /usr/include), and moc reads every header an #include names that it finds there: with the standard
# library's headers the full build's 113 moc runs took 205 CPU-seconds against 86 without them, and
# AUTOMOC runs moc afresh in every build folder (no compiler cache serves it). moc needs the Qt
# headers (a Q_MOC_INCLUDE in them names a header the output must include) and the project's own,
# never the standard library's: its output is the same without them. So, called once every target
# is defined, this turns AUTOMOC off where it has nothing to do (the targets not made by qrv_library
# or qrv_test too) and has every other target run moc through a small script that leaves out
# exactly those directories (CMake 4.1's AUTOMOC_INCLUDE_DIRECTORIES would say it without one; the
# CMake 3.25 of Debian 12 has none).
function(qrv_targets_under dir out)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        qrv_targets_under("${subdir}" more)
        list(APPEND targets ${more})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(qrv_finish_automoc)
    get_target_property(moc Qt6::moc LOCATION)
    set(patterns)
    foreach(dir IN LISTS CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES)
        if(NOT dir MATCHES "[\"$`\\\\]")
            list(APPEND patterns "\"-I${dir}\"")
        endif()
    endforeach()
    set(script)
    if(moc AND patterns)
        list(JOIN patterns "|" patterns)
        set(script "${PROJECT_BINARY_DIR}/moc-without-compiler-paths")
        file(CONFIGURE OUTPUT "${script}" CONTENT [[#!/bin/sh
# Written by cmake/Unity.cmake: runs moc without the compiler's implicit include directories.
for arg do
    shift
    case $arg in
        @patterns@) continue ;;
    esac
    set -- "$@" "$arg"
done
exec "@moc@" "$@"
]] @ONLY)
        file(CHMOD "${script}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
            WORLD_READ WORLD_EXECUTE)
    endif()
    qrv_targets_under("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        qrv_automoc_if_needed(${target})
        get_target_property(automoc ${target} AUTOMOC)
        if(automoc AND script)
            set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE "${script}")
        endif()
    endforeach()
endfunction()
