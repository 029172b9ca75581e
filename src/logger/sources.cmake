# zarvik-logger: the meters of the list logged without a window. Links the
# core library and libmosquitto, never widgets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)

# Everything but main(), so that tests run the same classes in-process.
add_library(zarvik_logger STATIC
  logger/logger_log.h logger/logger_log.cpp
  logger/logger_options.h logger/logger_options.cpp
  logger/logger_settings.h logger/logger_settings.cpp
  logger/logger_config.h logger/logger_config.cpp
  logger/logger_startup.h logger/logger_startup.cpp
  logger/round_rules.h logger/round_rules.cpp
  logger/mqtt_topics.h logger/mqtt_topics.cpp
  logger/reading_json.h logger/reading_json.cpp
  logger/logger_bus.h logger/logger_bus.cpp
  logger/logger_lan.h logger/logger_lan.cpp
  logger/message_publisher.h
  logger/logger_run.h logger/logger_run.cpp
  logger/mqtt_publisher.h logger/mqtt_publisher.cpp
  logger/mqtt_connection.h logger/mqtt_connection.cpp
  logger/stop_signals.h logger/stop_signals.cpp
  logger/systemd_hooks.h logger/systemd_hooks.cpp
  logger/service_notifier.h logger/service_notifier.cpp
)
target_link_libraries(zarvik_logger PUBLIC zarvik_core PRIVATE PkgConfig::MOSQUITTO)
# The service manager's notifications and the journal's priorities: Linux only.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  target_link_libraries(zarvik_logger PRIVATE PkgConfig::SYSTEMD)
endif()
target_compile_options(zarvik_logger PRIVATE ${ZARVIK_WARNINGS})

add_executable(zarvik-logger logger/logger_main.cpp)
target_link_libraries(zarvik-logger PRIVATE zarvik_logger)
target_compile_options(zarvik-logger PRIVATE ${ZARVIK_WARNINGS})

install(TARGETS zarvik-logger RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT logger)
