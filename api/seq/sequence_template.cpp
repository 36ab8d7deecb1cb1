/*
 * Keeps the header check out of line, turning a broken rule's text into a log entry and false.
 */
#include "api/seq/sequence_template.h"

namespace dds_sequence_detail {

bool checkInvariants(const QEXCdrSequenceHeader *h, const char *method) {
  const char *broken = QEXCdrSequenceHeader_brokenInvariant(h, true);
  if (broken == nullptr) return true;
  DDS_SEQ_ASSERT(method, broken);
  return false;
}

}  // namespace dds_sequence_detail
