// What the two-process benchmarks on the public interface share: the participant QoS of one side
// (one transport alone on the test's port block, its peer on loopback, a quick first
// announcement), a reliable KEEP_ALL reader, the match test of a writer and a reader, and the
// end of a side's participant.
#pragma once

#include <cstdint>

#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_data_reader_listener.h"
#include "korvane/dds_data_writer_listener.h"
#include "korvane/dds_datareader_qos.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_participant_deletion.h"
#include "korvane/dds_status_mask.h"
#include "korvane/dds_string_seq.h"
#include "korvane/dds_subscriber.h"
#include "korvane/dds_topic.h"

namespace korvane::test {

// The participant QoS of a side: the transports of transportMask alone, peer its only initial peer.
inline void BenchPair_participantQos(DDS_DomainParticipantQos *qos, DDS_DomainParticipantFactory *factory,
                                     uint32_t portBase, DDS_Long transportMask, const char *peer) {
  initializeTestParticipantQos(qos, factory, portBase);
  qos->transport_builtin.mask = transportMask;
  DDS_StringSeq_from_string_array(&qos->discovery.initial_peers, &peer, 1);
  qos->discovery_config.min_initial_participant_announcement_period = {0, 100000000};
  qos->discovery_config.max_initial_participant_announcement_period = {0, 300000000};
}

// A reliable KEEP_ALL reader of topic; its listener hears of data when there is one.
inline DDS_DataReader *BenchPair_reliableReader(DDS_Subscriber *subscriber, DDS_Topic *topic,
                                                const DDS_DataReaderListener *listener) {
  DDS_DataReaderQos q;
  DDS_DataReaderQos_initialize(&q);
  q.reliability.kind = DDS_RELIABLE_RELIABILITY_QOS;
  q.history.kind = DDS_KEEP_ALL_HISTORY_QOS;
  DDS_DataReader *r = DDS_Subscriber_create_datareader(subscriber, DDS_Topic_as_topicdescription(topic), &q, listener,
                                                       listener != nullptr ? DDS_DATA_AVAILABLE_STATUS
                                                                           : DDS_STATUS_MASK_NONE);
  DDS_DataReaderQos_finalize(&q);
  return r;
}

// True once the writer and the reader each count a match.
inline bool BenchPair_matched(DDS_DataWriter *w, DDS_DataReader *r) {
  DDS_PublicationMatchedStatus pub;
  DDS_SubscriptionMatchedStatus sub;
  return DDS_DataWriter_get_publication_matched_status(w, &pub) == DDS_RETCODE_OK &&
         DDS_DataReader_get_subscription_matched_status(r, &sub) == DDS_RETCODE_OK && pub.current_count >= 1 &&
         sub.current_count >= 1;
}

// Deletes the participant with everything in it (when there is one) and finalizes the factory.
inline void BenchPair_destroy(DDS_DomainParticipantFactory *factory, DDS_DomainParticipant **participant) {
  if (*participant != nullptr) {
    DDS_DomainParticipant_delete_contained_entities(*participant);
    DDS_DomainParticipantFactory_delete_participant(factory, *participant);
  }
  *participant = nullptr;
  DDS_DomainParticipantFactory_finalize_instance();
}

}  // namespace korvane::test
