#include "presentation/reader/sample_info.h"

#include "platform/ntp_nanoseconds.h"

namespace {

constexpr uint32_t kNanosecondsPerSecond = 1000000000u;

}  // namespace

void PRESDdsTime_fromNtpTime(PRESDdsTime *out, const QEXNtpTime *in) {
  uint32_t nanosec = QEXNtpTime_nanosecondsFromFraction(in->frac);
  int32_t sec = in->sec;
  if (nanosec >= kNanosecondsPerSecond && sec != QEX_NTP_TIME_SEC_MAX) {
    nanosec -= kNanosecondsPerSecond;
    sec = static_cast<int32_t>(static_cast<uint32_t>(sec) + 1u);
  }
  out->sec = sec;
  out->nanosec = nanosec;
}

void PRESDdsTime_toNtpTime(QEXNtpTime *out, const PRESDdsTime *in) {
  out->sec = in->sec;
  out->frac = QEXNtpTime_fractionFromNanoseconds(in->nanosec);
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
