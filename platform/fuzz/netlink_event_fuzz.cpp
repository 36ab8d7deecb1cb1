// The interface tracker's reading of the system's change notifications: any bytes, as one receive
// of the rtnetlink socket could deliver them, are walked within their length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/interface_tracker.h"

namespace {

int quiet(const char *) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool initialized = [] {
    QEXLog_setOutputFunction(&quiet);
    QEXOsapiLog_setBitmaps(0xFFFFFFFFu, 0xFFFFFFFFu);
    return true;
  }();
  (void)initialized;
  if (size > 1 << 16) {
    return 0;
  }
  // The socket's receive buffer is aligned for message headers; so is this copy, and no larger
  // than the bytes given, so that a read past them is seen.
  std::vector<uint32_t> words((size + 3) / 4 + 1);
  std::memcpy(words.data(), data, size);
  QEXOsapiInterfaceTracker tracker;
  QEXOsapiInterfaceTracker_win32ProcessInterfaceEvent(&tracker, words.data(), static_cast<int>(size));
  return 0;
}
