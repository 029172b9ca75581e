# SPDX-License-Identifier: GPL-3.0-or-later
zarvik_folder_library(i18n USES base QT Core)
target_sources(zarvik_i18n PRIVATE
  i18n/translation_setting.h i18n/translation_setting.cpp
  i18n/translation_file_format.h i18n/translation_file_format.cpp
  i18n/translation_catalogue.h i18n/translation_catalogue.cpp
)
