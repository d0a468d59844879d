# cmake -DSHOEBOX=tool -DPROGRAM=program -DDATA=folder -P kestrelPack.cmake
# Appends every file of the folder to the program as a Shoebox archive (names without folders).
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${DATA} ${DATA}/*)
if(NOT files)
  return()
endif()
list(SORT files)
execute_process(COMMAND ${SHOEBOX} pack --from-end ${PROGRAM} ${files}
  WORKING_DIRECTORY ${DATA} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "shoebox could not pack ${DATA} into ${PROGRAM}")
endif()
