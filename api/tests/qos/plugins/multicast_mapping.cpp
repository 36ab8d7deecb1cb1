// A multicast-mapping library the transport policy tests open at run time: one function that
// picks the last address, one that answers the address count (no index), one that answers -1.
// It links no middleware code.
extern "C" {

__attribute__((visibility("default"))) int korvane_test_mapping_last(const char *, int address_count) {
  return address_count - 1;
}

__attribute__((visibility("default"))) int korvane_test_mapping_count(const char *, int address_count) {
  return address_count;
}

__attribute__((visibility("default"))) int korvane_test_mapping_negative(const char *, int) { return -1; }

}  // extern "C"
