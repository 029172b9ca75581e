# tests of e2e
if(UNIX)
  zarvik_add_test(test_e2e_serial SOURCES e2e/test_e2e_serial.cpp LIBS zarvik_sim)
  zarvik_add_test(test_e2e_demo_segments SOURCES e2e/test_demo_segments.cpp LIBS zarvik_demo)
  # Real time on the simulated meters: each case is a ctest entry of its own.
  zarvik_add_test(test_e2e_window SOURCES e2e/test_e2e_window.cpp LIBS zarvik_ui zarvik_sim EACH_CASE)
endif()
zarvik_add_test(test_e2e_lan SOURCES e2e/test_e2e_lan.cpp LIBS zarvik_sim)
