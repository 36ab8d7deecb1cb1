// Reading a received sample's inline QoS into the remote writer's record. The list is a peer's:
// every length is checked against what remains before anything is read, every value is read
// within its own parameter, and the running offset cannot wrap.
#include <cstring>

#include "platform/log.h"
#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"
#include "presentation/reader/reader_sample_listener.h"
#include "presentation/service/matching/partition_table.h"
#include "presentation/service/records/remote_endpoint_record.h"

namespace {
constexpr uint32_t SUB = PRESLog_SUBMODULE_PS_SERVICE;
constexpr uint8_t FLAG_LITTLE_ENDIAN = 0x01;
constexpr uint8_t FLAG_INLINE_QOS = 0x02;
constexpr uint16_t PID_SENTINEL = 0x0001;
constexpr size_t PARTITION_TEXT_MAX = 256;

// One parameter's value: reads never pass its end.
struct Value {
  const unsigned char *at;
  uint32_t length;
  uint32_t offset = 0;
  bool little;
  bool u32(uint32_t *v) {
    if (length - offset < 4 || offset > length) return false;
    const unsigned char *b = at + offset;
    *v = little ? (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24)
                : (uint32_t{b[3]} | uint32_t{b[2]} << 8 | uint32_t{b[1]} << 16 | uint32_t{b[0]} << 24);
    offset += 4;
    return true;
  }
  bool time(QEXNtpTime *t) {
    uint32_t sec = 0, frac = 0;
    if (!u32(&sec) || !u32(&frac)) return false;
    t->sec = static_cast<int32_t>(sec);
    t->frac = frac;
    return true;
  }
  bool octets(uint32_t n, const unsigned char **out) {
    if (offset > length || n > length - offset) return false;
    *out = at + offset;
    offset += n;
    return true;
  }
};

uint16_t read16(const unsigned char *b, bool little) {
  return little ? static_cast<uint16_t>(b[0] | b[1] << 8) : static_cast<uint16_t>(b[1] | b[0] << 8);
}

// The partition names into one text of at most 256 octets; 1 when it was read (the bit is set
// when the text was taken for the writer's partition).
bool readPartition(PRESPsService *service, Value v, uint32_t *bitmap, PRESPsServiceRemoteWriterRW *rw,
                   REDAWorker *worker) {
  uint32_t count = 0;
  if (!v.u32(&count)) return false;
  if (count == 0) return true;
  char text[PARTITION_TEXT_MAX];
  size_t used = 0;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length = 0;
    const unsigned char *name = nullptr;
    if (!v.u32(&length) || length == 0 || !v.octets(length, &name)) return false;
    if (name[length - 1] != 0) return false;
    if (length == 1) {
      // An empty name: the writer's partition is the empty one.
      rw->partitionWR = REDAWeakReference{};
      return true;
    }
    if (length > PARTITION_TEXT_MAX - used) return true;  // too long: the partition stays
    std::memcpy(text + used, name, length);
    used += length;
    text[used - 1] = ',';
    // Names are padded to four octets within the parameter.
    const uint32_t pad = (4 - (length & 3)) & 3;
    const unsigned char *skipped = nullptr;
    if (i + 1 < count && !v.octets(pad, &skipped)) return false;
  }
  text[used - 1] = '\0';
  PRESPartitionQosPolicy partition{static_cast<uint32_t>(used), static_cast<uint32_t>(used - 1), text};
  REDAWeakReference wr{};
  if (service != nullptr && PRESPsQosPolicy_addPartition(service, nullptr, &wr, &partition, worker)) {
    rw->partitionWR = wr;
    *bitmap |= 0x80;
  }
  return true;
}
}  // namespace

int PRESPsService_readerDeserializeInlineQos(PRESPsService *service, uint32_t *receivedInlineQosBitmap,
                                             const MIGGeneratorSample *data, PRESPsServiceRemoteWriterRW *rwRemoteWriter,
                                             REDAWorker *worker) {
  static const char *const METHOD = "PRESPsService_readerDeserializeInlineQos";
  PRES_precondition(SUB, METHOD, data == nullptr || rwRemoteWriter == nullptr,
                    "data == ((void *)0) || rwRemoteWriter == ((void *)0)", return 0);
  if ((data->flags & FLAG_INLINE_QOS) == 0) return 1;
  uint32_t scratch = 0;
  uint32_t *bitmap = receivedInlineQosBitmap != nullptr ? receivedInlineQosBitmap : &scratch;
  const bool little = (data->flags & FLAG_LITTLE_ENDIAN) != 0;
  const auto *bytes = reinterpret_cast<const unsigned char *>(data->inlineQos.pointer);
  // The list ends at the smaller of the stated inline-QoS length and the bytes received.
  int32_t stated = data->inlineQosLength;
  if (stated < 0 || data->inlineQos.length < 0 || bytes == nullptr) stated = 0;
  const uint32_t total = static_cast<uint32_t>(stated < data->inlineQos.length ? stated : data->inlineQos.length);
  int result = 1;
  uint32_t offset = 0;
  while (true) {
    if (total - offset < 4 || offset > total) {
      PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "sentinel not found when deserializing inline params");
      return 0;
    }
    const uint16_t id = read16(bytes + offset, little);
    const uint16_t length = read16(bytes + offset + 2, little);
    if (id == PID_SENTINEL) break;
    const uint32_t valueAt = offset + 4;
    if (length > total - valueAt || total - valueAt - length < 4) {
      // The value, or the header that must follow it, runs past the list.
      PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "sentinel not found when deserializing inline params");
      return 0;
    }
    Value v{bytes + valueAt, length, 0, little};
    bool ok = true;
    switch (id) {
      case 0x0006: {
        uint32_t strength = 0;
        ok = v.u32(&strength);
        if (ok) {
          rwRemoteWriter->strength = static_cast<int32_t>(strength);
          *bitmap |= 0x20;
        }
        break;
      }
      case 0x0023:
        ok = v.time(&rwRemoteWriter->deadlineQosPolicy);
        if (ok) *bitmap |= 0x4;
        break;
      case 0x0027:
        ok = v.time(&rwRemoteWriter->latencyBudgetQosPolicy);
        if (ok) *bitmap |= 0x8;
        break;
      case 0x0029:
        ok = readPartition(service, v, bitmap, rwRemoteWriter, worker);
        break;
      case 0x002B:
        ok = v.time(&rwRemoteWriter->lifespanQosPolicy);
        if (ok) *bitmap |= 0x400;
        break;
      case 0x001A: case 0x001B: case 0x001D: case 0x001F: case 0x0021: case 0x0025: case 0x0049:
      case 0x0055: case 0x0056:
        break;
      default:
        PRES_logWarning(SUB, METHOD, &PRESLog_ANY_FAILURE_s, "ignoring unknown parameter encountered during deserialization");
        break;
    }
    if (!ok) result = 0;
    offset = valueAt + length;
  }
  return result;
}
