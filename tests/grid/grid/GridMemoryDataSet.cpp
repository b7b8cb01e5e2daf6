// The in-memory dataset of the dataset-model tests, built into this test
// binary for the grid routines that read fields.
#include "tests/platform/data/MemoryDataSet.cpp"
