#include "api/qos/data_qos.h"

#include <cstring>

#include "api/base/octet_seq_conversions.h"
#include "api/qos/qos_policy_support.h"
#include "containers/string.h"

namespace {
constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

// The three data policies behave alike; Names gives each its log names.
struct UserDataNames {
  static constexpr const char *initialize = "DDS_UserDataQosPolicy_initialize";
  static constexpr const char *finalize = "DDS_UserDataQosPolicy_finalize";
  static constexpr const char *copy = "DDS_UserDataQosPolicy_copy";
  static constexpr const char *toPresentation = "DDS_UserDataQosPolicy_to_presentation_qos_policy";
  static constexpr const char *setup = "DDS_UserDataQosPolicy_setup_presentation_policyI";
};
struct TopicDataNames {
  static constexpr const char *initialize = "DDS_TopicDataQosPolicy_initialize";
  static constexpr const char *finalize = "DDS_TopicDataQosPolicy_finalize";
  static constexpr const char *copy = "DDS_TopicDataQosPolicy_copy";
  static constexpr const char *toPresentation = "DDS_TopicDataQosPolicy_to_presentation_qos_policy";
  static constexpr const char *setup = "DDS_TopicDataQosPolicy_setup_presentation_policyI";
};
struct GroupDataNames {
  static constexpr const char *initialize = "DDS_GroupDataQosPolicy_initialize";
  static constexpr const char *finalize = "DDS_GroupDataQosPolicy_finalize";
  static constexpr const char *copy = "DDS_GroupDataQosPolicy_copy";
  static constexpr const char *toPresentation = "DDS_GroupDataQosPolicy_to_presentation_qos_policy";
  static constexpr const char *setup = "DDS_GroupDataQosPolicy_setup_presentation_policyI";
};

template <typename Names, typename Policy>
void dataInitialize(Policy *self) {
  DDSLog_checkParameter(SUB, Names::initialize, self == nullptr, "self", return);
  DDS_OctetSeq_initialize(&self->value);
}

template <typename Names, typename Policy>
void dataFinalize(Policy *self) {
  DDSLog_checkParameter(SUB, Names::finalize, self == nullptr, "self", return);
  if (!DDS_OctetSeq_finalize(&self->value)) {
    DDSLog_error(SUB, Names::finalize, &DDS_LOG_SET_FAILURE_s, "maximum to 0");
  }
}

template <typename Names, typename Policy>
Policy *dataCopy(Policy *self, const Policy *src) {
  DDSLog_checkParameter(SUB, Names::copy, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, Names::copy, src == nullptr, "src", return nullptr);
  if (DDS_OctetSeq_copy(&self->value, &src->value) == nullptr) {
    DDSLog_error(SUB, Names::copy, &DDS_LOG_COPY_FAILURE_s, "value");
    return nullptr;
  }
  return self;
}

template <typename Policy>
DDS_Boolean dataEquals(const Policy *left, const Policy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_OctetSeq_equals(&left->value, &right->value);
}

template <typename Policy>
int dataGetDefault(Policy *self) {
  return DDS_OctetSeq_set_maximum(&self->value, 0) ? 0 : 1;
}

template <typename Policy>
DDS_ReturnCode_t dataToPresentation(Policy *self, PRESSequenceOctet *dst) {
  DDS_OctetSeq_to_presentation_sequenceI(&self->value, dst);
  return DDS_RETCODE_OK;
}

template <typename Policy>
int dataFromPresentation(Policy *self, const PRESSequenceOctet *src) {
  return DDS_OctetSeq_from_presentation_sequenceI(&self->value, src);
}

template <typename Names, typename Policy>
int dataSetup(Policy *self, PRESSequenceOctet *dst, DDS_Long maximum) {
  if (DDS_OctetSeq_ensure_maximumI(&self->value, maximum) != 0) {
    DDSLog_error(SUB, Names::setup, &DDS_LOG_SET_FAILURE_s, "maximum");
    return 1;
  }
  dataToPresentation(self, dst);
  return 0;
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// The data policies
// ---------------------------------------------------------------------------------------------
DDS_UserDataQosPolicy::DDS_UserDataQosPolicy() { DDS_UserDataQosPolicy_initialize(this); }
DDS_UserDataQosPolicy::~DDS_UserDataQosPolicy() { DDS_UserDataQosPolicy_finalize(this); }
DDS_UserDataQosPolicy &DDS_UserDataQosPolicy::operator=(const DDS_UserDataQosPolicy &src) {
  DDS_UserDataQosPolicy_copy(this, &src);
  return *this;
}
DDS_TopicDataQosPolicy::DDS_TopicDataQosPolicy() { DDS_TopicDataQosPolicy_initialize(this); }
DDS_TopicDataQosPolicy::~DDS_TopicDataQosPolicy() { DDS_TopicDataQosPolicy_finalize(this); }
DDS_GroupDataQosPolicy::DDS_GroupDataQosPolicy() { DDS_GroupDataQosPolicy_initialize(this); }
DDS_GroupDataQosPolicy::~DDS_GroupDataQosPolicy() { DDS_GroupDataQosPolicy_finalize(this); }

void DDS_UserDataQosPolicy_initialize(DDS_UserDataQosPolicy *self) { dataInitialize<UserDataNames>(self); }
void DDS_UserDataQosPolicy_finalize(DDS_UserDataQosPolicy *self) { dataFinalize<UserDataNames>(self); }
DDS_UserDataQosPolicy *DDS_UserDataQosPolicy_copy(DDS_UserDataQosPolicy *self, const DDS_UserDataQosPolicy *src) {
  return dataCopy<UserDataNames>(self, src);
}
DDS_Boolean DDS_UserDataQosPolicy_equals(const DDS_UserDataQosPolicy *left, const DDS_UserDataQosPolicy *right) {
  return dataEquals(left, right);
}
int DDS_UserDataQosPolicy_get_default(DDS_UserDataQosPolicy *self) { return dataGetDefault(self); }
DDS_ReturnCode_t DDS_UserDataQosPolicy_to_presentation_qos_policy(DDS_UserDataQosPolicy *self, PRESSequenceOctet *dst) {
  return dataToPresentation(self, dst);
}
int DDS_UserDataQosPolicy_from_presentation_qos_policy(DDS_UserDataQosPolicy *self, const PRESSequenceOctet *src) {
  return dataFromPresentation(self, src);
}
int DDS_UserDataQosPolicy_setup_presentation_policyI(DDS_UserDataQosPolicy *self, PRESSequenceOctet *dst,
                                                     DDS_Long maximum) {
  return dataSetup<UserDataNames>(self, dst, maximum);
}
int DDS_UserDataQosPolicy_ensure_maximumI(DDS_UserDataQosPolicy *self, DDS_Long maximum) {
  return DDS_OctetSeq_ensure_maximumI(&self->value, maximum);
}

void DDS_TopicDataQosPolicy_initialize(DDS_TopicDataQosPolicy *self) { dataInitialize<TopicDataNames>(self); }
void DDS_TopicDataQosPolicy_finalize(DDS_TopicDataQosPolicy *self) { dataFinalize<TopicDataNames>(self); }
DDS_TopicDataQosPolicy *DDS_TopicDataQosPolicy_copy(DDS_TopicDataQosPolicy *self, const DDS_TopicDataQosPolicy *src) {
  return dataCopy<TopicDataNames>(self, src);
}
DDS_Boolean DDS_TopicDataQosPolicy_equals(const DDS_TopicDataQosPolicy *left, const DDS_TopicDataQosPolicy *right) {
  return dataEquals(left, right);
}
int DDS_TopicDataQosPolicy_get_default(DDS_TopicDataQosPolicy *self) { return dataGetDefault(self); }
DDS_ReturnCode_t DDS_TopicDataQosPolicy_to_presentation_qos_policy(DDS_TopicDataQosPolicy *self,
                                                                   PRESSequenceOctet *dst) {
  DDSLog_precondition(SUB, TopicDataNames::toPresentation, self == (0) || dst == (0),
                      return DDS_RETCODE_BAD_PARAMETER);
  return dataToPresentation(self, dst);
}
int DDS_TopicDataQosPolicy_from_presentation_qos_policy(DDS_TopicDataQosPolicy *self, const PRESSequenceOctet *src) {
  return dataFromPresentation(self, src);
}
int DDS_TopicDataQosPolicy_setup_presentation_policyI(DDS_TopicDataQosPolicy *self, PRESSequenceOctet *dst,
                                                      DDS_Long maximum) {
  return dataSetup<TopicDataNames>(self, dst, maximum);
}
int DDS_TopicDataQosPolicy_ensure_maximumI(DDS_TopicDataQosPolicy *self, DDS_Long maximum) {
  return DDS_OctetSeq_ensure_maximumI(&self->value, maximum);
}

void DDS_GroupDataQosPolicy_initialize(DDS_GroupDataQosPolicy *self) { dataInitialize<GroupDataNames>(self); }
void DDS_GroupDataQosPolicy_finalize(DDS_GroupDataQosPolicy *self) { dataFinalize<GroupDataNames>(self); }
DDS_GroupDataQosPolicy *DDS_GroupDataQosPolicy_copy(DDS_GroupDataQosPolicy *self, const DDS_GroupDataQosPolicy *src) {
  return dataCopy<GroupDataNames>(self, src);
}
DDS_Boolean DDS_GroupDataQosPolicy_equals(const DDS_GroupDataQosPolicy *left, const DDS_GroupDataQosPolicy *right) {
  return dataEquals(left, right);
}
int DDS_GroupDataQosPolicy_get_default(DDS_GroupDataQosPolicy *self) { return dataGetDefault(self); }
DDS_ReturnCode_t DDS_GroupDataQosPolicy_to_presentation_qos_policy(DDS_GroupDataQosPolicy *self,
                                                                   PRESSequenceOctet *dst) {
  return dataToPresentation(self, dst);
}
int DDS_GroupDataQosPolicy_from_presentation_qos_policy(DDS_GroupDataQosPolicy *self, const PRESSequenceOctet *src) {
  return dataFromPresentation(self, src);
}
int DDS_GroupDataQosPolicy_setup_presentation_policyI(DDS_GroupDataQosPolicy *self, PRESSequenceOctet *dst,
                                                      DDS_Long maximum) {
  return dataSetup<GroupDataNames>(self, dst, maximum);
}
int DDS_GroupDataQosPolicy_ensure_maximumI(DDS_GroupDataQosPolicy *self, DDS_Long maximum) {
  return DDS_OctetSeq_ensure_maximumI(&self->value, maximum);
}

// ---------------------------------------------------------------------------------------------
// Partition
// ---------------------------------------------------------------------------------------------
DDS_PartitionQosPolicy::DDS_PartitionQosPolicy() { DDS_PartitionQosPolicy_initialize(this); }
DDS_PartitionQosPolicy::~DDS_PartitionQosPolicy() { DDS_PartitionQosPolicy_finalize(this); }

void DDS_PartitionQosPolicy_initialize(DDS_PartitionQosPolicy *self) { DDS_StringSeq_initialize(&self->name); }

void DDS_PartitionQosPolicy_finalize(DDS_PartitionQosPolicy *self) {
  if (!DDS_StringSeq_finalize(&self->name)) {
    DDSLog_error(SUB, "DDS_PartitionQosPolicy_finalize", &DDS_LOG_SEQUENCE_NOT_OWNER);
  }
}

DDS_PartitionQosPolicy *DDS_PartitionQosPolicy_copy(DDS_PartitionQosPolicy *self, const DDS_PartitionQosPolicy *src) {
  static const char *const METHOD = "DDS_PartitionQosPolicy_copy";
  DDSLog_checkParameter(SUB, METHOD, self == nullptr, "self", return nullptr);
  DDSLog_checkParameter(SUB, METHOD, src == nullptr, "from", return nullptr);
  return DDS_StringSeq_copy(&self->name, &src->name) != nullptr ? self : nullptr;
}

DDS_Boolean DDS_PartitionQosPolicy_equals(const DDS_PartitionQosPolicy *left, const DDS_PartitionQosPolicy *right) {
  DDS_EQUALS_NULLS(left, right);
  return DDS_StringSeq_equals(const_cast<DDS_StringSeq *>(&left->name), const_cast<DDS_StringSeq *>(&right->name));
}

DDS_Boolean DDS_PartitionQosPolicy_is_consistent(const DDS_PartitionQosPolicy *self, DDS_Long max_partitions,
                                                 DDS_Long max_partition_cumulative_characters) {
  static const char *const METHOD = "DDS_PartitionQosPolicy_is_consistent";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0), return false);
  const int32_t count = self->name.length();
  if (count > max_partitions) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "partition",
                 "DDS_DomainParticipantQos.resource_limits.max_partitions");
    return false;
  }
  int64_t total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const char *n = self->name[i];
    if (n == nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "NULL partition name");
      return false;
    }
    if (std::strchr(n, ',') != nullptr) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_ANY_s, "illegal character in partition name");
      return false;
    }
    total += static_cast<int64_t>(std::strlen(n)) + 1;
    if (total > max_partition_cumulative_characters) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_INCONSISTENT_POLICIES_ss, "partition",
                   "DDS_DomainParticipantQos.resource_limits.max_partition_cumulative_characters");
      return false;
    }
  }
  return true;
}

DDS_ReturnCode_t DDS_PartitionQosPolicy_to_presentation_policy(DDS_PartitionQosPolicy *self,
                                                               PRESPartitionQosPolicy *dst) {
  if (self->name.length() == 0) {
    if (dst->str != nullptr) {
      dst->str[0] = '\0';
    }
    dst->_length = 0;
    return DDS_RETCODE_OK;
  }
  DDS_ReturnCode_t rc = dst->str != nullptr
                            ? DDS_StringSeq_to_delimited_string(&self->name, dst->str, dst->_maximum, ',')
                            : DDS_RETCODE_OUT_OF_RESOURCES;
  if (rc != DDS_RETCODE_OK) {
    if (dst->str != nullptr && dst->_maximum > 0) {
      dst->str[0] = '\0';
    }
    dst->_length = 0;
    DDSLog_error(SUB, "DDS_PartitionQosPolicy_to_presentation_policy", &DDS_LOG_SET_FAILURE_s, "partition QoS policy");
    return rc;
  }
  dst->_length = static_cast<uint32_t>(std::strlen(dst->str));
  return DDS_RETCODE_OK;
}

DDS_ReturnCode_t DDS_PartitionQosPolicy_from_presentation_qos_policy(DDS_PartitionQosPolicy *self,
                                                                     const PRESPartitionQosPolicy *src) {
  return DDS_StringSeq_from_delimited_string(&self->name, src->_length == 0 ? nullptr : src->str, ',');
}

int DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI(DDS_PartitionQosPolicy *self,
                                                                 const PRESPartitionQosPolicy *src, char **elements,
                                                                 DDS_Long length, DDS_Long maximum, char *characters,
                                                                 DDS_UnsignedLong characters_size) {
  static const char *const METHOD = "DDS_PartitionQosPolicy_from_presentation_qos_policy_w_loansI";
  DDSLog_precondition(SUB, METHOD, self == ((void *)0) || src == ((void *)0), return 1);
  if (!DDS_StringSeq_loan_contiguous(&self->name, elements, length, maximum)) {
    return 1;
  }
  // The twin's text: at most its length, and never past its own buffer.
  size_t textLength = 0;
  if (src->_length != 0xFFFFFFFFu && src->_length != 0) {
    if (src->str == nullptr || src->_length >= src->_maximum) {
      DDSLog_error(SUB, METHOD, &DDS_LOG_GET_FAILURE_s, "partition (length outside its buffer)");
      DDS_StringSeq_set_length(&self->name, 0);
      return 1;
    }
    textLength = strnlen(src->str, src->_length);
  }
  if (characters == nullptr || textLength + 1 > characters_size) {
    DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "partition characters");
    DDS_StringSeq_set_length(&self->name, 0);
    return 1;
  }
  if (textLength > 0) {
    std::memcpy(characters, src->str, textLength);
  }
  characters[textLength] = '\0';
  int32_t stored = 0;
  if (textLength > 0) {
    char *token = characters;
    while (token != nullptr) {
      int32_t tokenLength = 0;
      const char *next = REDAString_getToken(&tokenLength, token, ',');
      if (stored >= length) {
        DDSLog_error(SUB, METHOD, &DDS_LOG_OUT_OF_RESOURCES_s, "partition element");
        DDS_StringSeq_set_length(&self->name, stored);
        return 1;
      }
      token[tokenLength] = '\0';
      elements[stored++] = token;
      token = next != nullptr ? characters + (next - characters) : nullptr;
    }
  }
  DDS_StringSeq_set_length(&self->name, stored);
  return 0;
}

// ---------------------------------------------------------------------------------------------
// XML output
// ---------------------------------------------------------------------------------------------
namespace {
constexpr const char *kZeroPrecondition = "(self == (0) || dst == (0))";

template <typename Policy>
void dataSave(const char *method, const char *tag, const Policy *self, QEXXMLSaveContext *dst) {
  if (!DDS_QosPolicy_save_openI(method, self == nullptr || dst == nullptr, kZeroPrecondition, tag, dst)) {
    return;
  }
  DDS_XMLHelper_save_octet_seq("value", &self->value, dst);
  DDS_QosPolicy_save_closeI(tag, dst);
}
}  // namespace

void DDS_UserDataQosPolicy_save(const DDS_UserDataQosPolicy *self, const DDS_UserDataQosPolicy *,
                                QEXXMLSaveContext *dst) {
  dataSave("DDS_UserDataPolicy_save", "user_data", self, dst);
}
void DDS_TopicDataQosPolicy_save(const DDS_TopicDataQosPolicy *self, const DDS_TopicDataQosPolicy *,
                                 QEXXMLSaveContext *dst) {
  dataSave("DDS_TopicDataQosPolicy_save", "topic_data", self, dst);
}
void DDS_GroupDataQosPolicy_save(const DDS_GroupDataQosPolicy *self, const DDS_GroupDataQosPolicy *,
                                 QEXXMLSaveContext *dst) {
  dataSave("DDS_GroupDataQosPolicy_save", "group_data", self, dst);
}

void DDS_PartitionQosPolicy_save(const DDS_PartitionQosPolicy *self, const DDS_PartitionQosPolicy *,
                                 QEXXMLSaveContext *dst) {
  constexpr const char *TAG = "partition";
  if (!DDS_QosPolicy_save_openI("DDS_PartitionQosPolicy_save", self == nullptr || dst == nullptr, kZeroPrecondition,
                                TAG, dst)) {
    return;
  }
  DDS_XMLHelper_save_string_seq("name", &self->name, dst);
  DDS_QosPolicy_save_closeI(TAG, dst);
}
