# SPDX-License-Identifier: GPL-3.0-or-later
# tests of comm
zarvik_add_test(test_comm_meter_models SOURCES comm/test_meter_models.cpp)
zarvik_add_test(test_comm_parameter_catalogue SOURCES comm/test_parameter_catalogue.cpp)
zarvik_add_test(test_comm_serial_codec SOURCES comm/test_serial_codec.cpp)
zarvik_add_test(test_comm_serial_link SOURCES comm/test_serial_link.cpp)
zarvik_add_test(test_comm_port_settings SOURCES comm/test_port_settings.cpp)
zarvik_add_test(test_comm_lan_protocol SOURCES comm/test_lan_protocol.cpp)
zarvik_add_test(test_comm_lan_client SOURCES comm/test_lan_client.cpp)
zarvik_add_test(test_comm_lan_schedule SOURCES comm/test_lan_schedule.cpp)
zarvik_add_test(test_comm_poll_plan SOURCES comm/test_poll_plan.cpp)
zarvik_add_test(test_comm_bus_scan SOURCES comm/test_bus_scan.cpp)
zarvik_add_test(test_comm_selected_meter SOURCES comm/test_selected_meter.cpp)
zarvik_add_test(test_comm_link_status_keeper SOURCES comm/test_link_status_keeper.cpp)
zarvik_add_test(test_comm_lan_poll_plan SOURCES comm/test_lan_poll_plan.cpp)
zarvik_add_test(test_comm_meter_clock_check SOURCES comm/test_meter_clock_check.cpp)
zarvik_add_test(test_comm_list_clock_checks SOURCES comm/test_list_clock_checks.cpp)
zarvik_add_test(test_comm_qt_udp_endpoint SOURCES comm/test_qt_udp_endpoint.cpp)
# The cases every udp_endpoint shares, run on each implementation in turn.
zarvik_add_test(test_comm_udp_endpoint_contract SOURCES comm/test_udp_endpoint_contract.cpp
  comm/udp_endpoint_contract.h comm/udp_endpoint_contract.cpp comm/udp_loopback_wire.h LIBS zarvik_demo)
zarvik_add_test(test_comm_serial_port_list SOURCES comm/test_serial_port_list.cpp)
# The cases every serial_port shares, run by each port's test on a rig of its own.
set(serial_port_contract comm/serial_port_contract.h comm/serial_port_contract.cpp)
zarvik_add_test(test_comm_fake_serial_port SOURCES comm/test_fake_serial_port.cpp ${serial_port_contract})
zarvik_add_test(test_comm_in_process_serial_port SOURCES comm/test_in_process_serial_port.cpp ${serial_port_contract}
  LIBS zarvik_demo)
zarvik_add_test(test_comm_demo_serial_port SOURCES comm/test_demo_serial_port.cpp ${serial_port_contract} LIBS zarvik_demo)
zarvik_add_test(test_comm_chunk_serial_port SOURCES comm/test_chunk_serial_port.cpp ${serial_port_contract})
if(UNIX)
  zarvik_add_test(test_comm_qt_serial_port SOURCES comm/test_qt_serial_port.cpp ${serial_port_contract} LIBS util)
endif()
# On the two ends of one line that scripts/test-windows.sh lends it under Wine.
if(WIN32)
  zarvik_add_test(test_comm_win32_serial_port SOURCES comm/test_win32_serial_port.cpp ${serial_port_contract})
endif()
zarvik_add_test(test_comm_serial_bus_client SOURCES comm/test_serial_bus_client.cpp LIBS zarvik_sim)
zarvik_add_test(test_comm_meter_poller SOURCES comm/test_meter_poller.cpp LIBS zarvik_sim)
zarvik_add_test(test_comm_engine_contract SOURCES comm/test_engine_contract.cpp LIBS zarvik_sim)
