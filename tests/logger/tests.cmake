# SPDX-License-Identifier: GPL-3.0-or-later
# tests of the logger
zarvik_add_test(test_logger_options SOURCES logger/test_logger_options.cpp LIBS zarvik_logger)
zarvik_add_test(test_logger_mqtt_topics SOURCES logger/test_mqtt_topics.cpp LIBS zarvik_logger PkgConfig::MOSQUITTO)
zarvik_add_test(test_logger_reading_json SOURCES logger/test_reading_json.cpp LIBS zarvik_logger)
zarvik_add_test(test_logger_mqtt_queue SOURCES logger/test_mqtt_queue.cpp LIBS zarvik_logger)
# Linux: the deferred sync is syncfs.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  zarvik_add_test(test_logger_crash_states SOURCES logger/test_crash_states.cpp LIBS zarvik_logger zarvik_logs)
endif()
if(UNIX)
  zarvik_add_test(test_logger_folder_lock SOURCES logger/test_folder_lock.cpp LIBS zarvik_logger)
endif()
zarvik_add_test(test_logger_metrics SOURCES logger/test_metrics.cpp LIBS zarvik_logger)
if(ZARVIK_METRICS)
  zarvik_add_test(test_logger_http SOURCES logger/test_http.cpp LIBS zarvik_logger)
endif()
zarvik_add_test(test_logger_ha_discovery SOURCES logger/test_ha_discovery.cpp LIBS zarvik_logger)
zarvik_add_test(test_logger_environment_secret SOURCES logger/test_environment_secret.cpp LIBS zarvik_logger)
zarvik_add_test(test_logger_config SOURCES logger/test_logger_config.cpp LIBS zarvik_logger)
zarvik_add_test(test_logger_clock_keeping SOURCES logger/test_clock_keeping.cpp LIBS zarvik_logger)
if(ZARVIK_MQTT_TLS)
  zarvik_add_test(test_logger_tls_checks SOURCES logger/test_tls_checks.cpp LIBS zarvik_logger OpenSSL::Crypto)
endif()
if(UNIX)
  zarvik_add_test(test_logger_rounds SOURCES logger/test_logger_rounds.cpp LIBS zarvik_logger zarvik_sim)
endif()
# The publisher in-process against a real broker.
if(UNIX)
  zarvik_add_test(test_logger_mqtt_publisher SOURCES logger/test_mqtt_publisher.cpp logger/mqtt_test_broker.h
                  logger/mqtt_test_broker.cpp LIBS zarvik_logger PkgConfig::MOSQUITTO)
  set_tests_properties(test_logger_mqtt_publisher PROPERTIES LABELS mqtt)
endif()
# The program against a real broker (Debian's mosquitto). Each case is its
# own ctest entry; each binds a LAN meter at an address of its own and a
# free broker port, so they run in parallel with everything else.
if(UNIX)
  add_executable(test_logger_e2e logger/test_logger_e2e.cpp logger/mqtt_test_broker.h logger/mqtt_test_broker.cpp
                 logger/tcp_link.h logger/tcp_link.cpp)
  target_link_libraries(test_logger_e2e PRIVATE Qt6::Test zarvik_test_fakes zarvik_logger zarvik_sim PkgConfig::MOSQUITTO)
  target_compile_options(test_logger_e2e PRIVATE ${ZARVIK_WARNINGS})
  target_compile_definitions(test_logger_e2e PRIVATE ZARVIK_LOGGER_PROGRAM="$<TARGET_FILE:zarvik-logger>")
  set_target_properties(test_logger_e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(test_logger_e2e zarvik-logger)
  foreach(case csv_and_mqtt_match_the_meters broker_away_and_back outage_and_restarts_lose_no_reading sigterm_mid_round
          metrics_scraped_by_prometheus bad_http_requests_leave_logging_alone
          bridged_to_a_central_broker_through_an_outage tls_password_and_refusals a_meter_without_a_file_name_is_told_and_the_others_logged
          every_lan_meter_every_interval_at_scale clocks_kept_right
          status_tells_the_truth a_port_that_is_no_serial_device_is_told_once
          a_full_disk_is_counted_and_told_once)
    add_test(NAME test_logger_e2e_${case} COMMAND test_logger_e2e ${case})
    # Each runs the logger, a broker and meters answering in real time: counted
    # as two cores, so that a machine's every core busy with tests does not
    # make a meter's reply later than its request's time.
    set_tests_properties(test_logger_e2e_${case} PROPERTIES LABELS mqtt TIMEOUT 120 PROCESSORS 2)
  endforeach()
  add_test(NAME test_logger_e2e_bad_input COMMAND test_logger_e2e bad_input_ends_with_one_line)
endif()
# What the logger's rounds put on the wire, against a recorded trace.
zarvik_add_test(test_logger_wire_trace SOURCES logger/test_logger_wire_trace.cpp logger/logger_trace_rounds.h
                LIBS zarvik_logger zarvik_sim)
target_compile_definitions(test_logger_wire_trace PRIVATE
                           ZARVIK_LOGGER_WIRE_TRACE="${CMAKE_CURRENT_SOURCE_DIR}/logger/logger_wire_trace.txt")
# The program as systemd runs it: its notify socket and the journal's priorities.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  zarvik_add_test(test_logger_service SOURCES logger/test_logger_service.cpp LIBS zarvik_logger zarvik_sim)
  target_compile_definitions(test_logger_service PRIVATE ZARVIK_LOGGER_PROGRAM="$<TARGET_FILE:zarvik-logger>")
  add_dependencies(test_logger_service zarvik-logger)
endif()
