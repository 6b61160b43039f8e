# Writes OUT (a header) with the source revision the build was made from:
# git's short hash, with "-dirty" when the tree had changes, or nothing
# outside a git checkout (a source archive, a package build). Run at every
# build; the file is touched only when the revision changed, so nothing is
# rebuilt for nothing.
#   cmake -DSOURCE_DIR=... -DOUT=... -P revision.cmake
set(revision "")
find_program(GIT git)
if(GIT AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    set(revision "")
  endif()
endif()
file(CONFIGURE OUTPUT ${OUT} CONTENT "#define BRAMBLEJACK_REVISION \"${revision}\"\n" @ONLY)
