# files of src/comm
