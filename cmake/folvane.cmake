# Adds a folder when it has a CMakeLists.txt, else every direct sub-folder
# that has one (recursively), in name order.
function(folvane_add_tree dir)
  set(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(EXISTS ${abs}/CMakeLists.txt)
    add_subdirectory(${abs} ${CMAKE_CURRENT_BINARY_DIR}/${dir})
    return()
  endif()
  if(NOT IS_DIRECTORY ${abs})
    return()
  endif()
  file(GLOB children RELATIVE ${abs} ${abs}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${abs}/${child})
      set(sub ${abs}/${child})
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${sub})
      folvane_add_tree(${rel})
    endif()
  endforeach()
endfunction()

# A library of one module: folvane_module(name SOURCES ... LIBS ...).
# Its folder is its public include folder.
function(folvane_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} SHARED ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_LIBS})
endfunction()

# Qt's runtime folder for test processes when the session names none
# (tests/testmain): without XDG_RUNTIME_DIR Qt makes one in the temporary
# folder at every start and leaves it there.
set(FOLVANE_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/tests/xdg-runtime)

# A GoogleTest program: folvane_test(name SOURCES ... LIBS ...).
# Tests run with the offscreen Qt platform and the test source folder in
# FOLVANE_TEST_DATA (small fixtures live beside the tests).
function(folvane_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest folvane_testmain)
  target_compile_definitions(${name} PRIVATE
    FOLVANE_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}"
    FOLVANE_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  gtest_discover_tests(${name}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT ${T_TIMEOUT}
    DISCOVERY_TIMEOUT 60)
endfunction()
