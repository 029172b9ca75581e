# tests of e2e
if(UNIX)
  zarvik_add_test(e2e_comm_serial SOURCES e2e/test_e2e_serial.cpp LIBS zarvik_sim)
  zarvik_add_test(e2e_demo_segments SOURCES e2e/test_demo_segments.cpp ${PROJECT_SOURCE_DIR}/src/app/demo_serial_port.cpp
                  LIBS zarvik_sim)
  zarvik_add_test(e2e_window SOURCES e2e/test_e2e_window.cpp LIBS zarvik_ui zarvik_sim LOCK lan_ports)
endif()
zarvik_add_test(e2e_comm_lan SOURCES e2e/test_e2e_lan.cpp LIBS zarvik_sim LOCK lan_ports)
