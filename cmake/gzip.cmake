# cmake -DINPUT=FILE -DOUTPUT=FILE.gz -P gzip.cmake
# Compresses a file as Debian ships manual pages and changelogs: gzip -9n, no
# name and no time stamp in the header, so the same input gives the same bytes.
find_program(GZIP gzip REQUIRED)
execute_process(COMMAND ${GZIP} -9nc INPUT_FILE ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${INPUT}: ${status}")
endif()
