# SPDX-License-Identifier: GPL-3.0-or-later
# The widgets of its own the screens share.
zarvik_folder_library(widgets USES base QT Widgets)
target_sources(zarvik_widgets PRIVATE
  widgets/picture_label.h widgets/picture_label.cpp
  widgets/program_pictures.h widgets/program_pictures.cpp
  widgets/frame_scroll.h widgets/frame_scroll.cpp
)
