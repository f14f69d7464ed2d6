# Read by ctest once it has listed the cases of the test program (tandrix_tests_TESTS): each
# is labelled `unit`, but the GL cases, which start a virtual X display and draw in a
# window, go with the window tests (`window`), and the network's cases are also `network`.
foreach(test IN LISTS tandrix_tests_TESTS)
  if(test MATCHES "^GlRender")
    set_tests_properties("${test}" PROPERTIES LABELS "window")
  elseif(test MATCHES "^Net")
    set_tests_properties("${test}" PROPERTIES LABELS "unit;network")
  else()
    set_tests_properties("${test}" PROPERTIES LABELS "unit")
  endif()
endforeach()
