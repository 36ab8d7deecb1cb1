// The data reader record. The presentation layer allocates it with every presentation reader,
// followed by the application's user object.
#pragma once

#include "api/domain/entity.h"
#include "api/domain/participant_modules.h"
#include "containers/worker.h"
#include "korvane/dds_data_reader.h"
#include "korvane/dds_domain_participant_listener.h"
#include "korvane/dds_transport_qos.h"
#include "korvane/dds_user_object.h"

struct PRESPsReader;
struct DDS_Subscriber;
struct DDS_TopicDescription;

struct DDS_DataReader {
  DDS_DomainEntity _entity{};
  PRESPsReader *_presentationReader{};
  DDS_Subscriber *_subscriber{};
  // The description read: a content-filtered topic when the application named one.
  DDS_TopicDescription *_topicDescription{};
  // The participant's monitoring listener, or null.
  DDS_MonitoringListener *_monitoringListener{};
  // Copied by value; all null when none was given.
  DDS_DataReaderListener _listener{};
  // The values that decide the reader's transports and identity, which set_qos refuses to change.
  DDS_TransportSelectionQosPolicy _transportSelection;
  DDS_TransportUnicastQosPolicy _unicast;
  // As the QoS conversion resolved it.
  DDS_TransportMulticastQosPolicy _multicast;
  DDS_TransportEncapsulationQosPolicy _encapsulation;
  DDS_Boolean _vendorSpecificEntity{};
  DDS_Boolean _metaEntity{};
  DDS_Boolean _statelessEntity{};
  // Its topic queries go out on the secure built-in service-request writer.
  DDS_Boolean _secureServiceRequest{};
  // Numbers the reader's topic queries; guarded by the reader's area.
  REDAAtomicLongLong _topicQueryCount{};

  DDS_DataReader() = default;
  DDS_DataReader(const DDS_DataReader &) = delete;
  DDS_DataReader &operator=(const DDS_DataReader &) = delete;
};

// The allocation size and alignment of a data reader with the data_reader_user_object settings.
DDS_Long DDS_DataReader_calculate_user_object_sizeI(const DDS_UserObjectSettings_t *settings);
DDS_Long DDS_DataReader_calculate_user_object_alignmentI(const DDS_UserObjectSettings_t *settings);

struct DDS_DataReaderQos;
struct DDS_DataReaderProtocolQosPolicy;
struct PRESSampleInfo;

// The reader's built-in entity kinds: readers of a topic without key, and with one; and the
// kinds an isolated reader asks for instead.
inline constexpr DDS_Long DDS_DATAREADER_ISOLATED_NO_KEY_KIND = 0x3C;
inline constexpr DDS_Long DDS_DATAREADER_ISOLATED_KEY_KIND = 0x3D;

// A new reader of the subscriber on topic (a topic or the related topic of a content-filtered
// topic) with a complete, consistent QoS; *autoenable tells whether the caller enables it now.
// Null on failure, logged.
DDS_DataReader *DDS_DataReader_createI(DDS_Boolean *autoenable, DDS_Subscriber *subscriber,
                                       DDS_TopicDescription *topic, DDS_DataReaderQos *qos,
                                       const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                       DDS_Long requested_entity_kind, DDS_MonitoringListener *monitoring_listener);
// The presentation reader for the QoS, with the multicast policy the QoS conversion resolved.
PRESPsReader *DDS_DataReader_create_presentation_readerI(DDS_TransportMulticastQosPolicy *multicast,
                                                         DDS_Boolean *autoenable, DDS_Subscriber *subscriber,
                                                         DDS_TopicDescription *topic, DDS_DataReaderQos *qos,
                                                         const DDS_DataReaderListener *listener, DDS_StatusMask mask,
                                                         DDS_Long requested_entity_kind);
// rtps_object_id << 8 with the entity-kind octet of the topic's key kind and the protocol
// flags (or the requested kind where the flags let it stand); 0 when the key kind is unknown.
DDS_UnsignedLong DDS_DataReader_generateObjectId(DDS_TopicDescription *topic, DDS_Long requested_entity_kind,
                                                 const DDS_DataReaderProtocolQosPolicy *protocol);
// The entity operations of a reader.
DDS_ReturnCode_t DDS_DataReader_enableI(DDS_Entity *self);
DDS_Boolean DDS_DataReader_is_enabledI(DDS_Entity *self);
DDS_InstanceHandle_t DDS_DataReader_get_instance_handleI(DDS_Entity *self);
// Destroys the presentation reader (the record goes with it); a null reader gives OK.
DDS_ReturnCode_t DDS_DataReader_deleteI(DDS_DataReader *self);
// The finalize entry of the factory's reader finalizer: the wrapper-release callback of
// finalize_record (a PRESPsServiceEntityFinalizer) for a user reader, then the reader's own parts.
void DDS_DataReader_finalizeI(void *finalize_record, void *reader_record, REDAWorker *worker);
// 2 when the reader protects its keys, 1 when it protects its payload only, else 0.
DDS_ReturnCode_t DDS_DataReader_get_data_protection_kindI(DDS_DataReader *self, DDS_Long *protection_kind);
// Whether the reader's topic description has that endpoint type name.
DDS_Boolean DDS_DataReader_check_type_nameI(DDS_DataReader *self, const char *type_name);
PRESPsReader *DDS_DataReader_get_presentation_readerI(DDS_DataReader *self);
// The orderings of the two built-in indexes.
int DDS_DataReader_compare_sequence_numberI(const PRESSampleInfo *left, const PRESSampleInfo *right);
int DDS_DataReader_compare_guid_and_sequence_numberI(const PRESSampleInfo *left, const PRESSampleInfo *right);
// Stores the read token (the reader, the received-data array) in the lent info sequence.
void DDS_DataReader_record_loanI(DDS_DataReader *self, void **received_data, DDS_SampleInfoSeq *info_seq);
