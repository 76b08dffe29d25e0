# Helpers shared by every folder's CMakeLists.txt.
#
#   vp_add_library(NAME <target> [SHARED|STATIC] [SOURCES ...] [GLOB] LIBS ...)
#     A library of the folder it is called from. With GLOB every *.cpp of the
#     folder is a source, so a new class pair needs no edit here.
#
#   vp_add_gtest(NAME <exe> LABELS <labels> [GLOB] [SOURCES ...] LIBS ...)
#     One GoogleTest executable with the labels (unit, gui, peer, slow). CTest
#     runs it whole as one test; with VP_TEST_PER_CASE it finds the cases at
#     test time and runs each in a process of its own.

# A shared library or plug-in must link everything it uses: an undefined
# symbol fails the build here instead of ending the program when the library
# is loaded. clang's sanitizers leave their runtime to the executable, so the
# fuzz build cannot check this.
function(vp_link_whole target)
  if(NOT VP_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()

function(vp_add_library)
  cmake_parse_arguments(A "SHARED;STATIC;MODULE;GLOB" "NAME" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  set(kind SHARED)
  if(A_STATIC)
    set(kind STATIC)
  elseif(A_MODULE)
    set(kind MODULE)
  endif()
  set(sources ${A_SOURCES})
  if(A_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${globbed})
  endif()
  add_library(${A_NAME} ${kind} ${sources})
  if(NOT kind STREQUAL "STATIC")
    vp_link_whole(${A_NAME})
  endif()
  target_include_directories(${A_NAME} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PUBLIC ${A_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# Every test binary is compiled as position-independent code the way Qt wants
# it, so that one precompiled header fits them all.
function(_vp_test_code_model target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_compile_options(${target} PRIVATE -fPIC)
  # GCC 12's optimiser reports overflows in the standard library's own vector
  # and string code that the tests' fixtures inline; it cannot happen there.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds -Wno-restrict -Wno-maybe-uninitialized)
  endif()
endfunction()

function(vp_add_gtest)
  cmake_parse_arguments(A "GLOB" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  set(sources ${A_SOURCES})
  if(A_GLOB)
    file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(APPEND sources ${globbed})
  endif()
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  if(NOT TARGET vp_test_pch)
    # GoogleTest's headers, precompiled once and reused by every test binary.
    add_executable(vp_test_pch ${CMAKE_SOURCE_DIR}/tests/support/TestPch.cpp)
    target_link_libraries(vp_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
    target_precompile_headers(vp_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    set_target_properties(vp_test_pch PROPERTIES UNITY_BUILD OFF)
    _vp_test_code_model(vp_test_pch)
  endif()
  add_executable(${A_NAME} ${sources})
  target_precompile_headers(${A_NAME} REUSE_FROM vp_test_pch)
  _vp_test_code_model(${A_NAME})
  target_include_directories(${A_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${A_NAME} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${A_NAME} PRIVATE
    VP_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VP_BINARY_DIR="${CMAKE_BINARY_DIR}/bin")
  if(VP_TEST_PER_CASE)
    gtest_discover_tests(${A_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                 ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  else()
    # The whole binary in one process: quicker than a process a case, and it
    # keeps every case honest about the state it leaves behind.
    add_test(NAME ${A_NAME} COMMAND ${A_NAME})
    set_tests_properties(${A_NAME} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_BRIEF=1")
  endif()
endfunction()

#   vp_add_test_folder(NAME <name> LIBS ...)
#     The tests of one source folder, sub-folders included: *.cpp files become
#     test_<name> (label unit), except those under a gui/, peer/ or slow/
#     folder at any depth, which become test_<name>_gui, _peer and _slow with
#     those labels.
function(vp_add_test_folder)
  cmake_parse_arguments(A "" "NAME;TIMEOUT" "LIBS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 900)
  endif()
  file(GLOB_RECURSE all_srcs CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # fixtures/ holds test data, sources of test modules among them.
  list(FILTER all_srcs EXCLUDE REGEX "(^|/)fixtures/")
  foreach(label unit gui peer slow)
    set(srcs)
    foreach(src IN LISTS all_srcs)
      set(src_label unit)
      foreach(kind gui peer slow)
        if("/${src}" MATCHES "/${kind}/")
          set(src_label ${kind})
        endif()
      endforeach()
      if(src_label STREQUAL label)
        list(APPEND srcs ${CMAKE_CURRENT_SOURCE_DIR}/${src})
      endif()
    endforeach()
    if(label STREQUAL "unit")
      set(exe test_${A_NAME})
    else()
      set(exe test_${A_NAME}_${label})
    endif()
    if(srcs)
      vp_add_gtest(NAME ${exe} SOURCES ${srcs} LIBS ${A_LIBS} LABELS ${label} TIMEOUT ${A_TIMEOUT})
    endif()
  endforeach()
endfunction()

#   vp_folder_library(NAME <target> [SHARED|STATIC|MODULE] [EXCLUDE_DIRS ...] LIBS ... PRIVATE_LIBS ...)
#     The library made of every *.cpp of the calling folder and its
#     sub-folders (one library per top folder), but for the sub-folders named
#     in EXCLUDE_DIRS (programs built beside the library); nothing is made
#     while the folder has no sources yet.
function(vp_folder_library)
  # Every keyword is named here: a list keyword parsed alone swallows the
  # keywords after it (EXCLUDE_DIRS before LIBS once left a library unlinked).
  cmake_parse_arguments(F "SHARED;STATIC;MODULE" "NAME" "EXCLUDE_DIRS;LIBS;PRIVATE_LIBS" ${ARGN})
  if(F_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "vp_folder_library(${F_NAME}): unknown arguments ${F_UNPARSED_ARGUMENTS}")
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir IN LISTS F_EXCLUDE_DIRS)
    list(FILTER sources EXCLUDE REGEX "^${dir}/")
  endforeach()
  set(kind)
  foreach(k SHARED STATIC MODULE)
    if(F_${k})
      set(kind ${k})
    endif()
  endforeach()
  if(sources)
    vp_add_library(NAME ${F_NAME} ${kind} SOURCES ${sources} LIBS ${F_LIBS} PRIVATE_LIBS ${F_PRIVATE_LIBS})
  endif()
endfunction()
