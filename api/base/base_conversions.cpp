/*
 * Translates result codes, status masks and single state values between the presentation layer and
 * the DDS function interface. A result code becomes an index into an array, a mask is rebuilt bit
 * by bit from one table of pairs that serves both directions, and a state value passes through
 * unchanged once it is found to be a single accepted bit. Input with no counterpart does not stop
 * a conversion: codes fall back to the general error, mask bits are left out, and states become
 * the any-state mask. The functions work on their arguments and constant tables alone and keep
 * nothing between calls.
 */
#include "api/base/base_conversions.h"

#include <cstddef>
#include <iterator>

#include "api/base/api_log.h"
#include "presentation/conditions/status_condition.h"

namespace {

// Presentation result codes are the presentation module's message ids, 0x020D1000 + n.
constexpr uint32_t kPresentationCodeBase = 0x020D1000u;

// The position in the array is the n of the code, so entries must stay in order without gaps. A
// new code goes at the end, and the bounds check follows the array's size by itself.
constexpr DDS_ReturnCode_t kFromPresentationCode[] = {
    DDS_RETCODE_OK,                    // 0 success
    DDS_RETCODE_ERROR,                 // 1
    DDS_RETCODE_UNSUPPORTED,           // 2
    DDS_RETCODE_OUT_OF_RESOURCES,      // 3
    DDS_RETCODE_NOT_ENABLED,           // 4
    DDS_RETCODE_IMMUTABLE_POLICY,      // 5
    DDS_RETCODE_INCONSISTENT_POLICY,   // 6
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 7
    DDS_RETCODE_ERROR,                 // 8
    DDS_RETCODE_BAD_PARAMETER,         // 9
    DDS_RETCODE_TIMEOUT,               // 10
    DDS_RETCODE_ERROR,                 // 11
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 12
    DDS_RETCODE_BAD_PARAMETER,         // 13
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 14
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 15
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 16
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 17
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 18
    DDS_RETCODE_ERROR,                 // 19
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 20
    DDS_RETCODE_ERROR,                 // 21
    DDS_RETCODE_PRECONDITION_NOT_MET,  // 22
};

// The presentation bits that the presentation layer does not name itself.
constexpr uint32_t kPresDestinationUnreachable = 0x10000u;
constexpr uint32_t kPresSampleRemoved = 0x20000u;
constexpr uint32_t kPresInstanceReplaced = 0x40000u;

// One status as the two layers number it; the bits on the two sides need not be equal.
struct MaskRow {
  DDS_StatusMask dds;
  uint32_t presentation;
};

// Both mask conversions walk these rows, so a status added here works in both directions and one
// without a row is dropped in both.
constexpr MaskRow kMaskRows[] = {
    {DDS_INCONSISTENT_TOPIC_STATUS, PRES_INCONSISTENT_TOPIC_STATUS},
    {DDS_OFFERED_DEADLINE_MISSED_STATUS, PRES_OFFERED_DEADLINE_MISSED_STATUS},
    {DDS_REQUESTED_DEADLINE_MISSED_STATUS, PRES_REQUESTED_DEADLINE_MISSED_STATUS},
    {DDS_OFFERED_INCOMPATIBLE_QOS_STATUS, PRES_OFFERED_INCOMPATIBLE_QOS_STATUS},
    {DDS_REQUESTED_INCOMPATIBLE_QOS_STATUS, PRES_REQUESTED_INCOMPATIBLE_QOS_STATUS},
    {DDS_SAMPLE_LOST_STATUS, PRES_SAMPLE_LOST_STATUS},
    {DDS_SAMPLE_REJECTED_STATUS, PRES_SAMPLE_REJECTED_STATUS},
    {DDS_DATA_ON_READERS_STATUS, PRES_DATA_ON_READERS_STATUS},
    {DDS_DATA_AVAILABLE_STATUS, PRES_DATA_AVAILABLE_STATUS},
    {DDS_LIVELINESS_LOST_STATUS, PRES_LIVELINESS_LOST_STATUS},
    {DDS_LIVELINESS_CHANGED_STATUS, PRES_LIVELINESS_CHANGED_STATUS},
    {DDS_PUBLICATION_MATCHED_STATUS, PRES_PUBLICATION_MATCHED_STATUS},
    {DDS_SUBSCRIPTION_MATCHED_STATUS, PRES_SUBSCRIPTION_MATCHED_STATUS},
    {DDS_SERVICE_REQUEST_ACCEPTED_STATUS, PRES_SERVICE_REQUEST_ACCEPTED_STATUS},
    {DDS_APPLICATION_ACKNOWLEDGMENT_STATUS, PRES_APPLICATION_ACKNOWLEDGMENT_STATUS},
    {DDS_INSTANCE_REPLACED_STATUS, kPresInstanceReplaced},
    {DDS_RELIABLE_WRITER_CACHE_CHANGED_STATUS, PRES_RELIABLE_WRITER_CACHE_CHANGED_STATUS},
    {DDS_RELIABLE_READER_ACTIVITY_CHANGED_STATUS, PRES_RELIABLE_READER_ACTIVITY_CHANGED_STATUS},
    {DDS_DESTINATION_UNREACHABLE_STATUS, kPresDestinationUnreachable},
    {DDS_SAMPLE_REMOVED_STATUS, kPresSampleRemoved},
};

// A state value the presentation layer gives: itself when it is one of the accepted bits, else
// the any-state mask after the unknown-state message.
DDS_UnsignedLong stateFromPresentation(DDS_Long state, uint32_t accepted, const char *method, const char *what) {
  // The sign test comes first and rules out zero and negative values. A value with one bit set
  // shares no bit with itself minus one: with accepted bits 3, state 2 gives 2 & 1 = 0 and passes,
  // state 3 gives 3 & 2 = 2 and is refused, and state 4 is a single bit but 4 & 3 = 0 refuses it.
  if (state > 0 && (static_cast<uint32_t>(state) & (static_cast<uint32_t>(state) - 1)) == 0 &&
      (static_cast<uint32_t>(state) & accepted) != 0) {
    return static_cast<DDS_UnsignedLong>(state);
  }
  DDSLog_error(DDS_SUBMODULE_MASK_SUBSCRIPTION, method, &DDS_LOG_GET_FAILURE_s, what);
  return 0xFFFFu;
}

}  // namespace

DDS_ReturnCode_t DDS_ReturnCode_from_presentation_return_codeI(int32_t presentationCode) {
  // The subtraction is unsigned, so a code below the base wraps to a huge number and the one
  // comparison below checks both ends. 0x020D1003 gives n = 3 and out of resources; a plain 0
  // gives 0xFDF2F000, far past the 23 entries, and so the general error, not success.
  const uint32_t n = static_cast<uint32_t>(presentationCode) - kPresentationCodeBase;
  if (n < std::size(kFromPresentationCode)) {
    return kFromPresentationCode[n];
  }
  return DDS_RETCODE_ERROR;
}

// Tests every row and does not stop at the first match, because a mask may carry several statuses
// at once. An empty mask gives 0.
uint32_t DDS_StatusMask_to_presentation_maskI(DDS_StatusMask mask) {
  uint32_t out = 0;
  for (const MaskRow &row : kMaskRows) {
    if ((mask & row.dds) != 0) {
      out |= row.presentation;
    }
  }
  return out;
}

// The reverse walk over the same rows; presentation bits that no row names leave no trace in the
// result.
DDS_StatusMask DDS_StatusMask_from_presentation_maskI(uint32_t presentationMask) {
  DDS_StatusMask out = DDS_STATUS_MASK_NONE;
  for (const MaskRow &row : kMaskRows) {
    if ((presentationMask & row.presentation) != 0) {
      out |= row.dds;
    }
  }
  return out;
}

// Takes one state, not a mask: read and not-read combined are refused like an unknown value.
DDS_SampleStateKind DDS_SampleStateKind_from_presentation_state(DDS_Long state) {
  return stateFromPresentation(state, DDS_READ_SAMPLE_STATE | DDS_NOT_READ_SAMPLE_STATE,
                               "DDS_SampleStateKind_from_presentation_state()", "sample state (unknown state)");
}

DDS_ViewStateKind DDS_ViewStateKind_from_presentation_state(DDS_Long state) {
  return stateFromPresentation(state, DDS_NEW_VIEW_STATE | DDS_NOT_NEW_VIEW_STATE,
                               "DDS_ViewStateKind_from_presentation_state()", "view state (unknown state)");
}

// Three kinds are accepted here, the two not-alive ones as separate bits; a value that combines
// them is not a single state and gives the any-state mask.
DDS_InstanceStateKind DDS_InstanceStateKind_from_presentation_state(DDS_Long state) {
  return stateFromPresentation(
      state,
      DDS_ALIVE_INSTANCE_STATE | DDS_NOT_ALIVE_DISPOSED_INSTANCE_STATE | DDS_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE,
      "DDS_InstanceStateKind_from_presentation_state()", "instance state (unknown state)");
}
