/*
 * Initializes, copies, compares, releases and checks two policies that each pair a filter name
 * with one sequence, and exchanges them with the presentation layer. The lifecycle functions of
 * both are thin calls into one template, bound at compile time to the sequence type and its
 * functions. A filter name may be a shared constant or an owned string: reset installs a constant
 * or null, a copy may install an owned string, and releases go through a helper that treats the
 * two differently. A policy must therefore be initialized before it is copied into or finalized.
 * Converting the sequence elements is left to the sequences' own functions.
 */
#include "api/qos/multi_channel.h"

#include <cstring>

#include "api/base/api_log.h"
#include "api/filter/content_filter_names.h"
#include "api/qos/qos_policy.h"
#include "api/seq/channel_settings_seq.h"
#include "api/seq/locator_filter_seq.h"
#include "api/seq/sequence_extras.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;
// Counts characters without the terminator, as strlen does: a name of 255 passes the consistency
// check and one of 256 fails.
constexpr size_t kFilterNameMaxLength = 255;

// The copy's name step: equal texts keep the destination's; otherwise the destination's is
// released and a present source name is copied (a constant too, so the copy owns its name).
bool copyFilterName(char **dst, const char *src, const char *method) {
  // Besides saving an allocation, this return covers src being the very pointer held in *dst,
  // which the release further down would otherwise invalidate before it is duplicated. Copying
  // between two policies that both hold the default constant ends here too, so the destination
  // keeps the constant.
  if (*dst != nullptr && src != nullptr && std::strcmp(*dst, src) == 0) {
    return true;
  }
  if (src == nullptr) {
    // A null source name leaves a constant in place and releases an owned one.
    DDS_ContentFilter_free_filter_nameI(dst);
    return true;
  }
  // The old name is given up before the new one is made, so when the duplication fails *dst is
  // null and the previous name cannot be recovered.
  DDS_ContentFilter_free_filter_nameI(dst);
  *dst = DDS_String_dup(src);
  if (*dst == nullptr) {
    DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy policy");
    return false;
  }
  return true;
}

// Names compared as texts only when both are present and different pointers.
bool filterNamesEqual(const char *left, const char *right) {
  if (left == right || left == nullptr || right == nullptr) {
    return true;
  }
  return std::strcmp(left, right) == 0;
}

// The initialize, get_default, finalize, copy and equals steps the multi-channel and
// locator-filter policies share: a filter name beside one sequence (Field), released only when
// the policy owns it.
template <typename Policy, typename Seq, Seq Policy::*Field, DDS_Boolean (*SeqInitialize)(Seq *),
          DDS_Boolean (*SeqHasOwnership)(Seq *), DDS_Boolean (*SeqFinalize)(Seq *),
          Seq *(*SeqCopy)(Seq *, const Seq *), DDS_Boolean (*SeqEquals)(const Seq *, const Seq *)>
struct FilterPolicySteps {
  // The empty sequence and the default filter name (neither allocates); a null self is logged
  // with message and detail under method.
  static void reset(Policy *self, const char *defaultName, const char *method, const QEXLogMessage *message,
                    const char *detail) {
    if (self == nullptr) {
      DDSLog_warning(SUB, method, message, detail);
      return;
    }
    // Neither the sequence nor the name is released first, so reset is for fresh or finalized
    // storage; on a policy in use it would drop what the policy owns.
    SeqInitialize(&(self->*Field));
    // The cast only fits the constant to the field's type. The text must not be written to or
    // freed directly, which is why every release of a name here uses
    // DDS_ContentFilter_free_filter_nameI.
    self->filter_name = const_cast<char *>(defaultName);
  }

  static void finalize(Policy *self, const char *method) {
    if (self == nullptr) {
      DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "bad parameter");
      return;
    }
    DDS_ContentFilter_free_filter_nameI(&self->filter_name);
    // A sequence that does not own its buffer has it on loan, and the memory belongs to the
    // lender. Such a sequence is only set back to empty, while an owned one is finalized.
    if (SeqHasOwnership(&(self->*Field))) {
      SeqFinalize(&(self->*Field));
    } else {
      SeqInitialize(&(self->*Field));
    }
  }

  // The name is copied before the sequence, and nothing is rolled back. If the sequence copy
  // fails, the caller gets null while self already carries the new name, so self should not be
  // used as a copy of either policy. Self must be initialized on entry, because its old name is
  // read and released.
  static Policy *copy(Policy *self, const Policy *src, const char *method) {
    if (self == nullptr || src == nullptr) {
      DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "bad parameter");
      return nullptr;
    }
    // Copying a policy onto itself succeeds without touching the name or the sequence.
    if (self == src) return self;
    if (!copyFilterName(&self->filter_name, src->filter_name, method)) {
      return nullptr;
    }
    if (SeqCopy(&(self->*Field), &(src->*Field)) == nullptr) {
      DDSLog_warning(SUB, method, &QEX_LOG_ANY_FAILURE_s, "copy policy");
      return nullptr;
    }
    return self;
  }

  static DDS_Boolean equals(const Policy *left, const Policy *right) {
    // Null policies are compared without a log entry: two nulls are equal, one null is not. With
    // both present, the sequences are compared only once the names have matched.
    if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    if (!filterNamesEqual(left->filter_name, right->filter_name)) return DDS_BOOLEAN_FALSE;
    return SeqEquals(&(left->*Field), &(right->*Field));
  }
};

using MultiChannelSteps =
    FilterPolicySteps<DDS_MultiChannelQosPolicy, DDS_ChannelSettingsSeq, &DDS_MultiChannelQosPolicy::channels,
                      &DDS_ChannelSettingsSeq_initialize, &DDS_ChannelSettingsSeq_has_ownership,
                      &DDS_ChannelSettingsSeq_finalize, &DDS_ChannelSettingsSeq_copy, &DDS_ChannelSettingsSeq_equals>;
using LocatorFilterSteps =
    FilterPolicySteps<DDS_LocatorFilterQosPolicy, DDS_LocatorFilterSeq, &DDS_LocatorFilterQosPolicy::locator_filters,
                      &DDS_LocatorFilterSeq_initialize, &DDS_LocatorFilterSeq_has_ownership,
                      &DDS_LocatorFilterSeq_finalize, &DDS_LocatorFilterSeq_copy, &DDS_LocatorFilterSeq_equals>;

}  // namespace

// Initialization has to run here because the destructor finalizes unconditionally and reads both
// the name and the sequence's ownership.
DDS_MultiChannelQosPolicy::DDS_MultiChannelQosPolicy() { DDS_MultiChannelQosPolicy_initialize(this); }

DDS_MultiChannelQosPolicy::~DDS_MultiChannelQosPolicy() { DDS_MultiChannelQosPolicy_finalize(this); }

// The default name is a constant, so a policy without channels still names a filter and needs no
// allocation. Differs from get_default only in the message logged for a null self.
void DDS_MultiChannelQosPolicy_initialize(DDS_MultiChannelQosPolicy *self) {
  MultiChannelSteps::reset(self, DDS_STRINGMATCHFILTER_NAME, "DDS_MultiChannelQosPolicy_initialize",
                           &QEX_LOG_ANY_FAILURE_s, "bad parameter");
}

void DDS_MultiChannelQosPolicy_get_default(DDS_MultiChannelQosPolicy *self) {
  MultiChannelSteps::reset(self, DDS_STRINGMATCHFILTER_NAME, "DDS_MultiChannelQosPolicy_det_default",
                           &DDS_LOG_BAD_PARAMETER_s, "self");
}

void DDS_MultiChannelQosPolicy_finalize(DDS_MultiChannelQosPolicy *self) {
  MultiChannelSteps::finalize(self, "DDS_MultiChannelQosPolicy_finalize");
}

DDS_MultiChannelQosPolicy *DDS_MultiChannelQosPolicy_copy(DDS_MultiChannelQosPolicy *self,
                                                          const DDS_MultiChannelQosPolicy *src) {
  return MultiChannelSteps::copy(self, src, "DDS_MultiChannelQosPolicy_copy");
}

DDS_Boolean DDS_MultiChannelQosPolicy_equals(const DDS_MultiChannelQosPolicy *left,
                                             const DDS_MultiChannelQosPolicy *right) {
  return MultiChannelSteps::equals(left, right);
}

DDS_Boolean DDS_MultiChannelQosPolicy_is_consistentI(const DDS_MultiChannelQosPolicy *self,
                                                     const DDS_DomainParticipant *participant) {
  static const char *const METHOD = "DDS_MultiChannelQosPolicy_is_consistentI";
  if (self == nullptr || participant == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_BOOLEAN_FALSE;
  }
  // An empty channel list ends the check before the name is looked at, so a null or overlong
  // filter name is accepted as long as there are no channels.
  const uint32_t n = DDSSequence_lengthOf(&self->channels);
  if (n == 0) {
    return DDS_BOOLEAN_TRUE;
  }
  // Widening the unsigned count to a signed 64-bit value keeps the comparison signed: a negative
  // limit stays negative instead of turning into a huge unsigned number. A count equal to the
  // limit passes.
  if (static_cast<int64_t>(n) > DDS_DomainParticipant_get_channel_seq_max_lengthI(participant)) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "too many locators");
    return DDS_BOOLEAN_FALSE;
  }
  if (self->filter_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "filter name NULL");
    return DDS_BOOLEAN_FALSE;
  }
  if (std::strlen(self->filter_name) > kFilterNameMaxLength) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "filter name too long");
    return DDS_BOOLEAN_FALSE;
  }
  // Both limits depend on the participant alone, so they are read once and applied to each channel
  // in turn.
  const int64_t maxLocators = DDS_DomainParticipant_get_max_announced_locator_list_sizeI(participant);
  const int64_t maxExpression = DDS_DomainParticipant_get_channel_filter_expression_max_lengthI(participant);
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_ChannelSettings_t *channel = DDSSequence_elementOf(&self->channels, i);
    // This must come before the two length checks, which dereference the channel and its
    // expression. An empty expression is valid; only a null one is refused.
    if (channel == nullptr || channel->filter_expression == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad structure");
      return DDS_BOOLEAN_FALSE;
    }
    // The limit holds for each channel separately. With a limit of 4, two channels of 4
    // destinations pass, while one channel of 5 fails.
    if (static_cast<int64_t>(DDSSequence_lengthOf(&channel->multicast_settings)) > maxLocators) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "too many locators");
      return DDS_BOOLEAN_FALSE;
    }
    if (static_cast<int64_t>(std::strlen(channel->filter_expression)) > maxExpression) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "filter expression too long");
      return DDS_BOOLEAN_FALSE;
    }
  }
  return DDS_BOOLEAN_TRUE;
}

// Since base is ignored, the channels and the filter name are written even when they equal those
// of the base policy.
void DDS_MultiChannelQosPolicy_save(const DDS_MultiChannelQosPolicy *self, const DDS_MultiChannelQosPolicy *base,
                                    QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_MultiChannelQosPolicy_save";
  (void)base;
  // The null test is passed to the opening step, and a false result ends the save before self is
  // dereferenced. It also keeps the closing call paired with a successful opening one.
  if (!DDS_QosPolicy_save_openI(METHOD, self == nullptr || dst == nullptr, "(self == (0) || dst == (0))",
                                "multi_channel", dst)) {
    return;
  }
  DDS_ChannelSettingsSeq_save("channels", &self->channels, dst);
  DDS_XMLHelper_save_string("filter_name", self->filter_name, dst);
  DDS_QosPolicy_save_closeI("multi_channel", dst);
}

DDS_ReturnCode_t DDS_MultiChannelQosPolicy_to_presentation_qos_property(
    const DDS_MultiChannelQosPolicy *self, PRESLocatorFilterQosProperty *dst, DDS_Long max_locators,
    DDS_Long domain_id, const DDS_RtpsWellKnownPorts_t *ports, const char *enabled_transports,
    QEXNetioConfigurator *configurator, REDAWorker *worker) {
  static const char *const METHOD = "DDS_MultiChannelQosPolicy_to_presentation_qos_property";
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (dst == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "dst");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // Takes the whole policy rather than just its channels, because the filter name goes into the
  // property as well. The property borrows that name and the expressions, so the policy must
  // outlive it and stay unchanged while it is in use.
  return DDS_ChannelSettingsSeq_to_presentation_sequence(self, dst, max_locators, domain_id, ports,
                                                         enabled_transports, configurator, worker);
}

// ---------------------------------------------------------------------------------------------
// Locator-filter policy
// ---------------------------------------------------------------------------------------------

void DDS_LocatorFilterQosPolicy_initialize(DDS_LocatorFilterQosPolicy *self) {
  // Unlike the multi-channel policy, this one starts with no filter name at all, so a freshly
  // initialized policy holds null here.
  LocatorFilterSteps::reset(self, nullptr, "DDS_LocatorFilterQosPolicy_initialize",
                            &QEX_LOG_ANY_FAILURE_s, "bad parameter");
}

void DDS_LocatorFilterQosPolicy_get_default(DDS_LocatorFilterQosPolicy *self) {
  LocatorFilterSteps::reset(self, nullptr, "DDS_LocatorFilterQosPolicy_det_default",
                            &DDS_LOG_BAD_PARAMETER_s, "self");
}

void DDS_LocatorFilterQosPolicy_finalize(DDS_LocatorFilterQosPolicy *self) {
  // Leaves the policy empty and free of owned memory, so it may be initialized or copied into
  // again.
  LocatorFilterSteps::finalize(self, "DDS_LocatorFilterQosPolicy_finalize");
}

DDS_LocatorFilterQosPolicy *DDS_LocatorFilterQosPolicy_copy(DDS_LocatorFilterQosPolicy *self,
                                                            const DDS_LocatorFilterQosPolicy *src) {
  return LocatorFilterSteps::copy(self, src, "DDS_LocatorFilterQosPolicy_copy");
}

DDS_Boolean DDS_LocatorFilterQosPolicy_equals(const DDS_LocatorFilterQosPolicy *left,
                                              const DDS_LocatorFilterQosPolicy *right) {
  return LocatorFilterSteps::equals(left, right);
}

DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_from_presentation_qos_property(DDS_LocatorFilterQosPolicy *self,
                                                                           const PRESLocatorFilterQosProperty *src) {
  static const char *const METHOD = "DDS_LocatorFilterQosPolicy_from_presentation_qos_property";
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (src == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "src");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // A null name in the property is not an error: it releases an owned name, leaves a constant in
  // place and goes on to the filters. As in the template's copy, the name is taken first, so a
  // failed filter conversion leaves the new name in self.
  if (!copyFilterName(&self->filter_name, src->_filter_name, METHOD)) {
    return DDS_RETCODE_ERROR;
  }
  return DDS_LocatorFilterSeq_from_presentation_sequence(&self->locator_filters, src);
}

DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_to_presentation_qos_property(const DDS_LocatorFilterQosPolicy *self,
                                                                         PRESLocatorFilterQosProperty *dst) {
  static const char *const METHOD = "DDS_LocatorFilterQosPolicy_to_presentation_qos_property";
  if (self == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "self");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  if (dst == nullptr) {
    DDSLog_warning(SUB, METHOD, &DDS_LOG_BAD_PARAMETER_s, "dst");
    return DDS_RETCODE_BAD_PARAMETER;
  }
  // The policy's filter name is not passed on here; the conversion receives only the filters and
  // the destination.
  return DDS_LocatorFilterSeq_to_presentation_sequence(&self->locator_filters, dst);
}

DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_setup_presentation_qos_propertyI(const DDS_LocatorFilterQosPolicy *self,
                                                                             PRESLocatorFilterQosProperty *dst,
                                                                             DDS_Long count,
                                                                             DDS_Long expression_maximum) {
  // A null policy is forwarded as a null sequence instead of forming a member address from a null
  // pointer. No argument is checked or logged at this level; the result is whatever the sequence's
  // setup returns.
  return DDS_LocatorFilterSeq_setup_presentation_qosI(self != nullptr ? &self->locator_filters : nullptr, dst, count,
                                                      expression_maximum);
}

DDS_ReturnCode_t DDS_LocatorFilterQosPolicy_finalize_presentation_qos_propertyI(PRESLocatorFilterQosProperty *dst) {
  // Needs only the property, so the policy used for the setup may already be gone by then.
  return DDS_LocatorFilterSeq_finalize_presentation_sequenceI(dst);
}
