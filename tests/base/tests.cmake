# tests of base
zarvik_add_test(test_base_numeric_text SOURCES base/test_numeric_text.cpp)
zarvik_add_test(test_base_picture_label SOURCES base/test_picture_label.cpp LIBS zarvik_ui)
