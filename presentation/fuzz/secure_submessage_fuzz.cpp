// Fuzz target over the secure submessage readers and the submessage search: the first octet picks
// the operation and its SRTPS flag, the second the wanted id, the rest is the message. Every
// result must stay inside the message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "presentation/fuzz/channel_type_support.h"
#include "presentation/channel_types/secure_submessage.h"

namespace {

using presfuzz::check;

// A payload handed out lies inside the message.
void checkPayload(const REDABuffer &payload, const REDABuffer &message) {
  if (payload.pointer == nullptr) return;
  check(payload.length >= 0);
  check(payload.pointer >= message.pointer);
  check(payload.pointer + payload.length <= message.pointer + message.length);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  QEXLog_setOutputFunction(&presfuzz::discard);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) {
    return 0;
  }
  const uint8_t op = data[0];
  const int32_t wanted = static_cast<int8_t>(data[1]);
  // An exact copy, so that a read past the message is a read past the allocation.
  std::vector<char> bytes(data + 2, data + size);
  REDABuffer message{static_cast<int32_t>(bytes.size()), bytes.empty() ? nullptr : bytes.data()};
  if (bytes.empty()) {
    static char none;
    message.pointer = &none;
  }
  REDABuffer payload{0, nullptr};
  const uint8_t srtps = (op & 0x10) ? 1 : 0;
  int size4 = 0;
  switch (op & 0x7) {
    case 0: {
      REDABuffer found{};
      const int32_t offset = PRESSecureSubmessage_findSubmessage(&found, &message, wanted);
      check(offset >= 0 && offset <= message.length);
      if (found.pointer != nullptr) {
        check(found.pointer == message.pointer + offset);
        check(found.length == message.length - offset && found.length >= 4);
      }
      return 0;
    }
    case 1:
      size4 = PRESSecureSubmessage_deserializeBody(&payload, &message);
      break;
    case 2:
      size4 = PRESSecureSubmessage_deserializePostfix(&payload, &message, srtps);
      break;
    case 3: {
      uint8_t id[8];
      size4 = PRESSecureSubmessage_deserializePrefix(id, &payload, &message, srtps);
      break;
    }
    default: {
      int32_t id = 0;
      uint8_t flags = 0;
      uint16_t length = 0;
      size4 = PRESSecureSubmessage_deserializeHeader(&id, &flags, &length, &message);
      check(size4 == 0 || (size4 == 4 && message.length >= 4));
      return 0;
    }
  }
  check(size4 >= 0 && size4 <= message.length);
  checkPayload(payload, message);
  return 0;
}
