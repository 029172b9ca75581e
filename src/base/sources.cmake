target_sources(zarvik_core PRIVATE
  base/clocks.h
  base/system_clocks.h base/system_clocks.cpp
  base/numeric_text.h base/numeric_text.cpp
  base/paths.h base/paths.cpp
  base/file_writes.h base/file_writes.cpp
  base/text_file.h base/text_file.cpp
  base/twips.h
  # Where the program keeps its files: shared with the logger.
  base/program_folders.h base/program_folders.cpp
)
