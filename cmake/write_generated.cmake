# Writes a file from a program's own output, at build time:
#   cmake -DPROGRAM=path -DOPTION=--generate-... -DOUTPUT=file
#         [-DTEMPLATE=page.in -DVERSION=1.0 -DDATE=2027-01-01] [-DGZIP=ON]
#         -P write_generated.cmake
# Without TEMPLATE the output is the program's text as it is; with it, the
# template with @GENERATED@ (the program's text), @VERSION@ and @DATE@ put
# in. GZIP also writes OUTPUT.gz (gzip -9n: no name or time inside, so the
# same page gives the same bytes).
execute_process(COMMAND ${PROGRAM} ${OPTION} OUTPUT_VARIABLE GENERATED RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR GENERATED STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${OPTION} failed (${status})")
endif()
if(TEMPLATE)
  configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
  # configure_file leaves a file of the same text alone; the build would
  # then find it older than the program and run this again on every build
  # (and in cpack's preinstall step while the tests use the files).
  file(TOUCH ${OUTPUT})
else()
  file(WRITE ${OUTPUT} "${GENERATED}")
endif()
if(GZIP)
  execute_process(COMMAND gzip -9nc ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${OUTPUT} failed (${status})")
  endif()
endif()
