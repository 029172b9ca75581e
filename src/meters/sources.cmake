# files of src/meters
