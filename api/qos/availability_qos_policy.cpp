/*
 * Handles the availability policy: defaults, copying, comparison, consistency rules, XML output
 * and conversion to and from the presentation layer. Most of the work concerns the list of
 * required endpoint groups, whose memory is treated differently in each direction. Converting to
 * the presentation form allocates an entry array whose role names still point into the policy,
 * while converting back copies each group into the policy's own sequence. A separate setup and
 * finalize pair manages a presentation list whose entries and role name characters share a single
 * block.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/qos/publication_qos_policies.h"
#include "api/qos/qos_policy.h"
#include "korvane/dds_xml_helper.h"
#include "api/seq/endpoint_group_seq.h"
#include "api/seq/sequence_extras.h"
#include "platform/heap.h"

namespace {

// Passed to the log calls here as the submodule they report under.
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Longest role name accepted, counted without the terminating null.
constexpr size_t kRoleNameMaxLength = 255;

}  // namespace

DDS_AvailabilityQosPolicy::DDS_AvailabilityQosPolicy() { DDS_AvailabilityQosPolicy_initialize(this); }

DDS_AvailabilityQosPolicy::~DDS_AvailabilityQosPolicy() { DDS_AvailabilityQosPolicy_finalize(this); }

// Sets both waiting times to automatic and starts with no required groups. The group sequence is
// initialized rather than copied into, so self may be raw storage, as it is when the constructor
// calls through initialize.
void DDS_AvailabilityQosPolicy_get_default(DDS_AvailabilityQosPolicy *self) {
  if (self == nullptr) {
    DDSLog_warning(SUB, "DDS_AvailabilityQosPolicy_get_default", &QEX_LOG_ANY_FAILURE_s, "bad parameter");
    return;
  }
  self->enable_required_subscriptions = DDS_BOOLEAN_FALSE;
  self->max_data_availability_waiting_time = DDS_DURATION_AUTO;
  self->max_endpoint_availability_waiting_time = DDS_DURATION_AUTO;
  DDS_EndpointGroupSeq_initialize(&self->required_matched_endpoint_groups);
}

void DDS_AvailabilityQosPolicy_initialize(DDS_AvailabilityQosPolicy *self) {
  if (self == nullptr) {
    DDSLog_warning(SUB, "DDS_AvailabilityQosPolicy_initialize", &QEX_LOG_ANY_FAILURE_s, "bad parameter");
    return;
  }
  DDS_AvailabilityQosPolicy_get_default(self);
}

// Leaves the group sequence empty in either case; the ownership test decides how.
void DDS_AvailabilityQosPolicy_finalize(DDS_AvailabilityQosPolicy *self) {
  if (self == nullptr) {
    DDSLog_warning(SUB, "DDS_AvailabilityQosPolicy_finalize", &QEX_LOG_ANY_FAILURE_s, "bad parameter");
    return;
  }
  // A sequence that does not own its elements has them on loan, so it is only reset and the lender
  // keeps the memory. An owned one is finalized.
  if (DDS_EndpointGroupSeq_has_ownership(&self->required_matched_endpoint_groups)) {
    DDS_EndpointGroupSeq_finalize(&self->required_matched_endpoint_groups);
  } else {
    DDS_EndpointGroupSeq_initialize(&self->required_matched_endpoint_groups);
  }
}

// Returns self, or null after a logged failure. The switch and both waiting times are stored
// before the groups are copied, so a failed sequence copy leaves self with a mix of new and old
// settings.
DDS_AvailabilityQosPolicy *DDS_AvailabilityQosPolicy_copy(DDS_AvailabilityQosPolicy *self,
                                                          const DDS_AvailabilityQosPolicy *src) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_copy";
  if (self == nullptr || src == nullptr) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad parameter");
    return nullptr;
  }
  if (self == src) return self;
  self->enable_required_subscriptions = src->enable_required_subscriptions;
  self->max_data_availability_waiting_time = src->max_data_availability_waiting_time;
  self->max_endpoint_availability_waiting_time = src->max_endpoint_availability_waiting_time;
  if (DDS_EndpointGroupSeq_copy(&self->required_matched_endpoint_groups, &src->required_matched_endpoint_groups) ==
      nullptr) {
    DDSLog_warning(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "copy policy");
    return nullptr;
  }
  return self;
}

// Two null policies are equal, one null is not. The cheap fields are compared first, and the group
// lists only when those match.
DDS_Boolean DDS_AvailabilityQosPolicy_equals(const DDS_AvailabilityQosPolicy *left,
                                             const DDS_AvailabilityQosPolicy *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (left->enable_required_subscriptions != right->enable_required_subscriptions) return DDS_BOOLEAN_FALSE;
  if (DDS_Duration_compare(&left->max_data_availability_waiting_time, &right->max_data_availability_waiting_time) !=
          0 ||
      DDS_Duration_compare(&left->max_endpoint_availability_waiting_time,
                           &right->max_endpoint_availability_waiting_time) != 0) {
    return DDS_BOOLEAN_FALSE;
  }
  return DDS_EndpointGroupSeq_equals(&left->required_matched_endpoint_groups, &right->required_matched_endpoint_groups);
}

// Checks the groups against the participant's limits and against each other, logging the first
// broken rule. max_cumulative_characters counts a terminator for each name, and is_writer turns on
// the one rule that applies to writers alone.
DDS_Boolean DDS_AvailabilityQosPolicy_is_consistentI(const DDS_AvailabilityQosPolicy *self, DDS_Boolean is_writer,
                                                     DDS_Long max_groups, DDS_Long max_cumulative_characters) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_is_consistentI";
  const DDS_EndpointGroupSeq *groups = &self->required_matched_endpoint_groups;
  const uint32_t n = DDSSequence_lengthOf(groups);
  // Both sides are widened to 64 bits because n is unsigned: compared directly, a negative limit
  // would convert to a huge number and let any list through.
  if (static_cast<int64_t>(n) > static_cast<int64_t>(max_groups)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "number of endpoint groups",
                 "DDS_DomainParticipantQos.resource_limits.max_endpoint_groups");
    return DDS_BOOLEAN_FALSE;
  }
  // A writer that names required groups must also have required subscriptions enabled; an empty
  // list passes either way, and a reader is not held to this.
  if (is_writer && n > 0 && !self->enable_required_subscriptions) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "enable_required_subscriptions",
                 "required_matched_endpoint_groups");
    return DDS_BOOLEAN_FALSE;
  }
  int64_t cumulative = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_EndpointGroup_t *group = DDSSequence_elementOf(groups, i);
    // A quorum of 0 or -1 is refused. The null test is needed here because a missing element is
    // only rejected by the role name check that follows.
    if (group != nullptr && (group->quorum_count == 0 || group->quorum_count == -1)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "endpoint_group.quorum_count");
      return DDS_BOOLEAN_FALSE;
    }
    if (group == nullptr || group->role_name == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "endpoint_group.role_name");
      return DDS_BOOLEAN_FALSE;
    }
    const size_t length = std::strlen(group->role_name);
    // A name of exactly 255 characters passes, one of 256 fails.
    if (length > kRoleNameMaxLength) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "endpoint_group.role_name");
      return DDS_BOOLEAN_FALSE;
    }
    // Adds one for the terminator, so the names "ab" and "xyz" cost 3 + 4 = 7. The limit is tested
    // inside the loop, and the 64-bit sum cannot overflow on the way.
    cumulative += static_cast<int64_t>(length) + 1;
    if (cumulative > static_cast<int64_t>(max_cumulative_characters)) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "endpoint group cumulative characters",
                   "DDS_DomainParticipantQos.resource_limits.max_endpoint_group_cumulative_characters");
      return DDS_BOOLEAN_FALSE;
    }
    // Compares with the whole list, not just later entries, so a duplicate is reported at its
    // first occurrence. Missing elements and names are skipped here because the outer loop rejects
    // them when it reaches them. The cost grows with the square of the group count.
    for (uint32_t j = 0; j < n; ++j) {
      const DDS_EndpointGroup_t *other = DDSSequence_elementOf(groups, j);
      if (j != i && other != nullptr && other->role_name != nullptr &&
          std::strcmp(other->role_name, group->role_name) == 0) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICY_s, "endpoint_group.role_name (duplicate role name)");
        return DDS_BOOLEAN_FALSE;
      }
    }
  }
  return DDS_BOOLEAN_TRUE;
}

namespace {

// Only forgets the pointers and counts and frees nothing, so any block the list owns must be
// released beforehand.
void clearGroupList(PRESSequenceEndpointGroup *list) {
  list->maximum = 0;
  list->length = 0;
  list->buffer = nullptr;
  list->_string_maximum = 0;
  list->_string_length = 0;
  list->_string_buffer = nullptr;
}

// Where the string area starts behind max_groups entries, and the block's whole size; false when
// the sizes do not fit a size_t or the list's 32-bit fields.
bool setupLayout(DDS_Long max_groups, DDS_Long string_size, size_t *string_offset, size_t *total) {
  // Negative arguments are refused before the casts to size_t, which would turn them into enormous
  // sizes.
  if (max_groups < 0 || string_size < 0) return false;
  size_t entries = 0;
  if (!QEXOsapiHeap_multiplySize(static_cast<size_t>(max_groups), sizeof(PRESEndpointGroup), &entries)) return false;
  // Role names are characters; the area starts on the array's own alignment so that the block
  // can later hold anything the entries need.
  constexpr size_t align = alignof(PRESEndpointGroup);
  // Makes sure that adding align - 1 in the rounding below cannot wrap around.
  if (entries > SIZE_MAX - (align - 1)) return false;
  const size_t offset = (entries + align - 1) / align * align;
  // Written as a subtraction so the test itself cannot overflow; only after it is the sum for the
  // total taken.
  if (offset > SIZE_MAX - static_cast<size_t>(string_size)) return false;
  *string_offset = offset;
  *total = offset + static_cast<size_t>(string_size);
  return *total <= INT32_MAX;
}

}  // namespace

// Prepares an empty presentation list with room for max_groups entries and string_size characters.
// Entries and characters lie in one allocation, entries first, so both areas live and die
// together. The list must not own a block on entry, as it is cleared without being freed.
// DDS_AvailabilityQosPolicy_finalize_presentation_policyI releases the result.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_setup_presentation_policyI(PRESAvailabilityQosPolicy *dst,
                                                                      DDS_Long max_groups, DDS_Long string_size) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_setup_presentation_policyI";
  PRESSequenceEndpointGroup *list = &dst->required_matched_endpoint_groups;
  // Cleared before anything can fail, so an error leaves an empty list that the finalize below
  // accepts.
  clearGroupList(list);
  size_t offset = 0;
  size_t total = 0;
  void *block = nullptr;
  // The layout is tested first, so no allocation is tried with sizes that do not fit, and both
  // failures share one log line. A total of 0, from zero groups and zero characters, is raised to
  // 1 so that a real block is still requested.
  if (!setupLayout(max_groups, string_size, &offset, &total) ||
      QEXOsapiHeap_allocateBufferAligned(&block, total == 0 ? 1 : total, static_cast<int>(alignof(PRESEndpointGroup)),
                                         "struct PRESEndpointGroup") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  auto *bytes = static_cast<unsigned char *>(block);
  list->maximum = static_cast<uint32_t>(max_groups);
  list->length = 0;
  list->buffer = static_cast<PRESEndpointGroup *>(block);
  list->_string_maximum = static_cast<uint32_t>(string_size);
  list->_string_length = 0;
  // Points into the same block behind the entries, so it must not be freed on its own.
  list->_string_buffer = reinterpret_cast<char *>(bytes + offset);
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_AvailabilityQosPolicy_finalize_presentation_policyI(PRESAvailabilityQosPolicy *dst) {
  PRESSequenceEndpointGroup *list = &dst->required_matched_endpoint_groups;
  // Freeing the entry pointer also releases the string area behind it. Clearing afterwards leaves
  // a null buffer, so a second call finds nothing to free.
  if (list->buffer != nullptr) QEXOsapiHeap_freeBufferAligned(list->buffer);
  clearGroupList(list);
  return DDS_RETCODE_OK;
}

// Fills dst from the policy, allocating an array only when there are groups. The role names are
// not copied: the entries point at the policy's strings, so dst is usable only while self keeps
// them unchanged.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_to_presentation_qos_policy(const DDS_AvailabilityQosPolicy *self,
                                                                      PRESAvailabilityQosPolicy *dst) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_to_presentation_qos_policy";
  dst->enable_required_subscriptions = self->enable_required_subscriptions ? 1 : 0;
  DDS_Duration_to_ntp_time(&self->max_data_availability_waiting_time, &dst->max_data_availability_waiting_time);
  DDS_Duration_to_ntp_time(&self->max_endpoint_availability_waiting_time,
                           &dst->max_endpoint_availability_waiting_time);
  PRESSequenceEndpointGroup *list = &dst->required_matched_endpoint_groups;
  const DDS_EndpointGroupSeq *groups = &self->required_matched_endpoint_groups;
  // Drops whatever the list pointed at without freeing it, so dst must not own a block on entry.
  // It also means the early returns below leave a valid empty list.
  clearGroupList(list);
  const uint32_t n = DDSSequence_lengthOf(groups);
  if (n == 0) return DDS_RETCODE_OK;
  // Keeps the sequence's spare capacity but never goes below the length: a maximum of 8 with 3
  // groups allocates 8 entries, of which only the first 3 are filled.
  const uint32_t maximum = groups->_maximum > n ? groups->_maximum : n;
  PRESEndpointGroup *entries = nullptr;
  if (QEXOsapiHeap_allocateArray(&entries, maximum, "struct PRESEndpointGroup") == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_EndpointGroup_t *group = DDSSequence_elementOf(groups, i);
    // A missing element still takes its place, with a null name and a quorum of 1, so positions
    // match the source.
    entries[i].role_name = group != nullptr ? group->role_name : nullptr;
    entries[i].quorum_count = group != nullptr ? group->quorum_count : 1;
  }
  // The list is filled in only after the allocation succeeded, so it never shows a length without
  // a buffer.
  list->maximum = maximum;
  list->length = n;
  list->buffer = entries;
  return DDS_RETCODE_OK;
}

// Copies the presentation values into self, whose group sequence must own its memory. The switch
// and waiting times are stored before the list is examined, so an error return still leaves those
// changed.
DDS_ReturnCode_t DDS_AvailabilityQosPolicy_from_presentation_qos_policy(DDS_AvailabilityQosPolicy *self,
                                                                        const PRESAvailabilityQosPolicy *src) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_from_presentation_qos_policy";
  self->enable_required_subscriptions = src->enable_required_subscriptions ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  DDS_Duration_from_ntp_time(&self->max_data_availability_waiting_time, &src->max_data_availability_waiting_time);
  DDS_Duration_from_ntp_time(&self->max_endpoint_availability_waiting_time,
                             &src->max_endpoint_availability_waiting_time);
  DDS_EndpointGroupSeq *groups = &self->required_matched_endpoint_groups;
  const PRESSequenceEndpointGroup *list = &src->required_matched_endpoint_groups;
  // A loaned sequence cannot be resized or overwritten here, because its elements belong to the
  // lender.
  if (!DDS_EndpointGroupSeq_has_ownership(groups)) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_SEQUENCE_NOT_OWNER);
    return DDS_RETCODE_ERROR;
  }
  // An empty list only sets the length to 0, and is handled before the buffer test because its
  // buffer may be null.
  if (list->length == 0) {
    return DDSSequence_setLengthOrLog(groups, 0, SUB, METHOD, "length to 0") ? DDS_RETCODE_OK : DDS_RETCODE_ERROR;
  }
  // The length must fit the signed DDS_Long used below, and a list that claims entries must have a
  // buffer.
  if (list->length > static_cast<uint32_t>(INT32_MAX) || list->buffer == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store sequence");
    return DDS_RETCODE_ERROR;
  }
  const DDS_Long length = static_cast<DDS_Long>(list->length);
  // Takes over the larger capacity when it fits a DDS_Long, otherwise just the length: length 3
  // with maximum 8 reserves 8, while length 3 with maximum 3000000000 reserves 3.
  const DDS_Long maximum = list->maximum > list->length && list->maximum <= static_cast<uint32_t>(INT32_MAX)
                               ? static_cast<DDS_Long>(list->maximum)
                               : length;
  if (!DDS_EndpointGroupSeq_ensure_length(groups, length, maximum)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "not enough space to store sequence");
    return DDS_RETCODE_ERROR;
  }
  for (DDS_Long i = 0; i < length; ++i) {
    // A temporary that borrows the presentation string, so the group copy function can be used on
    // a presentation entry.
    DDS_EndpointGroup_t entry;
    entry.role_name = list->buffer[i].role_name;
    entry.quorum_count = list->buffer[i].quorum_count;
    // The result is kept and tested only after the borrowed pointer has been cleared, so entry
    // gives up the string on the failure path too. A failure at entry i leaves the sequence at its
    // new length with only the entries before i known to be copied.
    DDS_EndpointGroup_t *copied = DDS_EndpointGroup_t_copy(DDS_EndpointGroupSeq_get_reference(groups, i), &entry);
    entry.role_name = nullptr;  // the presentation layer's
    if (copied == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "allocation failure");
      return DDS_RETCODE_ERROR;
    }
  }
  return DDS_RETCODE_OK;
}

// Writes the whole policy whatever base holds, as base is not consulted.
void DDS_AvailabilityQosPolicy_save(const DDS_AvailabilityQosPolicy *self, const DDS_AvailabilityQosPolicy *base,
                                    QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_AvailabilityQosPolicy_save";
  (void)base;
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))",
                                "availability", dst)) {
    return;
  }
  DDS_XMLHelper_save_bool("enable_required_subscriptions", self->enable_required_subscriptions, dst);
  DDS_Duration_save("max_data_availability_waiting_time", &self->max_data_availability_waiting_time, dst);
  DDS_Duration_save("max_endpoint_availability_waiting_time", &self->max_endpoint_availability_waiting_time, dst);
  // The list element is opened and closed even with no groups, so an empty list appears as an
  // empty element.
  DDS_XMLHelper_save_tag("required_matched_endpoint_groups", DDS_XML_TAG_BLOCK_OPEN, dst);
  const DDS_EndpointGroupSeq *groups = &self->required_matched_endpoint_groups;
  const uint32_t n = DDSSequence_lengthOf(groups);
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_EndpointGroup_t *group = DDSSequence_elementOf(groups, i);
    // Skipping happens before the element is opened, so a missing group leaves no empty element
    // behind.
    if (group == nullptr) continue;
    // One element per group, as the list is read: without it a reader takes the pairs for one
    // group and keeps only the last.
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_XMLHelper_save_string("role_name", group->role_name, dst);
    DDS_XMLHelper_save_int("quorum_count", group->quorum_count, dst);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag("required_matched_endpoint_groups", DDS_XML_TAG_BLOCK_CLOSE, dst);
  DDS_QosPolicy_save_closeI("availability", dst);
}
