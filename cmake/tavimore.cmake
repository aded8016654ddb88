# Warnings for every target of ours.
function(tavimore_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    -Wimplicit-fallthrough)
  if(TAVIMORE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tavimore_module(name SOURCES a.cpp ... DEPS lib ...): a static library named tavimore_<name>
# whose headers are included as "<folder>/<file>.h" from src/.
function(tavimore_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(tavimore_${name} STATIC ${M_SOURCES})
  target_include_directories(tavimore_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(tavimore_${name} PUBLIC ${M_DEPS})
  tavimore_warnings(tavimore_${name})
endfunction()

# tavimore_test(name SOURCES a_test.cpp ... DEPS lib ...): one GoogleTest program, registered with CTest.
function(tavimore_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  tavimore_warnings(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 300 PROPERTIES ENVIRONMENT "TAVIMORE_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tavimore_bench(name SOURCES ... DEPS ...): one Google Benchmark program (run by scripts/bench, not by CTest).
function(tavimore_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  tavimore_warnings(${name})
endfunction()

# Adds every direct subfolder of dir that has a CMakeLists.txt, in name order.
function(tavimore_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true "${PROJECT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
