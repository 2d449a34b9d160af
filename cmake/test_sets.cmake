# The sets of tests, as CTest labels, one a test: "core", "app", "desktop"
# (the application's tests under Xvfb, which link the desktop) and "tsan".
#
# A test file whose cases also run under ThreadSanitizer names their suites
# in a line of its own:
#
#   // Under ThreadSanitizer: TradeWorker TradeRequests
#
# In the ThreadSanitizer build only those suites are discovered, each
# labelled "tsan", and only their programs are built by the target
# tsan_tests; in the other builds the line changes nothing.
add_custom_target(tsan_tests)

function(brindlet_discover_tests)
  # One label a test: the discovered tests' properties are handed on as a
  # flat list, in which a list of labels would not stay one value.
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "TARGET;FILE;LABEL" "PROPERTIES")
  # A case is named by its suffix, not by its parameter's bytes.
  set(common DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  if(NOT BRINDLET_TSAN)
    gtest_discover_tests(${arg_TARGET} ${common} PROPERTIES LABELS ${arg_LABEL} ${arg_PROPERTIES})
    return()
  endif()
  file(STRINGS ${arg_FILE} tsan_lines REGEX "^// Under ThreadSanitizer: ")
  if(NOT tsan_lines)
    return()
  endif()
  string(REGEX REPLACE "^// Under ThreadSanitizer: " "" suites "${tsan_lines}")
  string(STRIP "${suites}" suites)
  string(REGEX REPLACE "[ ]+" ".*:" filter "${suites}")
  gtest_discover_tests(${arg_TARGET} ${common} TEST_FILTER "${filter}.*"
    PROPERTIES LABELS tsan ${arg_PROPERTIES})
  add_dependencies(tsan_tests ${arg_TARGET})
endfunction()
