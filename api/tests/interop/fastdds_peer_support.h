// What the two peers on the other independent implementation's C++ API share beside
// peer_common.h: the run's deadline, the reliable KEEP_ALL endpoint QoS the command line asks
// for, the endpoints, the wait for a matched reader, pub's writes and the wait for their
// acknowledgments, and the take loop of sub.
#ifndef KORVANE_INTEROP_FASTDDS_PEER_SUPPORT_H
#define KORVANE_INTEROP_FASTDDS_PEER_SUPPORT_H

#include <fastdds/dds/domain/DomainParticipant.hpp>
#include <fastdds/dds/publisher/DataWriter.hpp>
#include <fastdds/dds/publisher/Publisher.hpp>
#include <fastdds/dds/subscriber/DataReader.hpp>
#include <fastdds/dds/subscriber/Subscriber.hpp>
#include <fastdds/dds/subscriber/SampleInfo.hpp>

#include <chrono>
#include <cstdio>
#include <thread>

#include "peer_common.h"

namespace fastdds_peer {

using Clock = std::chrono::steady_clock;

// When the run ends; main sets it from the command line.
inline Clock::time_point deadlineAt;

inline bool outOfTime() { return Clock::now() >= deadlineAt; }

// Reliable (blocking up to 10 s) KEEP_ALL, TRANSIENT_LOCAL or VOLATILE, and the deadline asked for.
template <typename Qos>
void endpointQos(Qos &qos, const peer_args &a) {
  namespace fdds = eprosima::fastdds::dds;
  qos.reliability().kind = fdds::RELIABLE_RELIABILITY_QOS;
  qos.reliability().max_blocking_time = eprosima::fastrtps::Duration_t(10, 0);
  qos.history().kind = fdds::KEEP_ALL_HISTORY_QOS;
  qos.durability().kind = a.transient_local ? fdds::TRANSIENT_LOCAL_DURABILITY_QOS : fdds::VOLATILE_DURABILITY_QOS;
  if (a.deadline_ms > 0) {
    qos.deadline().period = eprosima::fastrtps::Duration_t(static_cast<int32_t>(a.deadline_ms / 1000),
                                                           static_cast<uint32_t>((a.deadline_ms % 1000) * 1000000));
  }
}

// pub's writer on topic in a new publisher of participant, its QoS set by setQos (the publisher's
// default before); null when either cannot be made (the writer's failure said on stderr).
template <typename SetQos>
eprosima::fastdds::dds::DataWriter *createWriter(eprosima::fastdds::dds::DomainParticipant *participant,
                                                 eprosima::fastdds::dds::Topic *topic, SetQos &&setQos) {
  eprosima::fastdds::dds::Publisher *publisher =
      participant->create_publisher(eprosima::fastdds::dds::PUBLISHER_QOS_DEFAULT);
  if (publisher == nullptr) return nullptr;
  eprosima::fastdds::dds::DataWriterQos qos = publisher->get_default_datawriter_qos();
  setQos(qos);
  eprosima::fastdds::dds::DataWriter *writer = publisher->create_datawriter(topic, qos);
  if (writer == nullptr) std::fprintf(stderr, "writer not created\n");
  return writer;
}

// sub's reader on topic in a new subscriber of participant, its QoS set by setQos (the
// subscriber's default before); null when either cannot be made (the reader's failure said on
// stderr).
template <typename SetQos>
eprosima::fastdds::dds::DataReader *createReader(eprosima::fastdds::dds::DomainParticipant *participant,
                                                 eprosima::fastdds::dds::Topic *topic, SetQos &&setQos) {
  eprosima::fastdds::dds::Subscriber *subscriber =
      participant->create_subscriber(eprosima::fastdds::dds::SUBSCRIBER_QOS_DEFAULT);
  if (subscriber == nullptr) return nullptr;
  eprosima::fastdds::dds::DataReaderQos qos = subscriber->get_default_datareader_qos();
  setQos(qos);
  eprosima::fastdds::dds::DataReader *reader = subscriber->create_datareader(topic, qos);
  if (reader == nullptr) std::fprintf(stderr, "reader not created\n");
  return reader;
}

// Whether a reader matched writer before the deadline.
inline bool waitForMatch(eprosima::fastdds::dds::DataWriter *writer) {
  for (;;) {
    eprosima::fastdds::dds::PublicationMatchedStatus status;
    if (writer->get_publication_matched_status(status) == ReturnCode_t::RETCODE_OK && status.current_count > 0) {
      return true;
    }
    if (outOfTime()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// pub's writes: lotIDs 1 to count, one every 100 ms (all at once with --late), each by
// writeOne(id), which says whether it was written. False after the line that says time ran out
// or a write failed.
template <typename WriteOne>
bool writeCount(const peer_args &a, WriteOne &&writeOne) {
  for (long id = 1; id <= a.count; ++id) {
    if (outOfTime()) {
      std::printf("out of time after %ld samples\n", id - 1);
      return false;
    }
    if (!writeOne(id)) {
      std::printf("write of lotID=%ld failed\n", id);
      return false;
    }
    std::printf("sent lotID=%ld\n", id);
    std::fflush(stdout);
    if (id < a.count && !a.late) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// pub's end: 0 once the matched readers acknowledged all before the deadline (and half a second
// more for the last acknowledgments to leave), 1 after the line that says they did not.
inline int awaitAcknowledgments(eprosima::fastdds::dds::DataWriter *writer) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadlineAt - Clock::now()).count();
  const eprosima::fastrtps::Duration_t wait(static_cast<int32_t>(left > 0 ? left / 1000 : 0),
                                            static_cast<uint32_t>(left > 0 ? (left % 1000) * 1000000 : 0));
  if (writer->wait_for_acknowledgments(wait) != ReturnCode_t::RETCODE_OK) {
    std::printf("not all acknowledged in time\n");
    return 1;
  }
  std::printf("all acknowledged\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return 0;
}

// sub's loop: takeOne(info) takes the next sample into info and says whether there was one; a
// valid one counts. Once count are in, the loop goes on for a second (to show that no more come),
// then prints the count; 0 when count were taken before the deadline.
template <typename TakeOne>
int takeCount(const peer_args &a, TakeOne takeOne) {
  long received = 0;
  Clock::time_point lingerUntil = Clock::time_point::max();
  while (!outOfTime() && Clock::now() < lingerUntil) {
    eprosima::fastdds::dds::SampleInfo info;
    const bool took = takeOne(info);
    if (took && info.valid_data) ++received;
    std::fflush(stdout);
    if (received >= a.count && lingerUntil == Clock::time_point::max()) {
      lingerUntil = Clock::now() + std::chrono::seconds(1);
    }
    if (!took) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::printf("samples taken: %ld of %ld\n", received, a.count);
  return received >= a.count ? 0 : 1;
}

}  // namespace fastdds_peer

#endif
