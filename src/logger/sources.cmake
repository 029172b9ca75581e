# SPDX-License-Identifier: GPL-3.0-or-later
# zarvik-logger: the meters of the list logged without a window. Links the
# core library and libmosquitto, never widgets.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)
# The Windows build's libmosquitto is made without TLS (no OpenSSL for MinGW here).
option(ZARVIK_MQTT_TLS "libmosquitto has TLS: --mqtt-cafile works" ON)
# libmosquitto's TLS is OpenSSL: its verify result tells why a broker was refused.
if(ZARVIK_MQTT_TLS)
  find_package(OpenSSL REQUIRED GLOBAL)
endif()
# The HTTP side: metrics, page and API (Debian: qt6-httpserver-dev, which
# needs qt6-websockets-dev). The Windows build has no Qt HTTP Server:
# --metrics and --http are refused there.
option(ZARVIK_METRICS "Qt HTTP Server is there: --metrics and --http work" ON)
if(ZARVIK_METRICS)
  # Global, as the tests link it through the library.
  find_package(Qt6 6.4 REQUIRED COMPONENTS HttpServer)
  set_target_properties(Qt6::HttpServer PROPERTIES IMPORTED_GLOBAL TRUE)
endif()

# Everything but main(), so that tests run the same classes in-process.
zarvik_folder_library(logger USES logs meters comm comm/port base QT Core Network)
target_sources(zarvik_logger PRIVATE
  logger/journal.h logger/journal.cpp
  logger/logger_options.h logger/logger_options.cpp
  logger/logger_config.h logger/logger_config.cpp
  logger/environment_secret.h logger/environment_secret.cpp
  logger/logger_startup.h logger/logger_startup.cpp
  logger/round_rules.h logger/round_rules.cpp
  logger/mqtt_topics.h logger/mqtt_topics.cpp
  logger/reading_json.h logger/reading_json.cpp
  logger/message_publisher.h
  logger/logger_run.h logger/logger_run.cpp
  logger/clock_report.h logger/clock_report.cpp
  logger/clock_keeper.h logger/clock_keeper.cpp
  logger/mqtt_publisher.h logger/mqtt_publisher.cpp
  logger/mqtt_connection.h logger/mqtt_connection.cpp
  logger/queue_record.h logger/queue_record.cpp
  logger/folder_lock.h logger/folder_lock.cpp
  logger/mqtt_queue.h logger/mqtt_queue.cpp
  logger/quantity_kinds.h logger/quantity_kinds.cpp
  logger/metrics_text.h logger/metrics_text.cpp
  logger/logger_metrics.h logger/logger_metrics.cpp
  logger/http_server.h logger/http_routes.h
  logger/ha_discovery.h logger/ha_discovery.cpp
  logger/ha_announced.h logger/ha_announced.cpp
  logger/systemd_hooks.h logger/systemd_hooks.cpp
  logger/service_notifier.h logger/service_notifier.cpp
)
target_link_libraries(zarvik_logger PRIVATE PkgConfig::MOSQUITTO)
if(ZARVIK_METRICS)
  target_sources(zarvik_logger PRIVATE logger/http_server.cpp
    logger/http_routes.cpp
    logger/meters_api.h logger/meters_api.cpp
    logger/status_page.h logger/status_page.cpp
  )
  target_link_libraries(zarvik_logger PRIVATE Qt6::HttpServer)
  # The page's skeleton, style and script, put together into one document.
  qt_add_resources(zarvik_logger logger_page PREFIX /zarvik-logger BASE logger/page
                   FILES logger/page/page.html logger/page/page.css logger/page/page.js)
else()
  target_sources(zarvik_logger PRIVATE logger/http_server_none.cpp)
endif()
# The service manager's notifications and the journal's priorities: Linux only.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
  target_link_libraries(zarvik_logger PRIVATE PkgConfig::SYSTEMD)
endif()
target_sources(zarvik_logger PRIVATE logger/tls_checks.h)
if(ZARVIK_MQTT_TLS)
  target_sources(zarvik_logger PRIVATE logger/tls_checks.cpp)
  target_link_libraries(zarvik_logger PRIVATE OpenSSL::SSL OpenSSL::Crypto)
else()
  target_sources(zarvik_logger PRIVATE logger/tls_checks_none.cpp)
endif()
# Its --help names only what the build has.
target_compile_definitions(zarvik_logger PRIVATE ZARVIK_HAS_METRICS=$<BOOL:${ZARVIK_METRICS}>
                           ZARVIK_HAS_MQTT_TLS=$<BOOL:${ZARVIK_MQTT_TLS}>)

add_executable(zarvik-logger logger/logger_main.cpp)
target_link_libraries(zarvik-logger PRIVATE zarvik_logger)
target_compile_options(zarvik-logger PRIVATE ${ZARVIK_WARNINGS})
zarvik_windows_resources(zarvik-logger "Zarvik Logger: logs Zarvik power meters")

install(TARGETS zarvik-logger RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT logger)
