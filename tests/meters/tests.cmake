# tests of meters
