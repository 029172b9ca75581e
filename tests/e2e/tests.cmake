# tests of e2e
if(UNIX)
  zarvik_add_test(e2e_comm_serial SOURCES e2e/test_e2e_serial.cpp LIBS zarvik_sim)
endif()
zarvik_add_test(e2e_comm_lan SOURCES e2e/test_e2e_lan.cpp LIBS zarvik_sim LOCK lan_ports)
