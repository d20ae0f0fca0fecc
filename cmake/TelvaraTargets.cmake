# telvara_add_test(NAME name [QT] SOURCES ... LIBS ... [TIMEOUT seconds])
# One GoogleTest executable, run by CTest headless (windows need no display).
# It runs in a temporary folder of its own (TMPDIR), removed afterwards, and is stopped 10 s
# before CTest's limit so that the folder still goes.
# QT: main() creates a QApplication first (windows, serial ports, the event pump), and every
#     file sees how Qt's strings are printed, so all print them alike.
function(telvara_add_test)
  cmake_parse_arguments(T "QT" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} telvara_qt_test_main GTest::gtest)
    target_compile_options(${T_NAME} PRIVATE
      -include ${CMAKE_SOURCE_DIR}/tests/support/qt_printers.h)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} telvara_test_folder GTest::gtest
      GTest::gtest_main)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  math(EXPR sandbox_seconds "${T_TIMEOUT} - 10")
  add_test(NAME ${T_NAME} COMMAND test_sandbox ${sandbox_seconds} $<TARGET_FILE:${T_NAME}>)
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TELVARA_BIN_DIR=${CMAKE_BINARY_DIR}/bin;TELVARA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()
