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
  logger/stop_signals.h
)
if(WIN32)
  target_sources(zarvik_logger PRIVATE logger/stop_signals_win32.cpp)
else()
  target_sources(zarvik_logger PRIVATE logger/stop_signals.cpp)
endif()
# The Windows build's libmosquitto is made without TLS (no OpenSSL for MinGW here).
option(ZARVIK_MQTT_TLS "libmosquitto has TLS: --mqtt-cafile works" ON)
if(ZARVIK_MQTT_TLS)
  target_compile_definitions(zarvik_logger PRIVATE ZARVIK_MQTT_TLS)
endif()
target_link_libraries(zarvik_logger PUBLIC zarvik_core PRIVATE PkgConfig::MOSQUITTO)
target_compile_options(zarvik_logger PRIVATE ${ZARVIK_WARNINGS})

add_executable(zarvik-logger logger/logger_main.cpp)
target_link_libraries(zarvik-logger PRIVATE zarvik_logger)
target_compile_options(zarvik-logger PRIVATE ${ZARVIK_WARNINGS})

install(TARGETS zarvik-logger RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The unit names the installed program, so it is made as it is installed,
# for the prefix given then (cmake --install --prefix ...).
set(ZARVIK_SYSTEMD_UNIT_DIR lib/systemd/system CACHE STRING "Where the logger's systemd unit is installed")
install(CODE "
  set(CMAKE_INSTALL_FULL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(unit \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZARVIK_SYSTEMD_UNIT_DIR}/zarvik-logger.service\")
  message(STATUS \"Installing: \${unit}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/zarvik-logger.service\" \"\${unit}\" @ONLY)
")
