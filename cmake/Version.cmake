# One version for both programs: the project's VERSION, in a header the
# build writes (program_version.h) that the programs include through the
# program_version target.
configure_file(${CMAKE_CURRENT_LIST_DIR}/program_version.h.in
               ${CMAKE_BINARY_DIR}/generated/program_version.h @ONLY)
add_library(program_version INTERFACE)
target_include_directories(program_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
