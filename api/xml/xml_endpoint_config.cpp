/*
 * Builds the reader and writer elements of an application document and answers questions about
 * them. Creation copies the topic reference, finds the enclosing participant, resolves the topic
 * there and publishes its name in the parse context; the element's own end tag clears that name
 * again. Between the two, a reader also collects its filter from nested tags: the kind and name at
 * the start tag, the expression and parameters at their end tags. The getters then read the stored
 * fields, while QoS look-ups search the child elements and offer a default based on the topic
 * name.
 */
#include "api/xml/xml_endpoint_config.h"

#include <cstring>
#include <new>

#include "api/base/api_log.h"
#include "api/xml/xml_entity_qos_fill.h"
#include "api/xml/xml_helper.h"
#include "api/xml/xml_object_tag.h"
#include "api/xml/xml_participant_config.h"
#include "api/xml/xml_qos.h"
#include "api/xml/xml_topic_config.h"
#include "korvane/dds_content_filter_names.h"
#include "korvane/dds_string.h"
#include "korvane/dds_xml_helper.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/xml_log.h"

namespace {

constexpr uint32_t kSubmodule = DDS_SUBMODULE_MASK_XML;

// These four messages take two strings, the method name and then the element name, so callers pass
// the method once to the logger and once more as the first argument.
const QEXLogMessage kNotAReader_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2F, 0x00),
                                      "%s:Element \"%s\" is not a XML DataReader object\n"};
const QEXLogMessage kNotAWriter_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2F, 0x01),
                                      "%s:Element \"%s\" is not a XML DataWriter object\n"};
const QEXLogMessage kReaderParent_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2F, 0x02),
                                        "%s:Bad \"%s\" XML DataReader's parent\n"};
const QEXLogMessage kWriterParent_ss = {QEXLog_makeId(QEXLog_MODULE_DDS, 0x2F, 0x03),
                                        "%s:Bad \"%s\" XMLDataWriter's parent\n"};

// The first child with either tag.
DDS_XMLObject *firstChildWithEither(DDS_XMLObject *self, const char *tag, const char *otherTag) {
  // Sibling order decides, not the order of the two tags: if a reader_qos child comes before a
  // datareader_qos child, the reader_qos is returned.
  for (DDS_XMLObject *child = QEXXMLObject_getFirstChild(self); child != nullptr;
       child = QEXXMLObject_getNextSibling(child)) {
    if (DDS_XMLObject_tagIsI(child, tag) || DDS_XMLObject_tagIsI(child, otherTag)) {
      return child;
    }
  }
  return nullptr;
}

// The participant of a reader or writer: two levels up when its parent is the group element
// (subscriber or publisher), else its parent narrowed to a participant.
DDS_XMLParticipant *participantOf(const char *method, DDS_XMLObject *self, const char *groupTag,
                                  const QEXLogMessage *noParent) {
  // Used during initialization and again by the parent getters, so it relies only on the parent
  // links of the object and not on any field of the reader or writer.
  DDS_XMLObject *parent = QEXXMLObject_getParent(self);
  if (parent == nullptr) {
    DDSLog_warning(kSubmodule, method, noParent, method, DDS_XMLObject_nameOrEmptyI(self));
    return nullptr;
  }
  // For participant > subscriber > data_reader the grandparent is narrowed; for participant >
  // data_reader the parent itself is. A group element without a parent gives null with no message
  // from here.
  if (DDS_XMLObject_tagIsI(parent, groupTag)) {
    DDS_XMLObject *grandParent = QEXXMLObject_getParent(parent);
    return grandParent != nullptr ? DDS_XMLParticipant_narrow(grandParent) : nullptr;
  }
  return DDS_XMLParticipant_narrow(parent);
}

// The parts that readers and writers share: multiplicity, topicRef, topicName, the context's
// topic name. False (after the message) on failure; the caller finalizes.
bool initializeEndpoint(const char *method, DDS_XMLObject *self, const char *groupTag, const QEXLogMessage *noParent,
                        const char *multiplicity, const char *xmlTopicName, const char *duplicateText,
                        DDS_UnsignedLong *multiplicityOut, char **topicRefOut, const char **topicNameOut,
                        DDS_XMLContext *context) {
  *multiplicityOut = 1;
  // An absent attribute keeps the 1 set just above; text that cannot be read ends the
  // initialization.
  if (multiplicity != nullptr && !DDS_XMLHelper_read_unsignedI(multiplicity, multiplicityOut, context)) {
    return false;
  }
  *topicRefOut = DDS_String_dup(xmlTopicName);
  // The copy is stored in the caller's field before the look-ups below, so when one of them fails
  // the caller's finalize releases it.
  if (*topicRefOut == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_ANY_FAILURE_s, duplicateText);
    return false;
  }
  DDS_XMLParticipant *participant = participantOf(method, self, groupTag, noParent);
  // The error flag in the context is set besides the false result, which records the failure in
  // the parse state as well as in the return value.
  if (participant == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, "parent XMLParticipant");
    context->error = 1;
    return false;
  }
  // The reference is resolved while the element is being created, so the topic must already be
  // obtainable from the participant at this point; a topic that becomes known later is not picked
  // up.
  DDS_XMLTopic *topic = DDS_XMLParticipant_get_xml_topic(participant, *topicRefOut);
  if (topic == nullptr) {
    DDSLog_error(kSubmodule, method, &QEX_LOG_GET_FAILURE_s, "referred XMLTopic");
    context->error = 1;
    return false;
  }
  *topicNameOut = DDS_XMLTopic_get_topic_name(topic);
  // The name is borrowed from the topic, not copied. It stays in the context while the nested
  // elements are parsed, until the end tag of the reader or writer sets it back to null.
  context->currentTopicName = *topicNameOut;
  return true;
}

// Replaces *field by a copy of text; false (the field as it was) when the copy fails.
bool replaceString(char **field, const char *text) {
  // Copying before freeing keeps the old value intact when memory runs out, and also allows text
  // to point into the string being replaced.
  char *copy = DDS_String_dup(text);
  if (copy == nullptr) {
    return false;
  }
  DDS_String_free(*field);
  *field = copy;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data reader
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLDataReader_initialize(DDS_XMLDataReader *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         const char *xmlTopicName, DDS_XMLContext *context) {
  // Takes raw memory: a reader that is already initialized must be finalized first, because its
  // pointers are overwritten here without being freed.
  const char *const METHOD_NAME = "DDS_XMLDataReader_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || xmlTopicName == ((void *)0) || context == ((void *)0), return 0);
  // Constructs the record in place, filterParameters included, before anything uses it. The fields
  // are then set to null or a default so that an early finalize finds no stray pointers.
  new (self) DDS_XMLDataReader();
  self->multiplicity = 1;
  self->topicRef = nullptr;
  self->topicName = nullptr;
  self->filterKind = DDS_XMLDataReader_FILTER_NONE;
  self->filteredTopicName = nullptr;
  self->filterExpression = nullptr;
  // When this fails there is no base object to finalize and the strings are still null, so only
  // the parameter sequence is released, not the whole reader.
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Reader object");
    DDS_StringSeq_finalize(&self->filterParameters);
    return 0;
  }
  // From here on the base object exists, so a failure goes through the full finalize. The caller
  // must then only release the memory and not finalize again.
  if (!initializeEndpoint(METHOD_NAME, &self->parent, "subscriber", &kReaderParent_ss, multiplicity, xmlTopicName,
                          "Duplicate XMLTopic name string", &self->multiplicity, &self->topicRef, &self->topicName,
                          context)) {
    DDS_XMLDataReader_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLDataReader_finalize(DDS_XMLDataReader *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataReader_finalize", self == ((void *)0), return);
  // The reader owns these three strings and the parameter sequence. topicName is only set to null,
  // since it points to the name held by the topic. The base object is finalized last, after the
  // reader's own parts.
  DDS_String_free(self->topicRef);
  self->topicRef = nullptr;
  DDS_String_free(self->filteredTopicName);
  self->filteredTopicName = nullptr;
  DDS_String_free(self->filterExpression);
  self->filterExpression = nullptr;
  DDS_StringSeq_finalize(&self->filterParameters);
  self->topicName = nullptr;
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLDataReader_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_new";
  // Only attr is tested here. A missing topic_ref attribute arrives as a null xmlTopicName and is
  // refused by the precondition in initialize.
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLDataReader *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLDataReader", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  // A failed initialize has already cleaned up what it built, so only the structure's memory is
  // left to free.
  if (!DDS_XMLDataReader_initialize(self, extensionClass, parentObject,
                                    DDS_XMLHelper_get_attribute_value(attr, "name"),
                                    DDS_XMLHelper_get_attribute_value(attr, "multiplicity"),
                                    DDS_XMLHelper_get_attribute_value(attr, "topic_ref"), context)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Reader object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  // The parser handles the element through its base object. The delete function and the tag
  // callbacks cast this pointer back to the reader, which requires parent to stay the first
  // member.
  return &self->parent;
}

void DDS_XMLDataReader_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataReader_delete", self == ((void *)0), return);
  DDS_XMLDataReader *reader = reinterpret_cast<DDS_XMLDataReader *>(self);
  DDS_XMLDataReader_finalize(reader);
  QEXOsapiHeap_freeStructure(reader);
}

// Reacts to the filter tag alone; the expression and param tags inside it carry their data as text
// and are picked up when they end.
void DDS_XMLDataReader_on_start_tag(DDS_XMLObject *self, const char *tag_name, const char **attr,
                                    DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_on_start_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME, self == ((void *)0) || context == ((void *)0), return);
  if (tag_name == nullptr || std::strcmp(tag_name, "filter") != 0) {
    return;
  }
  DDS_XMLDataReader *reader = reinterpret_cast<DDS_XMLDataReader *>(self);
  // A filter without a name attribute, or a call without attributes, gets the name "filtered".
  const char *filterName = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "name") : nullptr;
  if (filterName == nullptr) {
    filterName = "filtered";
  }
  const char *kind = attr != nullptr ? DDS_XMLHelper_get_attribute_value(attr, "kind") : nullptr;
  const size_t refLength = std::strlen(reader->topicRef);
  const size_t nameLength = std::strlen(filterName);
  // Builds topicRef::filterName. With "Square" and "filtered" the length is 6 + 2 + 8 = 16
  // characters; the terminator is not counted, so the allocation has to add room for it.
  char *filtered = DDS_String_alloc(refLength + 2 + nameLength);
  if (filtered == nullptr) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "FilteredTopicName string allocation");
    context->error = 1;
    return;
  }
  std::memcpy(filtered, reader->topicRef, refLength);
  std::memcpy(filtered + refLength, "::", 2);
  // One byte more than the name's length is copied, which brings the terminating null along.
  std::memcpy(filtered + refLength + 2, filterName, nameLength + 1);
  // The new name is complete before the old one is freed, so a second filter element replaces the
  // first one's name, and a failed allocation above leaves it untouched.
  DDS_String_free(reader->filteredTopicName);
  reader->filteredTopicName = filtered;
  // Without a kind attribute filterKind keeps its value. For a first filter that is FILTER_NONE,
  // so the reader has a filtered topic name but does not report a filter.
  if (kind == nullptr) {
    return;
  }
  if (std::strcmp(kind, "builtin.sql") == 0) {
    reader->filterKind = DDS_XMLDataReader_FILTER_SQL;
  } else if (std::strcmp(kind, "builtin.stringMatch") == 0) {
    reader->filterKind = DDS_XMLDataReader_FILTER_STRING_MATCH;
  } else {
    // An unrecognized kind is stored as well as reported: has_filter then gives 0 and
    // get_filter_name gives null, just as for a reader with no filter.
    reader->filterKind = DDS_XMLDataReader_FILTER_UNKNOWN;
    DDSLog_error(kSubmodule, "DDS_XMLDataReader_on_start_tag", &QEXXML_LOG_PARSER_PARSE_FAILURE_ds,
                 DDS_XMLContext_get_current_line_number(context), "filter kind not valid");
    context->error = 1;
  }
}

void DDS_XMLDataReader_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_on_end_tag";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || tag_name == ((void *)0) || element_text == ((void *)0) ||
                          context == ((void *)0),
                      return);
  DDS_XMLDataReader *reader = reinterpret_cast<DDS_XMLDataReader *>(self);
  if (std::strcmp(tag_name, "expression") == 0) {
    // A later expression replaces an earlier one, so the last one in the element counts.
    if (!replaceString(&reader->filterExpression, element_text)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Duplicate expression value");
      context->error = 1;
      return;
    }
    // An empty expression switches the filter off. This works because the enclosing filter's start
    // tag, which sets the kind, comes before the end of the expression; the expression and the
    // filtered topic name stay stored.
    if (element_text[0] == '\0') {
      reader->filterKind = DDS_XMLDataReader_FILTER_NONE;
    }
  } else if (std::strcmp(tag_name, "param") == 0) {
    DDS_StringSeq *parameters = &reader->filterParameters;
    const DDS_Long n = DDS_StringSeq_get_length(parameters);
    // The maximum doubles, so that many parameters cost no quadratic copying.
    const DDS_Long maximum = DDS_StringSeq_get_maximum(parameters);
    // Spare room is used first. Otherwise 0 parameters grow to a maximum of 8 and 8 grow to 16;
    // above half of INT32_MAX the maximum becomes INT32_MAX, because 2 * n would no longer fit.
    const DDS_Long grown = n + 1 <= maximum ? maximum : (n < 4 ? 8 : (n > INT32_MAX / 2 ? INT32_MAX : 2 * n));
    if (n == INT32_MAX || !DDS_StringSeq_ensure_length(parameters, n + 1, grown)) {
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Ensure length of parameter sequence");
      context->error = 1;
      return;
    }
    char *copy = DDS_String_dup(element_text);
    if (copy == nullptr) {
      // The length was already raised to n + 1, so it is set back; otherwise the sequence would
      // end in an element that has no value from the document.
      DDS_StringSeq_set_length(parameters, n);
      DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_ANY_FAILURE_s, "Duplicate parameter value");
      context->error = 1;
      return;
    }
    // Index n is the element just added, so parameters keep document order. Whatever string the
    // slot already holds is freed before the copy takes its place.
    char **slot = DDS_StringSeq_get_reference(parameters, n);
    DDS_String_free(*slot);
    *slot = copy;
  } else if (std::strcmp(tag_name, "data_reader") == 0) {
    // The topic name was put into the context at creation; clearing it stops elements parsed after
    // this reader from being tied to its topic.
    context->currentTopicName = nullptr;
  }
}

// A silent test by tag, for callers that expect other kinds of element; the narrow function below
// logs a warning for the same mismatch.
DDS_Boolean DDS_XMLDataReader_isXmlDataReaderObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataReader_isXmlDataReaderObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "data_reader") ? 1 : 0;
}

DDS_XMLDataReader *DDS_XMLDataReader_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  if (!DDS_XMLObject_tagIsI(xmlObject, "data_reader")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotAReader_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  // The cast is valid only because the tag was checked first: it is the tag that tells which
  // structure surrounds the base object.
  return reinterpret_cast<DDS_XMLDataReader *>(xmlObject);
}

DDS_UnsignedLong DDS_XMLDataReader_get_multiplicity(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDataReader_get_multiplicity", self == nullptr, "self", return 0);
  return self->multiplicity;
}

const char *DDS_XMLDataReader_get_xml_topic_name(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDataReader_get_xml_topic_name", self == nullptr, "self",
                        return nullptr);
  // This is the text of topic_ref, the key used to find the topic in the participant, and not the
  // topic name found through it. The reader keeps ownership of the string.
  return self->topicRef;
}

DDS_XMLParticipant *DDS_XMLDataReader_get_parent_xml_participant(DDS_XMLDataReader *self) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_get_parent_xml_participant";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  // The participant is not stored in the reader; it is found anew through the parent links on each
  // call.
  return participantOf(METHOD_NAME, &self->parent, "subscriber", &kReaderParent_ss);
}

DDS_XMLObject *DDS_XMLDataReader_getXmlDataReaderQos(DDS_XMLDataReader *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataReader_getXmlDataReaderQos", self == ((void *)0), return nullptr);
  return firstChildWithEither(&self->parent, "datareader_qos", "reader_qos");
}

DDS_Boolean DDS_XMLDataReader_isQosPresent(DDS_XMLDataReader *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataReader_isQosPresent", self == ((void *)0), return 0);
  return DDS_XMLDataReader_getXmlDataReaderQos(self) != nullptr ? 1 : 0;
}

DDS_Boolean DDS_XMLDataReader_get_datareader_qos(DDS_XMLDataReader *self, DDS_DataReaderQos *datareader_qos) {
  const char *const METHOD_NAME = "DDS_XMLDataReader_get_datareader_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, datareader_qos == nullptr, "datareader_qos", return 0);
  // Hands over the reader's own QoS child, which may be null, together with a function that asks
  // the document root for the default QoS for the resolved topic name. It uses topicName and not
  // topicRef, so the reader must have been initialized fully.
  return DDS_XMLEntityQos_getI(
      METHOD_NAME, &self->parent, DDS_XMLDataReader_getXmlDataReaderQos(self), DDS_XMLDataReaderQos_get_dds_qos,
      [self](DDS_XMLDds *root) { return DDS_XMLDds_getDefaultDatareaderQos(root, self->topicName); },
      datareader_qos, &QEX_LOG_ANY_FAILURE_s, "DataReaderQos", "Copy DataReaderQos");
}

DDS_Boolean DDS_XmlDataReader_has_filter(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XmlDataReader_has_filter", self == nullptr, "self", return 0);
  // Only the two recognized kinds count. A stored expression or filtered topic name does not make
  // a filter by itself.
  return self->filterKind == DDS_XMLDataReader_FILTER_SQL || self->filterKind == DDS_XMLDataReader_FILTER_STRING_MATCH
             ? 1
             : 0;
}

const char *DDS_XmlDataReader_get_filter_name(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XmlDataReader_get_filter_name", self == nullptr, "self", return nullptr);
  // Maps the kind to the name of the matching built-in filter; FILTER_NONE and FILTER_UNKNOWN both
  // end in the default and give null.
  switch (self->filterKind) {
    case DDS_XMLDataReader_FILTER_SQL:
      return DDS_SQLFILTER_NAME;
    case DDS_XMLDataReader_FILTER_STRING_MATCH:
      return DDS_STRINGMATCHFILTER_NAME;
    default:
      return nullptr;
  }
}

const char *DDS_XmlDataReader_get_filter_expression(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XmlDataReader_get_filter_expression", self == nullptr, "self",
                        return nullptr);
  return self->filterExpression;
}

DDS_StringSeq *DDS_XmlDataReader_get_filter_parameters(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XmlDataReader_get_filter_parameters", self == nullptr, "self",
                        return nullptr);
  // Returns the reader's own sequence and not a copy, so changes made through the pointer alter
  // the reader, and the pointer must not be used after finalize.
  return &self->filterParameters;
}

const char *DDS_XmlDataReader_get_filtered_topic_name(DDS_XMLDataReader *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XmlDataReader_get_filtered_topic_name", self == nullptr, "self",
                        return nullptr);
  // Null until a filter start tag has been handled. It can be set while has_filter gives 0, so the
  // filter kind should be asked first.
  return self->filteredTopicName;
}

// ---------------------------------------------------------------------------------------------
// Data writer
// ---------------------------------------------------------------------------------------------

DDS_Boolean DDS_XMLDataWriter_initialize(DDS_XMLDataWriter *self, DDS_XMLExtensionClass *extensionClass,
                                         DDS_XMLObject *parentObject, const char *name, const char *multiplicity,
                                         const char *xmlTopicName, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDataWriter_initialize";
  DDSLog_precondition(kSubmodule, METHOD_NAME,
                      self == ((void *)0) || xmlTopicName == ((void *)0) || context == ((void *)0), return 0);
  // As for the reader, the memory is taken as raw and the fields get harmless values before any
  // step that can fail.
  new (self) DDS_XMLDataWriter();
  self->multiplicity = 1;
  self->topicRef = nullptr;
  self->topicName = nullptr;
  // Unlike the reader, a writer has no parameter sequence, so there is nothing to release when its
  // base object fails.
  if (!DDS_XMLObject_initialize(&self->parent, extensionClass, parentObject, name, nullptr)) {
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Writer object");
    return 0;
  }
  // The group element for a writer is publisher; otherwise the steps match the reader's, and a
  // failure after this point needs the full finalize.
  if (!initializeEndpoint(METHOD_NAME, &self->parent, "publisher", &kWriterParent_ss, multiplicity, xmlTopicName,
                          "Duplicate XMLTopic name", &self->multiplicity, &self->topicRef, &self->topicName,
                          context)) {
    DDS_XMLDataWriter_finalize(self);
    return 0;
  }
  return 1;
}

void DDS_XMLDataWriter_finalize(DDS_XMLDataWriter *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_finalize", self == ((void *)0), return);
  // topicRef is the writer's own copy and is freed; topicName belongs to the topic and is only
  // forgotten.
  DDS_String_free(self->topicRef);
  self->topicRef = nullptr;
  self->topicName = nullptr;
  DDS_XMLObject_finalize(&self->parent);
}

DDS_XMLObject *DDS_XMLDataWriter_new(DDS_XMLExtensionClass *extensionClass, DDS_XMLObject *parentObject,
                                     const char **attr, DDS_XMLContext *context) {
  const char *const METHOD_NAME = "DDS_XMLDataWriter_new";
  DDSLog_precondition(kSubmodule, METHOD_NAME, attr == ((void *)0), return nullptr);
  DDS_XMLDataWriter *self = nullptr;
  if (QEXOsapiHeap_allocateStructureOrLog(&self, "struct DDS_XMLDataWriter", DDSLog_g_module, kSubmodule,
                                          METHOD_NAME) == nullptr) {
    return nullptr;
  }
  if (!DDS_XMLDataWriter_initialize(self, extensionClass, parentObject,
                                    DDS_XMLHelper_get_attribute_value(attr, "name"),
                                    DDS_XMLHelper_get_attribute_value(attr, "multiplicity"),
                                    DDS_XMLHelper_get_attribute_value(attr, "topic_ref"), context)) {
    // Initialize has cleaned up by now, so finalizing here would release the base object twice.
    DDSLog_error(kSubmodule, METHOD_NAME, &QEX_LOG_INIT_FAILURE_s, "XML Writer object");
    QEXOsapiHeap_freeStructure(self);
    return nullptr;
  }
  return &self->parent;
}

void DDS_XMLDataWriter_delete(DDS_XMLObject *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_delete", self == ((void *)0), return);
  DDS_XMLDataWriter *writer = reinterpret_cast<DDS_XMLDataWriter *>(self);
  DDS_XMLDataWriter_finalize(writer);
  QEXOsapiHeap_freeStructure(writer);
}

// Does nothing, as a writer takes no data from nested start tags, but it must exist: an element
// class cannot be created with a null start tag operation.
void DDS_XMLDataWriter_on_start_tag(DDS_XMLObject *, const char *, const char **, DDS_XMLContext *) {}

void DDS_XMLDataWriter_on_end_tag(DDS_XMLObject *self, const char *tag_name, const char *element_text,
                                  DDS_XMLContext *context) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_on_end_tag",
                      self == ((void *)0) || tag_name == ((void *)0) || element_text == ((void *)0) ||
                          context == ((void *)0),
                      return);
  // Other end tags are ignored; only the writer's own one ends the span in which its topic name is
  // current.
  if (std::strcmp(tag_name, "data_writer") == 0) {
    context->currentTopicName = nullptr;
  }
}

DDS_Boolean DDS_XMLDataWriter_isXmlDataWriterObject(DDS_XMLObject *xmlObject) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_isXmlDataWriterObject", xmlObject == ((void *)0), return 0);
  return DDS_XMLObject_tagIsI(xmlObject, "data_writer") ? 1 : 0;
}

DDS_XMLDataWriter *DDS_XMLDataWriter_narrow(DDS_XMLObject *xmlObject) {
  const char *const METHOD_NAME = "DDS_XMLDataWriter_narrow";
  DDSLog_precondition(kSubmodule, METHOD_NAME, xmlObject == ((void *)0), return nullptr);
  // A mismatch is a warning and a null result, not an error in the parse context, so the caller
  // decides whether it matters.
  if (!DDS_XMLObject_tagIsI(xmlObject, "data_writer")) {
    DDSLog_warning(kSubmodule, METHOD_NAME, &kNotAWriter_ss, METHOD_NAME, DDS_XMLObject_nameOrEmptyI(xmlObject));
    return nullptr;
  }
  return reinterpret_cast<DDS_XMLDataWriter *>(xmlObject);
}

DDS_UnsignedLong DDS_XMLDataWriter_get_multiplicity(DDS_XMLDataWriter *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDataWriter_get_multiplicity", self == nullptr, "self", return 0);
  return self->multiplicity;
}

const char *DDS_XMLDataWriter_get_xml_topic_name(DDS_XMLDataWriter *self) {
  DDSLog_checkParameter(kSubmodule, "DDS_XMLDataWriter_get_xml_topic_name", self == nullptr, "self",
                        return nullptr);
  return self->topicRef;
}

DDS_XMLParticipant *DDS_XMLDataWriter_get_parent_xml_participant(DDS_XMLDataWriter *self) {
  const char *const METHOD_NAME = "DDS_XMLDataWriter_get_parent_xml_participant";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return nullptr);
  return participantOf(METHOD_NAME, &self->parent, "publisher", &kWriterParent_ss);
}

DDS_XMLObject *DDS_XMLDataWriter_getXmlDataWriterQos(DDS_XMLDataWriter *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_getXmlDataWriterQos", self == ((void *)0), return nullptr);
  // Both spellings of the tag are accepted, and the first such child in sibling order is used even
  // if more follow.
  return firstChildWithEither(&self->parent, "datawriter_qos", "writer_qos");
}

DDS_Boolean DDS_XMLDataWriter_isQosPresent(DDS_XMLDataWriter *self) {
  DDSLog_precondition(kSubmodule, "DDS_XMLDataWriter_isQosPresent", self == ((void *)0), return 0);
  return DDS_XMLDataWriter_getXmlDataWriterQos(self) != nullptr ? 1 : 0;
}

DDS_Boolean DDS_XMLDataWriter_get_datawriter_qos(DDS_XMLDataWriter *self, DDS_DataWriterQos *datawriter_qos) {
  const char *const METHOD_NAME = "DDS_XMLDataWriter_get_datawriter_qos";
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, self == nullptr, "self", return 0);
  DDSLog_checkParameter(kSubmodule, METHOD_NAME, datawriter_qos == nullptr, "datawriter_qos", return 0);
  // Same scheme as for the reader: the writer's own QoS child or null, plus a function that looks
  // up the writer default for topicName when called. It captures the self pointer, so it must not
  // outlive the writer.
  return DDS_XMLEntityQos_getI(
      METHOD_NAME, &self->parent, DDS_XMLDataWriter_getXmlDataWriterQos(self), DDS_XMLDataWriterQos_get_dds_qos,
      [self](DDS_XMLDds *root) { return DDS_XMLDds_getDefaultDatawriterQos(root, self->topicName); },
      datawriter_qos, &QEX_LOG_ANY_FAILURE_s, "DataWriterQos", "Copy DataWriterQos");
}
