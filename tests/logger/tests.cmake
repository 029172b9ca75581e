# tests of the logger
zarvik_add_test(logger_options SOURCES logger/test_logger_options.cpp LIBS zarvik_logger)
zarvik_add_test(logger_mqtt_topics SOURCES logger/test_mqtt_topics.cpp LIBS zarvik_logger PkgConfig::MOSQUITTO)
zarvik_add_test(logger_reading_json SOURCES logger/test_reading_json.cpp LIBS zarvik_logger)
zarvik_add_test(logger_config SOURCES logger/test_logger_config.cpp LIBS zarvik_logger)
if(UNIX)
  zarvik_add_test(logger_rounds SOURCES logger/test_logger_rounds.cpp LIBS zarvik_logger zarvik_sim)
endif()
