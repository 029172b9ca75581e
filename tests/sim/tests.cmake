# SPDX-License-Identifier: GPL-3.0-or-later
# tests of sim
zarvik_add_test(test_sim_codec SOURCES sim/test_sim_codec.cpp LIBS zarvik_sim)
zarvik_add_test(test_sim_value_model SOURCES sim/test_sim_value_model.cpp LIBS zarvik_sim)
zarvik_add_test(test_sim_lan_meters SOURCES sim/test_sim_lan_meters.cpp LIBS zarvik_sim)
zarvik_add_test(test_sim_meter_clock SOURCES sim/test_sim_meter_clock.cpp LIBS zarvik_sim)
# On the pseudo-terminal and the program zarvik-sim: neither is on Windows.
if(UNIX)
  zarvik_add_test(test_sim_serial_bus SOURCES sim/test_sim_serial_bus.cpp LIBS zarvik_sim)
  zarvik_add_test(test_sim_program SOURCES sim/test_sim_program.cpp)
  target_compile_definitions(test_sim_program PRIVATE ZARVIK_SIM_PROGRAM="$<TARGET_FILE:zarvik-sim>")
  add_dependencies(test_sim_program zarvik-sim)
endif()
