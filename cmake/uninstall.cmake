# Removes what `make install` puts under PREFIX (and DESTDIR, from the
# environment, as the install took it): the files that the install rules
# of BUILD_DIR give, found by installing them once more into an empty
# staging directory. (install_manifest.txt cannot be trusted for this:
# every `make package` rewrites it with the package's /usr paths.)
#   cmake -DBUILD_DIR=build -DPREFIX=/usr/local -P uninstall.cmake
set(stage ${BUILD_DIR}/uninstall-stage)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${stage} ${CMAKE_COMMAND} --install
                        ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the installed files (build ${BUILD_DIR} first)")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${stage} ${stage}/*)
file(REMOVE_RECURSE ${stage})
set(failed)
foreach(file ${installed})
  set(path "$ENV{DESTDIR}/${file}")
  if(EXISTS ${path} OR IS_SYMLINK ${path})
    message(STATUS "Removing ${path}")
    file(REMOVE ${path})
    if(EXISTS ${path})
      list(APPEND failed ${path})
    endif()
  endif()
endforeach()
# The one directory that is this program's own.
file(GLOB left "$ENV{DESTDIR}/${PREFIX}/share/doc/trivia-editor/*")
if(NOT left AND IS_DIRECTORY "$ENV{DESTDIR}/${PREFIX}/share/doc/trivia-editor")
  file(REMOVE_RECURSE "$ENV{DESTDIR}/${PREFIX}/share/doc/trivia-editor")
endif()
if(failed)
  message(FATAL_ERROR "could not remove: ${failed}")
endif()
