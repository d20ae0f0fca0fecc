# For a build tree whose tests/CMakeLists.txt does not list this folder yet: configure with
#   -DCMAKE_PROJECT_INCLUDE=<source>/tests/faults/include_faults.cmake
# and the folder's targets are defined once the top-level list has been read.
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL include
  ${CMAKE_SOURCE_DIR}/tests/faults/CMakeLists.txt)
