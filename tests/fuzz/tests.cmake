# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzz targets, one per input from outside. Adding one is one line:
#   zarvik_add_fuzz_target(<name> <source in tests/fuzz> [LIBS <libraries>...])
# It builds fuzz_<name>, whose seed inputs are the files in
# tests/fuzz/corpus/<name>/ (at least one), and adds the ctest entry fuzz_<name>
# that runs the target once over that corpus. Under the fuzz preset the target
# is a libFuzzer program (scripts/fuzz.sh runs them all); in every other build
# a small main() replays the corpus, each input in a buffer of its exact size.
add_custom_target(zarvik_fuzz_targets)

if(NOT ZARVIK_FUZZ)
  add_library(zarvik_fuzz_replay STATIC fuzz/replay_main.cpp fuzz/fuzz_support.h)
  target_include_directories(zarvik_fuzz_replay PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(zarvik_fuzz_replay PUBLIC Qt6::Core)
  target_compile_options(zarvik_fuzz_replay PRIVATE ${ZARVIK_WARNINGS})
endif()

function(zarvik_add_fuzz_target name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target fuzz_${name})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
  add_executable(${target} fuzz/${source} fuzz/fuzz_support.h)
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE zarvik_core ${ARG_LIBS})
  target_compile_options(${target} PRIVATE ${ZARVIK_WARNINGS})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fuzz)
  if(ZARVIK_FUZZ)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # -runs=0: run the corpus once, do not fuzz.
    add_test(NAME ${target} COMMAND ${target} -runs=0 ${corpus})
  else()
    target_link_libraries(${target} PRIVATE zarvik_fuzz_replay)
    add_test(NAME ${target} COMMAND ${target} ${corpus})
  endif()
  set_tests_properties(${target} PROPERTIES TIMEOUT 120 LABELS fuzz)
  add_dependencies(zarvik_fuzz_targets ${target})
endfunction()

zarvik_add_fuzz_target(read_settings fuzz_read_settings.cpp)
zarvik_add_fuzz_target(translation_file fuzz_translation_file.cpp)
zarvik_add_fuzz_target(serial_receive fuzz_serial_receive.cpp)
zarvik_add_fuzz_target(lan_datagram fuzz_lan_datagram.cpp)
zarvik_add_fuzz_target(numeric_text fuzz_numeric_text.cpp)
zarvik_add_fuzz_target(port_number_text fuzz_port_number_text.cpp)
zarvik_add_fuzz_target(line_settings fuzz_line_settings.cpp)
zarvik_add_fuzz_target(csv_file_name fuzz_csv_file_name.cpp)
zarvik_add_fuzz_target(mqtt_topic fuzz_mqtt_topic.cpp LIBS zarvik_logger PkgConfig::MOSQUITTO)
zarvik_add_fuzz_target(reading_json fuzz_reading_json.cpp LIBS zarvik_logger)
zarvik_add_fuzz_target(serial_verdict fuzz_serial_verdict.cpp)
zarvik_add_fuzz_target(meter_poller fuzz_meter_poller.cpp LIBS zarvik_test_fakes)
zarvik_add_fuzz_target(log_parser fuzz_log_parser.cpp LIBS zarvik_logs)
zarvik_add_fuzz_target(hand_off_message fuzz_hand_off_message.cpp LIBS zarvik_ui)
