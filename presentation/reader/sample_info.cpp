#include "presentation/reader/sample_info.h"

namespace {

// The fraction units of 2^-29 nanoseconds: one nanosecond is 0x89705F41 / 2^29 fraction units.
constexpr uint64_t kFractionPerNanosecondShifted = 0x89705F41u;
constexpr uint32_t kNanosecondsPerSecond = 1000000000u;

}  // namespace

void PRESDdsTime_fromNtpTime(PRESDdsTime *out, const QEXNtpTime *in) {
  uint64_t nanosec = (static_cast<uint64_t>(in->frac) << 29) / kFractionPerNanosecondShifted;
  if (in->frac != 0 && in->frac != kFractionPerNanosecondShifted) {
    ++nanosec;
  }
  int32_t sec = in->sec;
  if (nanosec >= kNanosecondsPerSecond && sec != QEX_NTP_TIME_SEC_MAX) {
    nanosec -= kNanosecondsPerSecond;
    sec = static_cast<int32_t>(static_cast<uint32_t>(sec) + 1u);
  }
  out->sec = sec;
  out->nanosec = static_cast<uint32_t>(nanosec);
}

void PRESDdsTime_toNtpTime(QEXNtpTime *out, const PRESDdsTime *in) {
  out->sec = in->sec;
  out->frac = static_cast<uint32_t>((static_cast<uint64_t>(in->nanosec) * kFractionPerNanosecondShifted) >> 29);
}

bool PRESSampleInfo_getWriterGuid(const PRESSampleInfo *info, MIGRtpsGuid *writer) {
  if (writer == nullptr) return false;
  *writer = GUID_UNKNOWN;
  if (info == nullptr) return false;
  const PRESTypePluginInstanceHandle &h = info->publication_handle;
  if (h.isValid != 1 || h.length != 16) return false;
  const char *octets = reinterpret_cast<const char *>(h.keyHash);
  writer->prefix = MIGRtpsGuidPrefix_readBigEndian(octets);
  writer->objectId = MIGRtps_readBigEndian32(octets + 12);
  return true;
}

bool PRESSampleInfo_speaksForParticipant(const PRESSampleInfo *info, const MIGRtpsGuidPrefix &participant) {
  MIGRtpsGuid writer;
  return PRESSampleInfo_getWriterGuid(info, &writer) && MIGRtpsGuidPrefix_equals(writer.prefix, participant);
}
