/*
 * Manages a channel's multicast settings, filter expression and priority as one element, saves a
 * list of them as XML, and turns a policy's channels into locator-filter records. An element must
 * be initialized before it is copied into or finalized, since both look at the expression pointer
 * it already holds. Expressions go through the helpers of the locator-filter sequence, which also
 * allocate the records and lend the texts to them, so a change to those helpers affects both
 * conversions.
 */
#include "api/seq/channel_settings_seq.h"

#include <cstdint>
#include <cstring>

#include "api/base/api_log.h"
#include "api/seq/locator_filter_seq.h"
#include "api/seq/sequence_extras.h"
#include "api/seq/transport_seq.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "presentation/values/filter_property.h"
#include "xml/save_context.h"

DDS_SEQUENCE_DEFINE(DDS_ChannelSettingsSeq);

namespace {

constexpr uint32_t SUB = DDS_SUBMODULE_MASK_INFRASTRUCTURE;

}  // namespace

void DDS_ChannelSettings_t_initialize(DDS_ChannelSettings_t *self) {
  (void)DDS_TransportMulticastSettingsSeq_initialize(&self->multicast_settings);
  self->filter_expression = nullptr;
  self->priority = 0;
}

// The priority is left as it was; only the members that hold memory are released, and the
// expression pointer is nulled so that a second call frees nothing twice.
void DDS_ChannelSettings_t_finalize(DDS_ChannelSettings_t *self) {
  (void)DDS_TransportMulticastSettingsSeq_finalize(&self->multicast_settings);
  DDS_LocatorFilterSeq_free_expressionI(&self->filter_expression);
}

// The steps that can fail come first and the priority last. A null result may therefore leave the
// new expression beside the old priority, and the target should not be taken for either the old or
// the new channel.
DDS_ChannelSettings_t *DDS_ChannelSettings_t_copy(DDS_ChannelSettings_t *self, const DDS_ChannelSettings_t *src) {
  if (self == src) return self;
  if (!DDS_LocatorFilterSeq_copy_expressionI(&self->filter_expression, src->filter_expression)) return nullptr;
  if (DDS_TransportMulticastSettingsSeq_copy(&self->multicast_settings, &src->multicast_settings) == nullptr) {
    return nullptr;
  }
  self->priority = src->priority;
  return self;
}

DDS_Boolean DDS_ChannelSettings_t_equals(const DDS_ChannelSettings_t *left, const DDS_ChannelSettings_t *right) {
  if (left == nullptr || right == nullptr) return left == right ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
  if (DDS_TransportMulticastSettingsSeq_is_equalI(&left->multicast_settings, &right->multicast_settings,
                                                  "DDS_ChannelSettings_t_equals", DDS_BOOLEAN_FALSE) == 0) {
    return DDS_BOOLEAN_FALSE;
  }
  // The plain number is compared before the texts, so channels with different priorities never
  // reach the string comparison.
  if (left->priority != right->priority) return DDS_BOOLEAN_FALSE;
  return DDS_LocatorFilterSeq_expressions_equalI(left->filter_expression, right->filter_expression);
}

DDS_ELEMENT_SPECIAL_MEMBERS_DEFINE(DDS_ChannelSettings_t)

DDS_Boolean DDS_ChannelSettingsSeq_equals(const DDS_ChannelSettingsSeq *left, const DDS_ChannelSettingsSeq *right) {
  return DDSSequence_equals(left, right, [](const DDS_ChannelSettings_t &a, const DDS_ChannelSettings_t &b) {
    return DDS_ChannelSettings_t_equals(&a, &b) != DDS_BOOLEAN_FALSE;
  });
}

void DDS_ChannelSettingsSeq_save(const char *tag_name, const DDS_ChannelSettingsSeq *self, QEXXMLSaveContext *dst) {
  static const char *const METHOD = "DDS_ChannelSettingsSeq_save";
  if (self == nullptr || dst == nullptr || tag_name == nullptr) {
    DDSLog_error(SUB, METHOD, &QEX_LOG_PRECONDITION_s,
                 "(self == ((void *)0) || dst == ((void *)0) || tag_name == ((void *)0))");
    return;
  }
  // A context that has already failed gets no further output, so nothing is appended after the
  // point of failure.
  if (dst->failed != 0) return;
  // The length and element accessors are called with a non-const sequence; the cast serves them,
  // and the loop only reads the channels.
  auto *seq = const_cast<DDS_ChannelSettingsSeq *>(self);
  const DDS_Long n = DDS_ChannelSettingsSeq_get_length(seq);
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_OPEN, dst);
  for (DDS_Long i = 0; i < n; ++i) {
    const DDS_ChannelSettings_t *channel = DDS_ChannelSettingsSeq_get_reference(seq, i);
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_OPEN, dst);
    DDS_TransportMulticastSettingsSeq_save("multicast_settings", &channel->multicast_settings, dst);
    DDS_XMLHelper_save_string("filter_expression", channel->filter_expression, dst);
    // The two special priorities are written by name, so the saved text shows the symbolic
    // setting; other values are written as plain numbers.
    if (channel->priority == DDS_PUBLICATION_PRIORITY_AUTOMATIC) {
      DDS_XMLHelper_save_string("priority", "PUBLICATION_PRIORITY_AUTOMATIC", dst);
    } else if (channel->priority == DDS_PUBLICATION_PRIORITY_UNDEFINED) {
      DDS_XMLHelper_save_string("priority", "PUBLICATION_PRIORITY_UNDEFINED", dst);
    } else {
      DDS_XMLHelper_save_long("priority", channel->priority, dst);
    }
    DDS_XMLHelper_save_tag("element", DDS_XML_TAG_BLOCK_CLOSE, dst);
  }
  DDS_XMLHelper_save_tag(tag_name, DDS_XML_TAG_BLOCK_CLOSE, dst);
}

// Converts in index order and stops at the first bad channel, leaving the earlier records filled.
// The property already holds the array by then, so the caller has to release it after an error as
// well as after success.
DDS_ReturnCode_t DDS_ChannelSettingsSeq_to_presentation_sequence(const DDS_MultiChannelQosPolicy *policy,
                                                                 PRESLocatorFilterQosProperty *property,
                                                                 DDS_Long capacity, DDS_Long domain_id,
                                                                 const DDS_RtpsWellKnownPorts_t *ports,
                                                                 const char *enabled_transports,
                                                                 QEXNetioConfigurator *configurator,
                                                                 REDAWorker *worker) {
  static const char *const METHOD = "DDS_ChannelSettingsSeq_to_presentation_sequence";
  const DDS_ChannelSettingsSeq *channels = &policy->channels;
  const uint32_t n = DDSSequence_lengthOf(channels);
  // No channels means no array: the property is zeroed without freeing anything, so it must not
  // own a block when it is passed in.
  if (n == 0) {
    DDS_LocatorFilterSeq_zero_presentation_propertyI(property);
    return DDS_RETCODE_OK;
  }
  // Room is made for the maximum while the recorded length is n. With a maximum of 8 and 3
  // channels, eight records are allocated and the loop fills the first three.
  PRESLocatorFilterProperty *records =
      DDS_LocatorFilterSeq_allocate_presentation_recordsI(property, channels->_maximum, n, policy->filter_name, METHOD);
  if (records == nullptr) {
    return DDS_RETCODE_ERROR;
  }
  for (uint32_t i = 0; i < n; ++i) {
    const DDS_ChannelSettings_t *channel = DDSSequence_elementOf(channels, i);
    // A channel without an expression cannot be lent to the filter.
    if (channel == nullptr || channel->filter_expression == nullptr) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "bad structure");
      return DDS_RETCODE_ERROR;
    }
    // The locators are worked out from the domain, the ports and the enabled transports and
    // written into the record, unlike the expression, which is only pointed to.
    if (DDS_TransportMulticastSettingsSeq_to_presentation_locatorsI(&channel->multicast_settings, &records[i].locators,
                                                                    capacity, domain_id, ports, enabled_transports,
                                                                    configurator, 0, worker, METHOD) !=
        DDS_RETCODE_OK) {
      DDSLog_error(SUB, METHOD, &QEX_LOG_ANY_FAILURE_s, "DDS_TransportMulticastSettingsSeq_to_locators failure");
      return DDS_RETCODE_ERROR;
    }
    // Needs the null test above, because the helper measures the text straight away.
    DDS_LocatorFilterSeq_lend_expressionI(&records[i], channel->filter_expression);
    records[i].filterValue = channel->priority;
  }
  return DDS_RETCODE_OK;
}
