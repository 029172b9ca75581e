# SPDX-License-Identifier: GPL-3.0-or-later
target_sources(zarvik_core PRIVATE
  i18n/translation_setting.h i18n/translation_setting.cpp
  i18n/translation_file_format.h i18n/translation_file_format.cpp
  i18n/translation_catalogue.h i18n/translation_catalogue.cpp
)
