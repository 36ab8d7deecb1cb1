// The publisher's and subscriber's settings used from several threads at once: QoS set from a
// profile while the documents are reloaded, the default endpoint QoS replaced while writers and
// readers are created with the default marker, and the listener replaced while it is copied for
// callbacks. Every copy is whole (the marker fields agree) and nothing reads freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "api/pubsub/data_writer.h"
#include "api/pubsub/data_writer_write.h"
#include "api/pubsub/publisher_qos.h"
#include "api/pubsub/subscriber_qos.h"
#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "api/tests/pubsub/reliable_pair_fixture.h"
#include "korvane/dds_builtin_keyed_string.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_status.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

// The names "Lib" and "Groups" are the ones the set calls below pass on, so they change together.
// The publisher and the subscriber sections carry different partition names, so a group given the
// other's section would show it when its QoS is read back.
constexpr char kDocument[] = R"(<dds>
  <qos_library name="Lib">
    <qos_profile name="Groups">
      <publisher_qos><partition><name><element>pub_profile</element></name></partition></publisher_qos>
      <subscriber_qos><partition><name><element>sub_profile</element></name></partition></subscriber_qos>
    </qos_profile>
  </qos_library>
</dds>
)";

// A span of time rather than a number of passes: how many passes fit in depends on the machine, so
// the tests only ask that there was at least one.
constexpr auto kRunFor = std::chrono::seconds(2);

// The fixture's publisher and subscriber are the groups set while the documents reload.
class GroupSettingsConcurrencyTest : public ReliableEndpointsFixture {};

// The reloader thread and the main thread meet in the factory's profiles. Results are counted
// while the thread runs instead of asserted, because a failed ASSERT would return past the join,
// and destroying a joinable std::thread ends the program.
TEST_F(GroupSettingsConcurrencyTest, SetQosWithProfileWhileTheDocumentsAreReloaded) {
  ProfileDirectory dir;
  ASSERT_TRUE(dir.ready());
  dir.write(kDocument);
  // Loaded once before the reloader starts, so the profile is expected to be there from the first
  // set on and a set that misses it is never excused.
  ASSERT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
  std::atomic<bool> done{false};
  std::atomic<int> applied{0};
  // Both threads add to this counter: a failed reload and a failed set weigh the same.
  std::atomic<int> unexpected{0};
  std::thread reloader([&] {
    while (!done.load()) {
      if (DDS_DomainParticipantFactory_reload_profiles(factory_) != DDS_RETCODE_OK) ++unexpected;
      // The factory's mutex is not fair: a pause lets the setters in between reloads.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  const auto end = std::chrono::steady_clock::now() + kRunFor;
  while (std::chrono::steady_clock::now() < end) {
    const DDS_ReturnCode_t p = DDS_Publisher_set_qos_with_profile(publisher_, "Lib", "Groups");
    const DDS_ReturnCode_t s = DDS_Subscriber_set_qos_with_profile(subscriber_, "Lib", "Groups");
    // A pass adds two results, one for each group; when both sets succeed, applied grows by 2.
    for (DDS_ReturnCode_t rc : {p, s}) {
      if (rc == DDS_RETCODE_OK) {
        ++applied;
      } else {
        ++unexpected;
      }
    }
  }
  // The flag must be set before the join, since the reloader leaves its loop only when it sees it.
  done = true;
  reloader.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(applied.load(), 0);
  // The counters only tell that the calls returned OK. Reading the QoS back, with no reload
  // running any more, shows that the profile's one partition name did arrive.
  DDS_PublisherQos pq;
  DDS_PublisherQos_initialize(&pq);
  ASSERT_EQ(DDS_Publisher_get_qos(publisher_, &pq), DDS_RETCODE_OK);
  ASSERT_EQ(pq.partition.name.length(), 1);
  EXPECT_STREQ(pq.partition.name[0], "pub_profile");
  DDS_PublisherQos_finalize(&pq);
}

// A writer QoS whose user data has as many octets as its history depth: a torn copy breaks that.
void markedWriterQos(DDS_DataWriterQos *qos, DDS_Long depth) {
  // The caller hands in an initialized structure and uses it again on every pass, so what the last
  // pass left in it is released before the defaults fill it anew.
  DDS_DataWriterQos_finalize(qos);
  DDS_DataWriterQos_get_defaultI(qos);
  qos->history.depth = depth;
  // The same number sets the depth and the length of the user data: depth 3 goes with three
  // octets. The torn check in the reader thread rests on this, so the two must not be changed
  // apart.
  std::vector<DDS_Octet> data(static_cast<size_t>(depth), 1);
  ASSERT_TRUE(qos->user_data.value.from_array(data.data(), depth));
}
// Keeps the same relation between depth and user data as the writer's version, so that both
// defaults can be checked alike.
void markedReaderQos(DDS_DataReaderQos *qos, DDS_Long depth) {
  DDS_DataReaderQos_finalize(qos);
  DDS_DataReaderQos_get_defaultI(qos);
  qos->history.depth = depth;
  std::vector<DDS_Octet> data(static_cast<size_t>(depth), 1);
  ASSERT_TRUE(qos->user_data.value.from_array(data.data(), depth));
}

// Three threads share the two defaults: one replaces them, one copies them out and compares the
// marks, and the main thread creates and deletes endpoints. Only the copying thread can count a
// torn copy; the creating thread notices trouble as a null endpoint or a failed deletion.
TEST_F(GroupSettingsConcurrencyTest, DefaultEndpointQosReplacedWhileEndpointsAreCreatedWithTheMarker) {
  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread setter([&] {
    DDS_DataWriterQos w;
    DDS_DataReaderQos r;
    DDS_DataWriterQos_initialize(&w);
    DDS_DataReaderQos_initialize(&r);
    for (DDS_Long i = 0; !done.load(); ++i) {
      // The depth runs 1, 2, 3, 1 and so on (i = 3 gives 1 + 0), so each replacement differs from
      // the one before. It is never 0, because an empty user data is what the torn check takes for
      // a default not yet marked.
      const DDS_Long depth = 1 + i % 3;
      markedWriterQos(&w, depth);
      markedReaderQos(&r, depth);
      if (DDS_Publisher_set_default_datawriter_qos(publisher_, &w) != DDS_RETCODE_OK) ++failures;
      if (DDS_Subscriber_set_default_datareader_qos(subscriber_, &r) != DDS_RETCODE_OK) ++failures;
    }
    DDS_DataWriterQos_finalize(&w);
    DDS_DataReaderQos_finalize(&r);
  });
  std::atomic<int> torn{0};
  std::thread reader([&] {
    DDS_DataWriterQos w;
    DDS_DataReaderQos r;
    // Initialized once and then overwritten by each get, so the copies also exercise the replacing
    // of user data of another length.
    DDS_DataWriterQos_initialize(&w);
    DDS_DataReaderQos_initialize(&r);
    while (!done.load()) {
      if (DDS_Publisher_get_default_datawriter_qos(publisher_, &w) != DDS_RETCODE_OK) ++failures;
      if (DDS_Subscriber_get_default_datareader_qos(subscriber_, &r) != DDS_RETCODE_OK) ++failures;
      // Until the setter's first replacement the default may have no user data whatever its depth,
      // so length 0 passes. After that a depth of 3 with two octets, for instance, is a mix of two
      // replacements.
      if (w.user_data.value.length() != w.history.depth && w.user_data.value.length() != 0) ++torn;
      if (r.user_data.value.length() != r.history.depth && r.user_data.value.length() != 0) ++torn;
    }
    DDS_DataWriterQos_finalize(&w);
    DDS_DataReaderQos_finalize(&r);
  });
  int created = 0;
  const auto end = std::chrono::steady_clock::now() + kRunFor;
  while (std::chrono::steady_clock::now() < end) {
    // The marker stands for the default the publisher holds at that moment, so the creation reads
    // what the setter thread is replacing.
    DDS_DataWriter *writer = DDS_Publisher_create_datawriter(publisher_, keyedTopic_, &DDS_DATAWRITER_QOS_DEFAULT,
                                                             nullptr, DDS_STATUS_MASK_NONE);
    DDS_DataReader *reader = DDS_Subscriber_create_datareader(subscriber_, DDS_Topic_as_topicdescription(keyedTopic_),
                                                              &DDS_DATAREADER_QOS_DEFAULT, nullptr,
                                                              DDS_STATUS_MASK_NONE);
    if (writer == nullptr || reader == nullptr) ++failures;
    // Each endpoint made is deleted in the same pass, even when its partner could not be made, so
    // that endpoints do not pile up over the run.
    if (writer != nullptr && DDS_Publisher_delete_datawriter(publisher_, writer) != DDS_RETCODE_OK) ++failures;
    if (reader != nullptr && DDS_Subscriber_delete_datareader(subscriber_, reader) != DDS_RETCODE_OK) ++failures;
    ++created;
  }
  // Both threads watch this one flag, and both must be joined before the counters are judged, as
  // they add to them through references to this function's locals.
  done = true;
  setter.join();
  reader.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(torn.load(), 0);
  EXPECT_GT(created, 0);
}

// Two listeners whose data words name their own callbacks: a torn copy pairs one's data with the
// other's callback.
std::atomic<int> g_torn{0};
// At namespace scope because the listener callbacks are plain functions that can capture nothing,
// and atomic because they run on several threads. The test sets both counters back to 0 first.
std::atomic<int> g_calls{0};
// Only the addresses of these two matter, as identities to compare with; their values are never
// read.
int g_first = 1;
int g_second = 2;
// The status is left unread, which lets the copier thread below pass null for it.
void firstMatched(void *data, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) {
  ++g_calls;
  if (data != &g_first) ++g_torn;
}
void secondMatched(void *data, DDS_DataWriter *, const DDS_PublicationMatchedStatus *) {
  ++g_calls;
  if (data != &g_second) ++g_torn;
}
// The test never calls this pair itself: these two run only when the subscriber's listener is
// notified.
void firstOnReaders(void *data, DDS_Subscriber *) {
  ++g_calls;
  if (data != &g_first) ++g_torn;
}
void secondOnReaders(void *data, DDS_Subscriber *) {
  ++g_calls;
  if (data != &g_second) ++g_torn;
}

// One thread keeps swapping the listeners, one copies the publisher's and calls what it got, and
// the main thread writes samples so that the subscriber's listener is used meanwhile. The
// callbacks themselves find a torn copy by comparing their data word.
TEST_F(GroupSettingsConcurrencyTest, ListenersReplacedWhileForwardersCopyThem) {
  g_torn = 0;
  g_calls = 0;
  DDS_DataWriter *writer = createWriter(publisher_, keyedTopic_);
  ASSERT_NE(writer, nullptr);
  DDS_DataReader *reader = createReader(subscriber_, keyedTopic_);
  ASSERT_NE(reader, nullptr);
  // Zero-initialized, so every callback not set here is null. Each entry joins one callback with
  // its own data word, and a whole copy must keep that pairing.
  DDS_PublisherListener pub[2] = {};
  pub[0].as_datawriterlistener.listener_data = &g_first;
  pub[0].as_datawriterlistener.on_publication_matched = firstMatched;
  pub[1].as_datawriterlistener.listener_data = &g_second;
  pub[1].as_datawriterlistener.on_publication_matched = secondMatched;
  DDS_SubscriberListener sub[2] = {};
  sub[0].as_datareaderlistener.listener_data = &g_first;
  sub[0].on_data_on_readers = firstOnReaders;
  sub[1].as_datareaderlistener.listener_data = &g_second;
  sub[1].on_data_on_readers = secondOnReaders;

  std::atomic<bool> done{false};
  std::atomic<int> failures{0};
  std::thread setter([&] {
    // Even passes install entry 0 and odd passes entry 1, so that each set really changes both the
    // callback and the data word.
    for (int i = 0; !done.load(); ++i) {
      if (DDS_Publisher_set_listener(publisher_, &pub[i % 2], DDS_PUBLICATION_MATCHED_STATUS) != DDS_RETCODE_OK) {
        ++failures;
      }
      if (DDS_Subscriber_set_listener(subscriber_, &sub[i % 2], DDS_DATA_ON_READERS_STATUS) != DDS_RETCODE_OK) {
        ++failures;
      }
    }
  });
  // The publisher's forwarders copy the listener as below, on whatever thread raised the status;
  // the subscriber's fire for every sample written.
  std::thread copier([&] {
    while (!done.load()) {
      DDS_PublisherListener copy{};
      if (DDS_Publisher_get_listener_of_presentation_writerI(writer->_presentationWriter, &copy) != DDS_RETCODE_OK) {
        ++failures;
      } else if (copy.as_datawriterlistener.on_publication_matched != nullptr) {
        // The data word comes from the same copy as the callback. Had the copy taken firstMatched
        // from one listener and &g_second from the other, this call would add one to g_torn.
        copy.as_datawriterlistener.on_publication_matched(copy.as_datawriterlistener.listener_data, writer, nullptr);
      }
    }
  });
  DDS_KeyedString sample;
  sample.key = DDS_String_dup("k");
  sample.value = DDS_String_dup("v");
  const auto end = std::chrono::steady_clock::now() + kRunFor;
  while (std::chrono::steady_clock::now() < end) {
    // With the nil handle the writer finds the instance from the key, so every pass writes to the
    // one instance "k".
    if (DDS_DataWriter_write_untyped_generalI(writer, nullptr, nullptr, &sample, &DDS_HANDLE_NIL) != DDS_RETCODE_OK) {
      ++failures;
    }
    // With a pause of at least 1 ms a run of 2 s makes at most about 2000 writes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  done = true;
  setter.join();
  copier.join();
  // Freed only after the last write, and set to null because the sample itself lives on to the end
  // of the test.
  DDS_String_free(sample.key);
  DDS_String_free(sample.value);
  sample.key = nullptr;
  sample.value = nullptr;
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(g_torn.load(), 0);
  // Without this check a run in which no callback was ever called would pass with no torn copy
  // counted.
  EXPECT_GT(g_calls.load(), 0);
}

}  // namespace
}  // namespace korvane::test
