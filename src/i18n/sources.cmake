# files of src/i18n
