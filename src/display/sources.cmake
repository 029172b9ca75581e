# files of src/display
