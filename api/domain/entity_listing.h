// Filling a listing sequence of a participant's entities (its topics, content-filtered topics,
// flow controllers) one entity at a time, with the same checks and messages for every kind.
#pragma once

#include <cstdint>

#include "api/base/api_log.h"
#include "api/domain/domain_log.h"
#include "korvane/dds_types.h"

// Appends one entity at index *length of seq (a sequence of Element pointers) and advances
// *length. A sequence that is full fails with DDS_RETCODE_ERROR when it owns its buffer (the
// maximum was raised to the count, so the count was wrong) and with DDS_RETCODE_OUT_OF_RESOURCES
// when it is loaned. convert() gives the entity to store, and is only called once its slot is
// there; a null one fails. Every failure is logged under submodule and method, a missing slot with
// slotText, a failed conversion with conversionText and a full owning sequence with
// inconsistentText.
template <typename Seq, typename Element, typename Convert>
DDS_ReturnCode_t DDSEntityListing_appendI(uint32_t submodule, const char *method, Seq *seq,
                                          DDS_Boolean (*setLength)(Seq *, DDS_Long),
                                          Element **(*getReference)(Seq *, DDS_Long), DDS_Long *length,
                                          DDS_Long maximum, bool owned, Convert convert, const char *slotText,
                                          const char *conversionText,
                                          const char *inconsistentText = "length inconsistent with max_length") {
  if (*length >= maximum) {
    if (owned) {
      DDSLog_error(submodule, method, &DDS_LOG_ANY_FAILURE_s, inconsistentText);
      return DDS_RETCODE_ERROR;
    }
    DDSLog_warning(submodule, method, &DDS_LOG_ANY_FAILURE_s, "sequence out of space");
    return DDS_RETCODE_OUT_OF_RESOURCES;
  }
  if (!setLength(seq, *length + 1)) {
    DDSLog_error(submodule, method, &DDS_LOG_SET_FAILURE_s, "length");
    return DDS_RETCODE_ERROR;
  }
  Element **slot = getReference(seq, *length);
  if (slot == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, slotText);
    return DDS_RETCODE_ERROR;
  }
  Element *entity = convert();
  if (entity == nullptr) {
    DDSLog_error(submodule, method, &DDS_LOG_GET_FAILURE_s, conversionText);
    return DDS_RETCODE_ERROR;
  }
  *slot = entity;
  ++*length;
  return DDS_RETCODE_OK;
}
