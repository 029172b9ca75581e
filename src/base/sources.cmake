target_sources(zarvik_core PRIVATE
  base/clocks.h
  base/system_clocks.h base/system_clocks.cpp
  base/numeric_text.h base/numeric_text.cpp
  base/paths.h base/paths.cpp
  base/file_writes.h base/file_writes.cpp
  base/text_file.h base/text_file.cpp
  base/twips.h
  base/stop_signals.h base/stop_signals.cpp
)
# The one widget of its own the screens share.
target_sources(zarvik_ui PRIVATE
  base/picture_label.h base/picture_label.cpp
)
