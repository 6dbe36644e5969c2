# Test helpers shared by every folder under tests/.
#
# nimbra_add_test(NAME name SOURCES ... LIBS ... [GTEST] [LABELS ...])
# builds one test program and registers it with ctest. Each test runs with its
# own configuration, cache and temporary folders below the build tree, so
# nothing touches the user's real settings, caches or trusted roots.
set(NIMBRA_CORPUS_DIR ${CMAKE_SOURCE_DIR}/../shared/corpus CACHE PATH "Outside test corpus")
set(NIMBRA_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/lsan.supp)
set(NIMBRA_TSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/tests/tsan.supp)

function(nimbra_add_test)
  cmake_parse_arguments(T "GTEST" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(NIMBRA_TSAN)
    target_sources(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/TsanQtBridge.cpp)
  endif()
  nimbra_warnings(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  if(T_GTEST)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest GTest::gtest_main GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE Qt5::Test)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    NIMBRA_CORPUS_DIR="${NIMBRA_CORPUS_DIR}"
    NIMBRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    NIMBRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set(home ${CMAKE_BINARY_DIR}/testenv/${T_NAME})
  file(MAKE_DIRECTORY ${home}/config ${home}/cache ${home}/tmp ${home}/data ${home}/home)
  set(env
    QT_QPA_PLATFORM=offscreen
    HOME=${home}/home
    XDG_CONFIG_HOME=${home}/config
    XDG_CACHE_HOME=${home}/cache
    XDG_DATA_HOME=${home}/data
    TMPDIR=${home}/tmp
    NIMBRA_TEST_HOME=${home}
    NIMBRA_NETWORK=loopback
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    LSAN_OPTIONS=suppressions=${NIMBRA_LSAN_SUPPRESSIONS}:print_suppressions=0
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    TSAN_OPTIONS=suppressions=${NIMBRA_TSAN_SUPPRESSIONS}:halt_on_error=1:second_deadlock_stack=1)
  # Qt's offscreen platform leaks its screens; full stacks let the suppression
  # name its library. Only GUI tests pay for the slower unwinding.
  if("gui" IN_LIST T_LABELS)
    list(TRANSFORM env REPLACE "^(ASAN_OPTIONS=.*)$" "\\1:fast_unwind_on_malloc=0")
  endif()
  # Qt's own event dispatcher under the leak checker: with glib's, every
  # allocation made in a thread's event loop has a glib frame, and the glib
  # suppression would hide our own leaks there. ThreadSanitizer keeps glib's,
  # whose calls into Qt's unsynchronised-looking queues it is told to ignore.
  if(NOT NIMBRA_TSAN)
    list(APPEND env QT_NO_GLIB=1)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
