# tests of sim
zarvik_add_test(tst_sim_codec SOURCES sim/tst_sim_codec.cpp LIBS zarvik_sim)
zarvik_add_test(tst_sim_value_model SOURCES sim/tst_sim_value_model.cpp LIBS zarvik_sim)
zarvik_add_test(tst_sim_serial_bus SOURCES sim/tst_sim_serial_bus.cpp LIBS zarvik_sim)
zarvik_add_test(tst_sim_lan_meters SOURCES sim/tst_sim_lan_meters.cpp LIBS zarvik_sim LOCK lan_ports)
zarvik_add_test(tst_sim_program SOURCES sim/tst_sim_program.cpp LOCK lan_ports)
target_compile_definitions(tst_sim_program PRIVATE ZARVIK_SIM_PROGRAM="$<TARGET_FILE:zarvik-sim>")
add_dependencies(tst_sim_program zarvik-sim)
