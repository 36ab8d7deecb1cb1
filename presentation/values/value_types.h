// The small value types that the presentation layer passes between the participant, the
// publish/subscribe service, discovery and the function interface: GUIDs held as octets, the
// identity of an original writer, what a writer-side content filter is told of a sample, endpoint
// security defaults, entity names, locator lists, transport information, transport encapsulation
// lists and the three generic sequence forms. Every operation works on caller-owned storage, takes
// no lock and allocates nothing unless said.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cdr/sequence_header.h"
#include "containers/sequence_number.h"
#include "netio/locator.h"
#include "rtps/guid.h"
#include "korvane/presentation/value_types.h"

struct QEXNetioConfigurator;
struct REDAWorker;
struct ZOVA_Transport_Plugin;

// ---------------------------------------------------------------------------------------------
// The identity of the original (virtual) writer of a sample. The unknown identity is the zero GUID
// with sequence number {-1, 0xFFFFFFFF}.
// ---------------------------------------------------------------------------------------------
struct PRESOriginalWriterInfo {
  MIGRtpsGuid writerGuid;
  REDASequenceNumber sn;
};

bool PRESOriginalWriterInfo_equal(const PRESOriginalWriterInfo *identity1, const PRESOriginalWriterInfo *identity2);
bool PRESOriginalWriterInfo_isUnknown(const PRESOriginalWriterInfo *identity);

// What a writer-side content filter is told about one sample.
struct PRESFilterSampleInfo {
  PRESOctetGuid relatedOriginalVirtualWriterGuid;
  REDASequenceNumber relatedOriginalVirtualSn;
  PRESOctetGuid relatedSourceGuid;
  PRESOctetGuid relatedReaderGuid;
  int32_t priority;
};

void PRESFilterSampleInfo_initialize(PRESFilterSampleInfo *self, const MIGRtpsGuid *relatedOriginalVirtualWriterGuid,
                                     const REDASequenceNumber *relatedOriginalVirtualSn,
                                     const MIGRtpsGuid *relatedSourceGuid, const MIGRtpsGuid *relatedReaderGuid,
                                     int32_t priority);

// The endpoint security attributes and the plug-in's; both zero is the default.
struct PRESEndpointSecurity {
  uint32_t endpointSecurityAttributes;
  uint32_t pluginEndpointSecurityAttributes;
};

bool PRESEndpointSecurity_isDefault(const PRESEndpointSecurity *sec);

// ---------------------------------------------------------------------------------------------
// Entity names: each a heap string of at most 255 characters, or null. A copy's destination holds
// a 256-octet buffer for each name it receives.
// ---------------------------------------------------------------------------------------------
constexpr size_t PRES_ENTITY_NAME_BUFFER_SIZE = 256;

struct PRESEntityNameQosPolicy {
  char *name;
  char *roleName;
};

int PRESEntityNameQosPolicy_compare(const PRESEntityNameQosPolicy *lp, const PRESEntityNameQosPolicy *rp);
bool PRESEntityNameQosPolicy_copy(PRESEntityNameQosPolicy *self, const PRESEntityNameQosPolicy *src);

// ---------------------------------------------------------------------------------------------
// Locator lists. Endpoint lists hold 16 locators; the participant's two multicast lists hold 4 and
// have a type of their own, so that a 4-room list is never taken for a 16-room one. The operations
// serve both; a copy refuses a source count that does not fit the destination's room.
// ---------------------------------------------------------------------------------------------
constexpr int32_t PRES_LOCATOR_LIST_MAX_SIZE = 16;
constexpr int32_t PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE = 4;

struct PRESLocatorQosPolicy {
  int32_t count;
  QEXNetioLocator locators[PRES_LOCATOR_LIST_MAX_SIZE];
};

struct PRESMulticastLocatorQosPolicy {
  int32_t count;
  QEXNetioLocator locators[PRES_MULTICAST_LOCATOR_LIST_MAX_SIZE];
};

int PRESLocatorQosPolicy_compare(const PRESLocatorQosPolicy *left, const PRESLocatorQosPolicy *right);
int PRESLocatorQosPolicy_compare(const PRESMulticastLocatorQosPolicy *left,
                                 const PRESMulticastLocatorQosPolicy *right);
bool PRESLocatorQosPolicy_copy(PRESLocatorQosPolicy *to, const PRESLocatorQosPolicy *from);
bool PRESLocatorQosPolicy_copy(PRESMulticastLocatorQosPolicy *to, const PRESMulticastLocatorQosPolicy *from);
bool PRESLocatorQosPolicy_copy(PRESMulticastLocatorQosPolicy *to, const PRESLocatorQosPolicy *from);
bool PRESLocatorQosPolicy_copy(PRESLocatorQosPolicy *to, const PRESMulticastLocatorQosPolicy *from);
bool PRESLocatorQosPolicy_containsAddress(const PRESLocatorQosPolicy *self, int32_t kind, const uint8_t *address);
bool PRESLocatorQosPolicy_containsAddress(const PRESMulticastLocatorQosPolicy *self, int32_t kind,
                                          const uint8_t *address);
bool PRESLocatorQosPolicy_isRemoteHost(const PRESLocatorQosPolicy *self, QEXNetioConfigurator *configurator,
                                       REDAWorker *worker);
bool PRESLocatorQosPolicy_isRemoteHost(const PRESMulticastLocatorQosPolicy *self,
                                       QEXNetioConfigurator *configurator, REDAWorker *worker);

// A locator list with a flag that marks it as derived rather than given.
struct PRESLocatorDerivableQosPolicy {
  int32_t isDerived;
  PRESLocatorQosPolicy value;
};

bool PRESLocatorDerivableQosPolicy_copy(PRESLocatorDerivableQosPolicy *to, const PRESLocatorDerivableQosPolicy *from);

struct PRESTransportInfoSeq {
  uint32_t _maximum;
  uint32_t _length;
  PRESTransportInfo *_buffer;
};

int PRESTransportInfoSeq_compare(const PRESTransportInfoSeq *left, const PRESTransportInfoSeq *right);

// ---------------------------------------------------------------------------------------------
// Transport encapsulation lists.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t PRES_TRANSPORT_ENCAPSULATION_MAX = 8;

struct PRESTransportEncapsulationProperty {
  int32_t allTransports;
  ZOVA_Transport_Plugin *transport;
  uint8_t transportKey[16];
  uint32_t encapsulationCount;
  uint16_t encapsulations[PRES_TRANSPORT_ENCAPSULATION_MAX];
};

struct PRESTransportEncapsulationPropertySeq {
  uint32_t _maximum;
  uint32_t _length;
  PRESTransportEncapsulationProperty *_buffer;
};

void PRESTransportEncapsulationProperty_initialize(PRESTransportEncapsulationProperty *entry);
// Adds the ids to the entry that matches the template (with merge), or to a new entry. A list
// without room for a new entry, or an entry already holding 8 ids, drops what does not fit and
// reports it through overflow (when given).
void PRESTransportEncapsulationPropertySeq_assertEntry(PRESTransportEncapsulationPropertySeq *seq,
                                                       const PRESTransportEncapsulationProperty *entryTemplate,
                                                       uint32_t idCount, const uint16_t *ids, bool merge,
                                                       bool *overflow);

// ---------------------------------------------------------------------------------------------
// The function interface's sequences, through their common header.
// ---------------------------------------------------------------------------------------------
// The element at index; an index past the length logs "index out of bounds" and answers element 0.
// A sequence with no element (length 0, or no buffer) answers null.
void *PRESDDSSequence_get(QEXCdrSequenceHeader *self, int32_t index, size_t elementSize);
void PRESDDSSequence_loanContiguous(QEXCdrSequenceHeader *self, void *buffer, uint32_t count);

// ---------------------------------------------------------------------------------------------
// Octet sequences.
// ---------------------------------------------------------------------------------------------
struct PRESSequenceOctet {
  uint32_t _maximum;
  uint32_t _length;
  uint8_t *_buffer;
};

int PRESSequenceOctet_compare(const PRESSequenceOctet *left, const PRESSequenceOctet *right);
bool PRESSequenceOctet_copy(PRESSequenceOctet *to, const PRESSequenceOctet *from);

// ---------------------------------------------------------------------------------------------
// Packed string sequences: strings with their terminators one after another in one heap buffer.
// ---------------------------------------------------------------------------------------------
struct PRESSequenceString {
  int32_t length;         // octets that hold strings
  uint32_t bufferLength;  // octets of the buffer
  char *buffer;
};

void PRESSequenceString_initialize(PRESSequenceString *self);
void PRESSequenceString_finalize(PRESSequenceString *self);
// On an allocation failure the destination is left empty (no buffer, both lengths 0).
bool PRESSequenceString_copy(PRESSequenceString *dst, const PRESSequenceString *src);
// The strings packed in the first `length` octets. A length that passes the buffer, or a last
// string without its terminator, makes the sequence malformed: logged, and 0 strings.
int PRESSequenceString_getStringCount(const PRESSequenceString *self);
