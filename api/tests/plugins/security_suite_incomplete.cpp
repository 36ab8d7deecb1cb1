// The test security suite without three required authentication operations
// (begin_handshake_request, process_handshake, return_identity_handle).
#define KORVANE_TEST_SUITE_INCOMPLETE 1
#include "api/tests/plugins/security_suite.cpp"
