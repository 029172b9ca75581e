target_sources(zarvik_core PRIVATE
  display/trend_ring.h display/trend_ring.cpp
)
target_sources(zarvik_ui PRIVATE
  display/values_table_screen.h display/values_table_screen.cpp
  display/trend_screen.h display/trend_screen.cpp
  display/log_screens.h display/log_screens.cpp
  display/meter_clock_screen.h display/meter_clock_screen.cpp
)
