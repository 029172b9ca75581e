# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(comm USES comm/port base QT Core Network)
target_sources(zarvik_comm PRIVATE
  comm/meter_models.h comm/meter_models.cpp
  comm/parameter_catalogue.h comm/parameter_catalogue.cpp
  comm/traffic_event.h comm/link_status.h
  comm/link_status_text.h comm/link_status_text.cpp
  comm/meter_replies.h
  comm/meter_clock_time.h comm/meter_clock_time.cpp
  comm/meter_clock_check.h comm/meter_clock_check.cpp
  comm/serial_frame.h comm/serial_frame.cpp
  comm/packed_decimal.h comm/packed_decimal.cpp
  comm/serial_replies.h comm/serial_replies.cpp
  comm/serial_link.h comm/serial_link.cpp
  comm/serial_requests.h comm/serial_requests.cpp
  comm/serial_bus_client.h comm/serial_bus_client.cpp
  comm/port_number_text.h comm/port_number_text.cpp
  comm/lan_packets.h comm/lan_packets.cpp
  comm/lan_acceptor.h comm/lan_acceptor.cpp
  comm/lan_protocol.h comm/lan_protocol.cpp
  comm/lan_client.h comm/lan_client.cpp
  comm/lan_schedule.h comm/lan_schedule.cpp
  comm/lan_poll_plan.h comm/lan_poll_plan.cpp
  comm/poll_state.h
  comm/serial_pacing.h comm/serial_pacing.cpp
  comm/polled_list.h comm/polled_list.cpp
  comm/selected_meter.h comm/selected_meter.cpp
  comm/bus_scan.h comm/bus_scan.cpp
  comm/poll_plan.h comm/poll_plan.cpp
  comm/link_status_keeper.h comm/link_status_keeper.cpp
  comm/link_activity_rules.h comm/link_activity_rules.cpp
  comm/list_clock_checks.h comm/list_clock_checks.cpp
  comm/meter_poller.h comm/meter_poller.cpp comm/meter_poller_bus.cpp comm/meter_poller_clocks.cpp
  comm/meter_poller_lan.cpp
)
