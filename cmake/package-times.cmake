# Read by CPack before it installs the package's files into its staging
# folder (CPACK_PROJECT_CONFIG_FILE): one time for everything that goes into
# the ZIP, so that the ZIP of the same source is the same bytes whenever it
# is made. SOURCE_DATE_EPOCH when it is set, else the time of the source's
# last commit. strip, which would write the time it runs into a PE header,
# takes SOURCE_DATE_EPOCH instead; CPack gives the ZIP's entries that time.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  execute_process(COMMAND git -C "@PROJECT_SOURCE_DIR@" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  # No git: 2000-01-01, which a ZIP's DOS time can hold.
  set(epoch 946684800)
endif()
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
