# tests of display: the trend's drawing, fit and texts
zarvik_add_test(test_trend_display SOURCES display/test_trend_display.cpp LIBS zarvik_ui)
