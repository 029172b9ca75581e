target_sources(zarvik_core PRIVATE
  base/clocks.h
  base/system_clocks.h base/system_clocks.cpp
)
