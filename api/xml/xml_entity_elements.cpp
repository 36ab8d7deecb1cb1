/*
 * Turns the text of closing XML elements into fields of the QoS policy inside a DDS_XMLQos object.
 * Each handler checks its arguments, picks the policy by the object's qosKind, and only then
 * matches the tag; the kind must come first because the policies sit in a union, where the wrong
 * member would expose another structure's bytes. A kind without the policy fails the context,
 * while an unknown tag is passed over silently. Numbers and booleans go through the DDS_XMLHelper
 * conversions, which report bad text through the context's error flag; strings are freed and
 * duplicated into the policy, which owns them.
 */
#include "api/xml/xml_entity_elements.h"

#include "api/base/api_log.h"
#include "api/xml/xml_octets.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_qos_values.h"
#include "api/xml/xml_thread_settings.h"
#include "containers/string.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "xml/object.h"
#include "xml/parser.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// Bits of _entityNameNilMask, set by the start-tag reader for a nil name or role_name.
constexpr int32_t kNameNil = 0x1;
constexpr int32_t kRoleNameNil = 0x2;

// Case is ignored for tags and for logging words alike, so "Name" and "name" reach the same
// branch.
bool tagIs(const char *tag, const char *name) { return REDAString_compareIgnoreCase(tag, name) == 0; }

void failContext(DDS_XMLContext *context) {
  if (context != nullptr) {
    context->error = 1;
  }
}

// The result points into self, so a write through it changes the object directly. Null means that
// the kind has no such policy; the handler then fails the context instead of writing.
DDS_EntityFactoryQosPolicy *entityFactoryOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.entity_factory;
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.entity_factory;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.entity_factory;
    case DDS_XML_PARTICIPANT_FACTORY_QOS:
      return &self->qos.factory.entity_factory;
    default:
      return nullptr;
  }
}

// Five kinds hold the same policy type under different field names, which lets one handler serve
// all five name elements.
DDS_EntityNameQosPolicy *entityNameOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PARTICIPANT_QOS:
      return &self->qos.participant.participant_name;
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.publisher_name;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.subscriber_name;
    case DDS_XML_DATAWRITER_QOS:
      return &self->qos.writer.publication_name;
    case DDS_XML_DATAREADER_QOS:
      return &self->qos.reader.subscription_name;
    default:
      return nullptr;
  }
}

DDS_ExclusiveAreaQosPolicy *exclusiveAreaOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.exclusive_area;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.exclusive_area;
    default:
      return nullptr;
  }
}

DDS_GroupDataQosPolicy *groupDataOf(DDS_XMLQos *self) {
  switch (self->qosKind) {
    case DDS_XML_PUBLISHER_QOS:
      return &self->qos.publisher.group_data;
    case DDS_XML_SUBSCRIBER_QOS:
      return &self->qos.subscriber.group_data;
    default:
      return nullptr;
  }
}

// A name field: null when the start-tag reader marked it nil, else a copy of the text.
void storeName(char **field, bool nil, const char *text, const char *method, DDS_XMLContext *context) {
  // The old string goes first and the field is cleared, so neither the nil return nor a failed
  // copy leaves a pointer to freed memory. For the same reason text must not be the field's own
  // old string.
  DDS_String_free(*field);
  *field = nullptr;
  if (nil) {
    return;
  }
  *field = DDS_String_dup(text);
  // Nil has already returned above, so a null field at this point can only mean that the copy
  // failed.
  if (*field == nullptr) {
    DDS_XMLQos_report_line_internal_errorI(method, context, "duplicate string");
  }
}

// One row of a word table. A row with a null longForm must end each table, because the lookup gets
// no length. The value is cast straight to the policy's enumeration, so it has to stay equal to
// the number of the enumerator it names.
struct LoggingWord {
  const char *longForm;
  const char *shortForm;
  DDS_UnsignedLong value;
};

// Each level keeps the bits of the level before it and adds one more: ERROR is 1, WARNING is 1 + 2
// = 3, LOCAL is 3 + 4 = 7.
const LoggingWord kVerbosities[] = {
    {"ZOVA_CONFIG_LOG_VERBOSITY_SILENT", "SILENT", 0},
    {"ZOVA_CONFIG_LOG_VERBOSITY_ERROR", "ERROR", 1},
    {"ZOVA_CONFIG_LOG_VERBOSITY_WARNING", "WARNING", 3},
    {"ZOVA_CONFIG_LOG_VERBOSITY_STATUS_LOCAL", "LOCAL", 7},
    {"ZOVA_CONFIG_LOG_VERBOSITY_STATUS_REMOTE", "REMOTE", 15},
    {"ZOVA_CONFIG_LOG_VERBOSITY_STATUS_ALL", "ALL", 31},
    {nullptr, nullptr, 0},
};
// Unlike the verbosities these are consecutive numbers and not bits, so ALL is a value of its own
// (5) and not a union of the others.
const LoggingWord kCategories[] = {
    {"ZOVA_CONFIG_LOG_CATEGORY_PLATFORM", "PLATFORM", 0},
    {"ZOVA_CONFIG_LOG_CATEGORY_COMMUNICATION", "COMMUNICATION", 1},
    {"ZOVA_CONFIG_LOG_CATEGORY_DATABASE", "DATABASE", 2},
    {"ZOVA_CONFIG_LOG_CATEGORY_ENTITIES", "ENTITIES", 3},
    {"ZOVA_CONFIG_LOG_CATEGORY_API", "API", 4},
    {"ZOVA_CONFIG_LOG_CATEGORY_ALL", "ALL", 5},
    {nullptr, nullptr, 0},
};
// The two timestamped formats are their plain forms plus 0x100: 0x412 becomes 0x512, and 0xE16
// becomes 0xF16.
const LoggingWord kPrintFormats[] = {
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_DEFAULT", "DEFAULT", 0x412},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_TIMESTAMPED", "TIMESTAMPED", 0x512},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_VERBOSE", "VERBOSE", 0xE16},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_VERBOSE_TIMESTAMPED", "VERBOSE_TIMESTAMPED", 0xF16},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_DEBUG", "DEBUG", 0x22F},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_MINIMAL", "MINIMAL", 0x11},
    {"ZOVA_CONFIG_LOG_PRINT_FORMAT_MAXIMAL", "MAXIMAL", 0xF3F},
    {nullptr, nullptr, 0},
};

// The value of the word, long or short form, in any case; false (field untouched) for any other
// text.
bool lookupLoggingWord(const LoggingWord *table, const char *text, DDS_UnsignedLong *value) {
  // The whole text has to equal one of the two forms; surrounding white space is not removed here,
  // so " ERROR" is not found.
  for (; table->longForm != nullptr; ++table) {
    if (tagIs(text, table->longForm) || tagIs(text, table->shortForm)) {
      *value = table->value;
      return true;
    }
  }
  return false;
}

// output_file and output_file_suffix: only a non-empty text replaces the name. A failed copy is
// logged and leaves the field null; it does not fail the document.
void storeLogFileName(char **field, const char *text, const char *member, const char *method, int32_t *given) {
  // An empty element changes neither the name nor the mark, so it cannot be used to clear a name
  // that was set earlier.
  if (text[0] == '\0') {
    return;
  }
  DDS_String_free(*field);
  *field = DDS_String_dup(text);
  if (*field == nullptr) {
    DDSLog_error(kSubmodule, method, &DDS_LOG_OUT_OF_RESOURCES_s, member);
  }
  *given = 1;
}

}  // namespace

void DDS_XMLQos_onEndEntityFactoryElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndEntityFactoryElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_EntityFactoryQosPolicy *entityFactory = entityFactoryOf(self);
  // A wrong kind fails the document, whereas the null arguments above only return and leave the
  // context as it was.
  DDSLog_precondition(kSubmodule, METHOD_NAME, entityFactory == ((void *)0), failContext(context); return);
  if (tagIs(tag, "autoenable_created_entities")) {
    // Given, even when the text then proves bad.
    self->entityFactoryGiven = 1;
    // Text that is no boolean sets the context's error and leaves the field at its earlier value.
    DDS_XMLHelper_str_to_boolean(&entityFactory->autoenable_created_entities, text, context);
  }
}

void DDS_XMLQos_onEndEntityNameElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndEntityNameElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_EntityNameQosPolicy *entityName = entityNameOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, entityName == ((void *)0), failContext(context); return);
  if (tagIs(tag, "name")) {
    // The two members have separate bits, so a mask of 0x2 makes role_name null while name still
    // takes its text. For a nil member the text is passed along but ignored.
    storeName(&entityName->name, (self->_entityNameNilMask & kNameNil) != 0, text, METHOD_NAME, context);
  } else if (tagIs(tag, "role_name")) {
    storeName(&entityName->role_name, (self->_entityNameNilMask & kRoleNameNil) != 0, text, METHOD_NAME, context);
  }
}

void DDS_XMLQos_onEndEventElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndEventElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // Only a participant has this policy, so the kind is tested in place without a selector
  // function.
  DDS_EventQosPolicy *event = self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.event : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, event == ((void *)0), failContext(context); return);
  // Thread members are asked for first; the counts are reached only by tags that the thread
  // settings do not claim.
  if (DDS_XMLQos_isThreadSettingsMemberI(tag)) {
    // The event default supplies the stack size that THREAD_STACK_SIZE_DEFAULT stands for.
    DDS_EventQosPolicy defaults;
    // The defaults go into a local policy and not into the object's own, so event members read
    // earlier from the document keep their values.
    DDS_EventQosPolicy_get_default(&defaults);
    DDS_XMLQos_onEndThreadSettingsElement(self, &event->thread, &defaults.thread, tag, text, context);
  } else if (tagIs(tag, "initial_count")) {
    DDS_XMLHelper_str_to_int(&event->initial_count, text, context);
  } else if (tagIs(tag, "max_count")) {
    // The conversion also knows symbolic constants: LENGTH_UNLIMITED is stored here as -1.
    DDS_XMLHelper_str_to_int(&event->max_count, text, context);
  }
}

void DDS_XMLQos_onEndExclusiveAreaElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndExclusiveAreaElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_ExclusiveAreaQosPolicy *exclusiveArea = exclusiveAreaOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, exclusiveArea == ((void *)0), failContext(context); return);
  if (tagIs(tag, "use_shared_exclusive_area")) {
    DDS_XMLHelper_str_to_boolean(&exclusiveArea->use_shared_exclusive_area, text, context);
  }
}

void DDS_XMLQos_onEndGroupDataElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndGroupDataElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_GroupDataQosPolicy *groupData = groupDataOf(self);
  DDSLog_precondition(kSubmodule, METHOD_NAME, groupData == ((void *)0), failContext(context); return);
  // The octet reader gets the sequence inside this object, not a copy, so the bytes need no
  // further step to reach the policy.
  if (tagIs(tag, "value")) {
    DDS_XMLQos_onEndOctetSequenceElement(self, &groupData->value, tag, text, context);
  }
}

void DDS_XMLQos_onEndDomainParticipantProtocolElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndDomainParticipantProtocolElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  DDS_DomainParticipantProtocolQosPolicy *protocol =
      self->qosKind == DDS_XML_PARTICIPANT_QOS ? &self->qos.participant.protocol : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, protocol == ((void *)0), failContext(context); return);
  if (tagIs(tag, "vendor_specific_entity")) {
    DDS_XMLHelper_str_to_boolean(&protocol->vendor_specific_entity, text, context);
  }
}

void DDS_XMLQos_onEndLoggingElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLQos_onEndLoggingElement";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == nullptr || tag == nullptr || text == nullptr, return);
  // The start-tag reader installs this reader in factory QoS elements only; the union holds
  // another structure in every other kind.
  DDS_LoggingQosPolicy *logging =
      self->qosKind == DDS_XML_PARTICIPANT_FACTORY_QOS ? &self->qos.factory.logging : nullptr;
  DDSLog_precondition(kSubmodule, METHOD_NAME, logging == ((void *)0), failContext(context); return);

  DDS_UnsignedLong value = 0;
  // An unknown word is not reported and keeps the earlier verbosity, yet the policy still counts
  // as given. The category and print format branches follow the same rule.
  if (tagIs(tag, "verbosity")) {
    if (lookupLoggingWord(kVerbosities, text, &value)) {
      logging->verbosity = static_cast<ZOVA_Config_LogVerbosity>(value);
    }
    self->loggingGiven = 1;
  } else if (tagIs(tag, "category")) {
    if (lookupLoggingWord(kCategories, text, &value)) {
      logging->category = static_cast<ZOVA_Config_LogCategory>(value);
    }
    self->loggingGiven = 1;
  } else if (tagIs(tag, "print_format")) {
    if (lookupLoggingWord(kPrintFormats, text, &value)) {
      logging->print_format = static_cast<ZOVA_Config_LogPrintFormat>(value);
    }
    self->loggingGiven = 1;
  } else if (tagIs(tag, "output_file")) {
    // The mark is handed over by pointer because only storeLogFileName knows whether the text was
    // empty, and an empty text must not set it.
    storeLogFileName(&logging->output_file, text, "output_file", METHOD_NAME, &self->loggingGiven);
  } else if (tagIs(tag, "output_file_suffix")) {
    storeLogFileName(&logging->output_file_suffix, text, "output_file_suffix", METHOD_NAME, &self->loggingGiven);
  } else if (tagIs(tag, "max_bytes_per_file") || tagIs(tag, "max_files")) {
    // Both members are read in the same way; the second tag test only chooses the field.
    DDS_Long *field = tagIs(tag, "max_files") ? &logging->max_files : &logging->max_bytes_per_file;
    // The conversion returns nothing, so its outcome is read from the error flag: 0 before and 1
    // after means a bad number, and the mark is then not set by this member.
    const int32_t errorBefore = context != nullptr ? context->error : 0;
    DDS_XMLHelper_str_to_int(field, text, context);
    if (context == nullptr || context->error == errorBefore) {
      self->loggingGiven = 1;
    }
  }
}
