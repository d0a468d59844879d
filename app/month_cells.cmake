# velmora's month generator: one library for the program and its data tool. The tool includes
# this file itself when velmora is not built.
add_library(velmora_months STATIC ${CMAKE_CURRENT_LIST_DIR}/month_cells.cpp)
target_include_directories(velmora_months PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_options(velmora_months PRIVATE -Wall -Wextra)
