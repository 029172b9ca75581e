target_sources(zarvik_ui PRIVATE
  i18n/languages_screen.h i18n/languages_screen.cpp
)
