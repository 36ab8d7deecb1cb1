// The XML object of one QoS element (participant_qos, topic_qos, publisher_qos, subscriber_qos,
// datawriter_qos / writer_qos, datareader_qos / reader_qos, participant_factory_qos): the QoS
// structure of the element's kind, filled first from its base element or the kind's defaults and
// then from its policy elements, and the parse state through which the start-tag and end-tag
// readers route every member element to the end-element handler of its policy.
//
// Every policy element is read by one end-element handler (DDS_XMLQosEndElementHandler). The
// start-tag reader installs it when the policy element opens; the end-tag reader calls it for
// every end tag inside the policy element except the policy's own closing tag (for the four
// policies outside the closing list, that too). During the call _depth is the depth of the element
// that encloses the closing one: the member kind of that enclosing element is
// DDS_XMLQos_memberKindAtI(self, self->_depth), the kind of the closing element itself
// DDS_XMLQos_memberKindAtI(self, self->_depth + 1).
#pragma once

#include <cstdint>
#include <new>

#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_datawriter_qos.h"
#include "korvane/dds_factory_qos.h"
#include "korvane/dds_participant_qos.h"
#include "korvane/dds_publisher_qos.h"
#include "korvane/dds_qos_policy_id.h"
#include "korvane/dds_subscriber_qos.h"
#include "korvane/dds_topic_qos.h"
#include "korvane/dds_types.h"
#include "korvane/dds_xml_object.h"
#include "api/qos/qos_policy_id.h"
#include "api/xml/xml_discovery.h"
#include "api/xml/xml_entity_elements.h"
#include "api/xml/xml_partition_property.h"
#include "api/xml/xml_reliability_limits.h"
#include "xml/object.h"
#include "xml/parser.h"
#include "xml/save_context.h"

struct DDS_XMLQos;

// The kind of a QoS element, from its tag (compared without regard to case).
typedef int32_t DDS_XMLQosKind;
enum : int32_t {
  DDS_XML_PARTICIPANT_QOS = 0,
  DDS_XML_TOPIC_QOS = 1,
  DDS_XML_PUBLISHER_QOS = 2,
  DDS_XML_SUBSCRIBER_QOS = 3,
  DDS_XML_DATAWRITER_QOS = 4,
  DDS_XML_DATAREADER_QOS = 5,
  DDS_XML_PARTICIPANT_FACTORY_QOS = 6,
  DDS_XML_QOS_KIND_COUNT = 7,
};

// The boolean words of attributes: "true", "yes", "DDS_BOOLEAN_TRUE", "BOOLEAN_TRUE" (any case) or
// exactly "1" give 1; the false words or exactly "0" give 0; any other text -1.
int DDS_XMLQos_boolean_wordI(const char *text);

// The kind of a QoS element tag; -1 for any other tag.
DDS_XMLQosKind DDS_XMLQos_kind_from_tagI(const char *tag);

// The end-element handler of one policy element: the object, the tag of the element that closed,
// its trimmed and expanded text (never null) and the parse context. A refusal logs and sets the
// context's error flag.
typedef void (*DDS_XMLQosEndElementHandler)(DDS_XMLQos *self, const char *tag, const char *text,
                                            DDS_XMLContext *context);

// Nesting levels allowed inside a QoS element.
constexpr int32_t DDS_XMLQos_MAX_DEPTH = 10;
// One member-kind entry per depth 2 to DDS_XMLQos_MAX_DEPTH, plus one spare so that the entry of
// the closing element at the deepest level is still inside the array.
constexpr int32_t DDS_XMLQos_MEMBER_KIND_COUNT = 10;
// Capacity of the property reader's inline name and value buffers (with the terminator).
constexpr int32_t DDS_XMLQos_PROPERTY_BUFFER_SIZE = 2048;

// Member kinds that the handlers test (the full table is in the reader).
enum : int32_t {
  DDS_XMLQos_MEMBER_NONE = 0,
  DDS_XMLQos_MEMBER_ENCAPSULATIONS = 1,
  DDS_XMLQos_MEMBER_TRANSPORTS = 2,
  DDS_XMLQos_MEMBER_ENABLED_TRANSPORTS = 47,
  DDS_XMLQos_MEMBER_INITIAL_PEERS = 48,
  DDS_XMLQos_MEMBER_MULTICAST_RECEIVE_ADDRESSES = 49,
  DDS_XMLQos_MEMBER_ASYNCHRONOUS_PUBLISHER = 53,
  DDS_XMLQos_MEMBER_THREAD = 79,
  DDS_XMLQos_MEMBER_ASYNCHRONOUS_BATCH_THREAD = 80,
  DDS_XMLQos_MEMBER_TOPIC_QUERY_PUBLICATION_THREAD = 81,
  DDS_XMLQos_MEMBER_MAX_FLUSH_DELAY = 82,
  DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_RESOLUTION = 83,
  DDS_XMLQos_MEMBER_SOURCE_TIMESTAMP_TOLERANCE = 84,
  DDS_XMLQos_MEMBER_AUTOPURGE_UNREGISTERED_INSTANCES_DELAY = 85,
  DDS_XMLQos_MEMBER_MAX_DATA_AVAILABILITY_WAITING_TIME = 86,
  DDS_XMLQos_MEMBER_MAX_ENDPOINT_AVAILABILITY_WAITING_TIME = 87,
  DDS_XMLQos_MEMBER_KIND_MAX = 87,
};

// The member kind of a tag (0 for a tag outside the table).
int32_t DDS_XMLQos_member_kind_of_tagI(const char *tag);

// What opening a policy element does besides installing its handler.
enum : uint32_t {
  DDS_XMLQos_OPEN_RESET_SEQUENCE = 0x1,  // _appendToSequence = 0
  DDS_XMLQos_OPEN_PROPERTY = 0x2,        // the property reader's start state and its inherit attribute
};

// One row of the policy table: the policy element's tag, the QoS kinds that allow it (bit 1 << kind),
// the policy id stored in _currentPolicy, the handler (null while its reader does not exist) and
// the DDS_XMLQos_OPEN_* actions. Whether the end tag closes the policy is the closing list's matter.
struct DDS_XMLQosPolicyRow {
  const char *tag;
  uint32_t allowedKinds;
  DDS_QosPolicyId_t policyId;
  DDS_XMLQosEndElementHandler handler;
  uint32_t openActions;
};

// The policy table in the order the start-tag reader tests it, and its row count.
extern const DDS_XMLQosPolicyRow DDS_XMLQos_g_policyTable[];
extern const int32_t DDS_XMLQos_g_policyTableLength;
// The row for tag in a QoS element of kind; protocol and resource_limits pick their row by kind.
// Null when no row has the tag. *allowed tells whether kind is among the row's kinds.
const DDS_XMLQosPolicyRow *DDS_XMLQos_find_policy_rowI(const char *tag, DDS_XMLQosKind kind, bool *allowed);
// Whether tag ends a policy element (the 51-tag closing list).
bool DDS_XMLQos_is_closing_tagI(const char *tag);

struct DDS_XMLQos {
  DDS_XMLObject parent;

  int32_t _depth;
  char *topic_filter;  // owned; null when the element applies to every topic
  DDS_QosPolicyId_t _currentPolicy;
  int32_t _memberKinds[DDS_XMLQos_MEMBER_KIND_COUNT];  // entry d - 2 for depth d
  int32_t _publishModeTarget;  // discovery writer whose publish mode is read: 0 to 2
  DDS_XMLQosEndElementHandler _endElementHandler;
  int32_t _appendToSequence;

  // Marks of handlers that build one list entry out of several child elements.
  int32_t _sequenceElementOpen;
  int32_t listItemOpen;
  int32_t nestedItemOpen;

  // The property reader. Its two buffers of DDS_XMLQos_PROPERTY_BUFFER_SIZE characters are one
  // block, made for the first entry and released when the policy element closes (or at the
  // finalize); null outside a property element.
  char *_propertyName;
  char *_propertyValueBuffer;
  char *_propertyValue;  // _propertyValueBuffer or an owned DDS_String_alloc text
  int32_t _propertyPropagate;
  int32_t _propertyExpectingValue;
  int32_t _propertyInherit;

  DDS_Boolean isDefaultQos;
  int32_t _entityNameNilMask;  // 0x1 name, 0x2 role_name carried xsi:nil true
  DDS_XMLQosKind qosKind;

  DDS_Boolean _policyDefined[DDS_QOS_POLICY_COUNT];  // by DDS_QosPolicyId_to_indexI
  int32_t _policyDefinedLine[DDS_QOS_POLICY_COUNT];

  int32_t entityFactoryGiven;
  int32_t loggingGiven;
  int32_t multicastReceiveAddressesGiven;
  int32_t initialPeersGiven;

  // The QoS structure of qosKind, constructed with placement new before its initialize and
  // destroyed explicitly after its finalize.
  bool qosConstructed;
  union Qos {
    Qos() {}
    ~Qos() {}
    DDS_DomainParticipantQos participant;
    DDS_TopicQos topic;
    DDS_PublisherQos publisher;
    DDS_SubscriberQos subscriber;
    DDS_DataWriterQos writer;
    DDS_DataReaderQos reader;
    DDS_DomainParticipantFactoryQos factory;
  } qos;
};

// The member kind of the element open at depth (0 outside depths 2 to DDS_XMLQos_MAX_DEPTH + 1).
inline int32_t DDS_XMLQos_memberKindAtI(const DDS_XMLQos *self, int32_t depth) {
  if (self == nullptr || depth < 2 || depth - 2 >= DDS_XMLQos_MEMBER_KIND_COUNT) {
    return 0;
  }
  return self->_memberKinds[depth - 2];
}

// Creation and deletion: the new-object and delete-object callbacks of the QoS element classes.
DDS_XMLObject *DDS_XMLQos_new(QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent, const char **attr,
                              DDS_XMLContext *context);
DDS_Boolean DDS_XMLQos_initialize(DDS_XMLQos *self, QEXXMLExtensionClass *extensionClass, DDS_XMLObject *parent,
                                  const char *name, const char *baseName, const char *topicFilter,
                                  DDS_Boolean isDefaultQos, DDS_Boolean isDefaultParticipantFactoryProfile);
void DDS_XMLQos_finalize(DDS_XMLQos *self);
void DDS_XMLQos_delete(DDS_XMLObject *self);

// The start-tag and end-tag readers (the class callbacks).
void DDS_XMLQos_on_start_tag(DDS_XMLObject *self, const char *tag, const char **attributes, DDS_XMLContext *context);
void DDS_XMLQos_on_end_tag(DDS_XMLObject *self, const char *tag, const char *text, DDS_XMLContext *context);

// Makes the property reader's buffers unless it has them; false when they cannot be allocated.
bool DDS_XMLQos_ensure_property_buffersI(DDS_XMLQos *self);
// Releases the property reader's buffers and a value held on the heap; the pointers become null.
void DDS_XMLQos_release_property_buffersI(DDS_XMLQos *self);

const char *DDS_XMLQos_get_topic_filter(const DDS_XMLQos *self);
// The QoS element this one inherits from, or null.
DDS_XMLQos *DDS_XMLQos_find_base_qosI(DDS_XMLQos *self);

// The QoS structure of the object, or null (bad parameter) when the object is missing or of
// another kind.
DDS_DomainParticipantQos *DDS_XMLParticipantQos_get_dds_qos(DDS_XMLQos *self);
DDS_TopicQos *DDS_XMLTopicQos_get_dds_qos(DDS_XMLQos *self);
DDS_PublisherQos *DDS_XMLPublisherQos_get_dds_qos(DDS_XMLQos *self);
DDS_SubscriberQos *DDS_XMLSubscriberQos_get_dds_qos(DDS_XMLQos *self);
DDS_DataWriterQos *DDS_XMLDataWriterQos_get_dds_qos(DDS_XMLQos *self);
DDS_DataReaderQos *DDS_XMLDataReaderQos_get_dds_qos(DDS_XMLQos *self);
// Also copies entityFactoryGiven and loggingGiven, in this order, into givenFlags (two entries)
// when it is not null.
DDS_DomainParticipantFactoryQos *DDS_XMLParticipantFactoryQos_get_dds_qos(DDS_XMLQos *self, DDS_Long *givenFlags);

// The end-element handlers of the remaining policies read by this layer (defined in the
// policy-element sources; the others are declared in the headers included above).
void DDS_XMLQos_onEndDeadlineElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndDestinationOrderElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context);
void DDS_XMLQos_onEndDurabilityElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndDurabilityServiceElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context);
void DDS_XMLQos_onEndHistoryElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndLatencyBudgetElement(DDS_XMLQos *self, const char *tag, const char *text,
                                          DDS_XMLContext *context);
void DDS_XMLQos_onEndLifespanElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndLivelinessElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndOwnershipElement(DDS_XMLQos *self, const char *tag, const char *text, DDS_XMLContext *context);
void DDS_XMLQos_onEndOwnershipStrengthElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportPriorityElement(DDS_XMLQos *self, const char *tag, const char *text,
                                              DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportSelectionElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportUnicastElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportMulticastElement(DDS_XMLQos *self, const char *tag, const char *text,
                                               DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportBuiltinElement(DDS_XMLQos *self, const char *tag, const char *text,
                                             DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportMulticastMappingElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                      DDS_XMLContext *context);
void DDS_XMLQos_onEndTransportEncapsulationElement(DDS_XMLQos *self, const char *tag, const char *text,
                                                   DDS_XMLContext *context);
