// The multi-channel policy holds three nested lists (channels, their multicast settings, their
// transport names) that arrive only as closing members in document order. An entry is created
// when the first member inside it closes and ends when its own element closes: listItemOpen marks
// the last channel as still being filled, nestedItemOpen the last multicast setting of that
// channel. The first member that closes empties the inherited channel list (the start-tag reader
// clears _appendToSequence when multi_channel opens).
#include "api/xml/xml_multi_channel.h"

#include "api/base/api_log.h"
#include "api/filter/content_filter_names.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;
constexpr const char *kMethod = "DDS_XMLQos_onEndLocatorFilterElement";

// Depths of the enclosing element when an entry's own element closes.
constexpr int32_t kChannelDepth = 2;
constexpr int32_t kSettingDepth = 4;
constexpr int32_t kTransportDepth = 6;

bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

template <size_t N>
bool tagIsOneOf(const char *tag, const char *const (&names)[N]) {
  for (const char *name : names) {
    if (tagIs(tag, name)) return true;
  }
  return false;
}

const char *const kSqlFilterWords[] = {"DDS_SQLFILTER_NAME", "SQLFILTER_NAME", "DDS_SQL_FILTER_NAME",
                                       "SQL_FILTER_NAME"};
const char *const kStringMatchFilterWords[] = {"DDS_STRINGMATCHFILTER_NAME", "STRINGMATCHFILTER_NAME",
                                               "DDS_STRINGMATCH_FILTER_NAME", "STRINGMATCH_FILTER_NAME"};
const char *const kPriorityFilterWords[] = {
    "DDS_PRIFILTER_NAME",       "PRIFILTER_NAME",       "DDS_PRI_FILTER_NAME",       "PRI_FILTER_NAME",
    "DDS_PRIORITYFILTER_NAME", "PRIORITYFILTER_NAME", "DDS_PRIORITY_FILTER_NAME", "PRIORITY_FILTER_NAME"};
const char *const kUndefinedPriorityWords[] = {"DDS_PUBLICATION_PRIORITY_UNDEFINED", "PUBLICATION_PRIORITY_UNDEFINED",
                                               "PRIORITY_UNDEFINED", "UNDEFINED"};
const char *const kAutomaticPriorityWords[] = {"DDS_PUBLICATION_PRIORITY_AUTOMATIC", "PUBLICATION_PRIORITY_AUTOMATIC",
                                               "PRIORITY_AUTOMATIC", "AUTOMATIC"};

// Empties a list (maximum, then length 0); false after a reported failure.
template <class Seq>
bool emptyList(Seq &list, DDS_XMLContext *context) {
  if (!list.maximum(0)) {
    DDS_XMLQos_report_line_internal_errorI(kMethod, context, "failed to set sequence maximum");
    return false;
  }
  if (!list.length(0)) {
    DDS_XMLQos_report_line_internal_errorI(kMethod, context, "failed to set sequence length");
    return false;
  }
  return true;
}

// Grows the list by one element; null after a reported failure.
template <class Seq>
typename Seq::Element *appendEntry(Seq &list, DDS_XMLContext *context) {
  const int32_t n = list.length();
  if (!list.ensure_length(n + 1, n + 1)) {
    DDS_XMLQos_report_line_internal_errorI(kMethod, context, "failed to ensure sequence length");
    return nullptr;
  }
  return &list[n];
}

bool storeCopy(char **field, const char *text, DDS_XMLContext *context) {
  char *copy = DDS_String_dup(text);
  if (copy == nullptr) {
    DDS_XMLQos_report_line_internal_errorI(kMethod, context, "duplicate string");
    return false;
  }
  DDS_String_free(*field);
  *field = copy;
  return true;
}

void readFilterName(DDS_MultiChannelQosPolicy *policy, const char *text, DDS_XMLContext *context) {
  const char *name = text;
  if (tagIsOneOf(text, kSqlFilterWords)) {
    name = DDS_SQLFILTER_NAME;
  } else if (tagIsOneOf(text, kStringMatchFilterWords)) {
    name = DDS_STRINGMATCHFILTER_NAME;
  } else if (tagIsOneOf(text, kPriorityFilterWords)) {
    name = DDS_PRIFILTER_NAME;
  }
  // The copy is made before the old name goes, so that a failed copy loses nothing.
  char *copy = DDS_String_dup(name);
  if (copy == nullptr) {
    DDS_XMLQos_report_line_internal_errorI(kMethod, context, "duplicate string");
    return;
  }
  DDS_ContentFilter_free_filter_nameI(&policy->filter_name);
  policy->filter_name = copy;
}

// A member of a multicast setting of the channel: the setting opened if none is.
void readSettingMember(DDS_XMLQos *self, DDS_ChannelSettings_t *channel, const char *tag, const char *text,
                       DDS_XMLContext *context) {
  DDS_TransportMulticastSettingsSeq &settings = channel->multicast_settings;
  if (self->nestedItemOpen == 0) {
    DDS_TransportMulticastSettings_t *setting = appendEntry(settings, context);
    if (setting == nullptr) return;
    if (!emptyList(setting->transports, context)) return;
    DDS_String_free(setting->receive_address);
    setting->receive_address = nullptr;
    setting->receive_port = 0;
    self->nestedItemOpen = 1;
  }
  DDS_TransportMulticastSettings_t *setting = &settings[settings.length() - 1];
  if (tagIs(tag, "receive_address")) {
    storeCopy(&setting->receive_address, text, context);
  } else if (tagIs(tag, "receive_port")) {
    DDS_XMLHelper_str_to_int(&setting->receive_port, text, context);
  } else if (tagIs(tag, "element")) {
    char **slot = appendEntry(setting->transports, context);
    if (slot != nullptr) {
      storeCopy(slot, text, context);
    }
  }
}

}  // namespace

void DDS_XMLQos_onEndLocatorFilterElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = kMethod;
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_MultiChannelQosPolicy *multiChannelPolicy =
      self->qosKind == DDS_XML_DATAWRITER_QOS ? &self->qos.writer.multi_channel : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, multiChannelPolicy == ((void *)0),
                      if (context != nullptr) context->error = 1;
                      return);
  DDS_ChannelSettingsSeq &channels = multiChannelPolicy->channels;

  if (self->_appendToSequence == 0) {
    if (!emptyList(channels, context)) return;
    self->_appendToSequence = 1;
    self->listItemOpen = 0;
  }

  if (tagIs(tag, "channels") || tagIs(tag, "multi_channel")) {
    return;
  }
  if (tagIs(tag, "filter_name")) {
    readFilterName(multiChannelPolicy, text, context);
    return;
  }

  // Every other member belongs to a channel, opened if none is.
  if (self->listItemOpen == 0) {
    DDS_ChannelSettings_t *channel = appendEntry(channels, context);
    if (channel == nullptr) return;
    if (!emptyList(channel->multicast_settings, context)) return;
    DDS_String_free(channel->filter_expression);
    channel->filter_expression = nullptr;
    channel->priority = 0;
    self->listItemOpen = 1;
    self->nestedItemOpen = 0;
  }
  const bool isElement = tagIs(tag, "element");
  if (isElement && self->_depth == kChannelDepth) {
    self->listItemOpen = 0;
    return;
  }
  DDS_ChannelSettings_t *channel = &channels[channels.length() - 1];

  if (tagIs(tag, "multicast_settings")) {
    self->nestedItemOpen = 0;
    return;
  }
  if (tagIs(tag, "transports") || tagIs(tag, "receive_port") || tagIs(tag, "receive_address") ||
      (isElement && self->_depth == kTransportDepth)) {
    readSettingMember(self, channel, tag, text, context);
    return;
  }
  if (isElement && self->_depth == kSettingDepth) {
    self->nestedItemOpen = 0;
    return;
  }
  if (tagIs(tag, "filter_expression")) {
    storeCopy(&channel->filter_expression, text, context);
  } else if (tagIs(tag, "priority")) {
    if (tagIsOneOf(text, kUndefinedPriorityWords)) {
      channel->priority = 0;
    } else if (tagIsOneOf(text, kAutomaticPriorityWords)) {
      channel->priority = -1;
    } else {
      DDS_XMLHelper_str_to_int(&channel->priority, text, context);
    }
  }
}
