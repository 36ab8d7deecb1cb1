// Participant QoS changes from several threads: changes with a profile's QoS while another thread
// reloads the profile documents (the QoS is the documents' until it is copied), and concurrent
// changes of one participant, accepted and refused, which run one at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/domain_participant.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "korvane/dds_domain_participant_factory.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_participant_default_qos.h"
#include "korvane/dds_participant_qos_change.h"

namespace korvane::test {
namespace {

// The base profile makes the participant; the second adds user data to it.
constexpr char kDocument[] = R"(<dds>
  <qos_library name="L">
    <qos_profile name="Base">
      <participant_qos>
        <database><shutdown_cleanup_period><sec>0</sec><nanosec>50000000</nanosec></shutdown_cleanup_period></database>
      </participant_qos>
    </qos_profile>
    <qos_profile name="WithData" base_name="Base">
      <participant_qos><user_data><value>1,2,3</value></user_data></participant_qos>
    </qos_profile>
    <participant_qos name="Element">
      <database><shutdown_cleanup_period><sec>0</sec><nanosec>50000000</nanosec></shutdown_cleanup_period></database>
      <user_data><value>4</value></user_data>
    </participant_qos>
    <datawriter_qos name="Writer"/>
  </qos_library>
</dds>
)";

DDS_Long userDataLength(DDS_DomainParticipant *p) {
  OwnedParticipantQos qos;
  EXPECT_EQ(DDS_DomainParticipant_get_qos(p, &qos.q), DDS_RETCODE_OK);
  return DDS_OctetSeq_get_length(&qos.q.user_data.value);
}

class ParticipantSetQosConcurrencyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(directory_.ready());
    directory_.write(kDocument);
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory_), DDS_RETCODE_OK);
    DDS_DomainParticipantFactoryQos factoryQos;
    ASSERT_EQ(DDS_DomainParticipantFactory_get_qos(factory_, &factoryQos), DDS_RETCODE_OK);
    factoryQos.entity_factory.autoenable_created_entities = DDS_BOOLEAN_FALSE;
    ASSERT_EQ(DDS_DomainParticipantFactory_set_qos(factory_, &factoryQos), DDS_RETCODE_OK);
    OwnedParticipantQos qos;
    ASSERT_EQ(DDS_DomainParticipantFactory_get_participant_qos_from_profile(factory_, &qos.q, "L", "Base"),
              DDS_RETCODE_OK);
    participant_ = DDS_DomainParticipantFactory_create_participant(factory_, 0, &qos.q, nullptr, DDS_STATUS_MASK_NONE);
    ASSERT_NE(participant_, nullptr);
  }
  void TearDown() override {
    if (participant_ != nullptr) {
      EXPECT_EQ(DDS_DomainParticipantFactory_delete_participant(factory_, participant_), DDS_RETCODE_OK);
    }
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  ProfileDirectory directory_;
  DDS_DomainParticipantFactory *factory_ = nullptr;
  DDS_DomainParticipant *participant_ = nullptr;
};

TEST_F(ParticipantSetQosConcurrencyTest, ProfileQosIsCopiedBeforeTheDocumentsCanBeReloaded) {
  ASSERT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", "WithData"), DDS_RETCODE_OK);
  ASSERT_EQ(userDataLength(participant_), 3);
  // The reloader runs a fixed number of unload-and-reload cycles and, after each reload, lets a
  // change succeed once before it unloads again, so that unloads meet changes that have just read
  // the documents. Its end, not a clock, ends the changes.
  constexpr int kCycles = 20;
  std::atomic<bool> done{false};
  std::atomic<int> set{0};
  std::atomic<int> failed{0};
  std::thread reloader([&] {
    for (int cycle = 0; cycle < kCycles; ++cycle) {
      if (DDS_DomainParticipantFactory_unload_profiles(factory_) != DDS_RETCODE_OK) ++failed;
      if (DDS_DomainParticipantFactory_reload_profiles(factory_) != DDS_RETCODE_OK) ++failed;
      const int before = set.load();
      // The factory's mutex is not fair: pauses let the changes in between the cycles.
      for (int wait = 0; wait < 20000 && set.load() == before; ++wait) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
    done.store(true);
  });
  for (int i = 0; !done.load(); ++i) {
    // Between an unload and the reload the profile is not there: ERROR, nothing else.
    const DDS_ReturnCode_t result =
        DDS_DomainParticipant_set_qos_with_profile(participant_, "L", i % 2 == 0 ? "Base" : "WithData");
    if (result == DDS_RETCODE_OK) {
      ++set;
    } else if (result != DDS_RETCODE_ERROR) {
      ++failed;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(20));
  }
  reloader.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_GT(set.load(), 0);
  ASSERT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", "WithData"), DDS_RETCODE_OK);
  EXPECT_EQ(userDataLength(participant_), 3);
}

TEST_F(ParticipantSetQosConcurrencyTest, ProfileLookupsAndTheObjectsTheyName) {
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", "Missing"), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "Nowhere", "Base"), DDS_RETCODE_ERROR);
  // No default profile was set: a null profile name finds none.
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", nullptr), DDS_RETCODE_ERROR);
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(nullptr, "L", "Base"), DDS_RETCODE_BAD_PARAMETER);
  // An object of another tag stands for the structure's defaults, whose cleanup period this
  // participant's fixed parts refuse; the participant keeps its QoS.
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", "Writer"), DDS_RETCODE_IMMUTABLE_POLICY);
  EXPECT_EQ(userDataLength(participant_), 0);
  // A participant_qos element stands for its own QoS: the base settings and its user data.
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "L", "Element"), DDS_RETCODE_OK);
  EXPECT_EQ(userDataLength(participant_), 1);
  // The participant's default profile with its library replaces a library given by the caller.
  ASSERT_EQ(DDS_DomainParticipant_set_default_profile(participant_, "L", "WithData"), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_DomainParticipant_set_qos_with_profile(participant_, "Nowhere", nullptr), DDS_RETCODE_OK);
  EXPECT_EQ(userDataLength(participant_), 3);
}

// Changes from several threads, half of them refused: each runs whole, so the participant ends
// with one of the accepted user data and never with a refused one's.
TEST_F(ParticipantSetQosConcurrencyTest, ConcurrentChangesRunOneAtATime) {
  OwnedParticipantQos base;
  ASSERT_EQ(DDS_DomainParticipant_get_qos(participant_, &base.q), DDS_RETCODE_OK);
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  std::atomic<int> unexpected{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OwnedParticipantQos qos;
      if (DDS_DomainParticipantQos_copy(&qos.q, &base.q) != DDS_RETCODE_OK) {
        ++unexpected;
        return;
      }
      const bool refused = t % 2 == 1;
      std::vector<DDS_Octet> data(static_cast<size_t>(refused ? 5 : 2), static_cast<DDS_Octet>(t));
      if (!qos.q.user_data.value.from_array(data.data(), static_cast<int32_t>(data.size()))) {
        ++unexpected;
        return;
      }
      if (refused) qos.q.resource_limits.max_partitions -= 1;
      for (int i = 0; i < kRounds; ++i) {
        const DDS_ReturnCode_t rc = DDS_DomainParticipant_set_qos(participant_, &qos.q);
        if (rc != (refused ? DDS_RETCODE_IMMUTABLE_POLICY : DDS_RETCODE_OK)) ++unexpected;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_EQ(userDataLength(participant_), 2);
}

// The cached policies (here the initial peers) are rewritten by every accepted change while
// readers copy them out: each read sees one whole set of peers, never a mix or freed strings.
TEST_F(ParticipantSetQosConcurrencyTest, ReadersSeeWholeInitialPeersWhileChangesReplaceThem) {
  OwnedParticipantQos shortPeers;
  ASSERT_EQ(DDS_DomainParticipant_get_qos(participant_, &shortPeers.q), DDS_RETCODE_OK);
  OwnedParticipantQos longPeers;
  ASSERT_EQ(DDS_DomainParticipantQos_copy(&longPeers.q, &shortPeers.q), DDS_RETCODE_OK);
  const char *one[] = {"127.0.0.1"};
  const char *two[] = {"2@udpv4://127.0.0.1:7410-with-a-long-tail", "3@udpv4://127.0.0.2:7412-with-a-long-tail"};
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&shortPeers.q.discovery.initial_peers, one, 1));
  ASSERT_TRUE(DDS_StringSeq_from_string_array(&longPeers.q.discovery.initial_peers, two, 2));
  ASSERT_EQ(DDS_DomainParticipant_set_qos(participant_, &shortPeers.q), DDS_RETCODE_OK);

  // The writer's cycles, not a clock, end the test; the reader reads until the writer is done.
  constexpr int kCycles = 300;
  std::atomic<bool> done{false};
  std::atomic<int> unexpected{0};
  std::atomic<int> reads{0};
  std::thread reader([&] {
    OwnedParticipantQos qos;
    while (!done.load(std::memory_order_acquire) || reads.load() == 0) {
      if (DDS_DomainParticipant_get_qos(participant_, &qos.q) != DDS_RETCODE_OK) {
        ++unexpected;
        continue;
      }
      DDS_StringSeq &peers = qos.q.discovery.initial_peers;
      const DDS_Long length = DDS_StringSeq_get_length(&peers);
      bool whole = false;
      if (length == 1) {
        whole = std::string(DDS_StringSeq_get(&peers, 0)) == one[0];
      } else if (length == 2) {
        whole = std::string(DDS_StringSeq_get(&peers, 0)) == two[0] && std::string(DDS_StringSeq_get(&peers, 1)) == two[1];
      }
      if (!whole) ++unexpected;
      ++reads;
    }
  });
  for (int i = 0; i < kCycles; ++i) {
    if (DDS_DomainParticipant_set_qos(participant_, i % 2 == 0 ? &longPeers.q : &shortPeers.q) != DDS_RETCODE_OK) {
      ++unexpected;
    }
  }
  done.store(true, std::memory_order_release);
  reader.join();
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_GT(reads.load(), 0);
  OwnedParticipantQos last;
  ASSERT_EQ(DDS_DomainParticipant_get_qos(participant_, &last.q), DDS_RETCODE_OK);
  EXPECT_EQ(DDS_StringSeq_get_length(&last.q.discovery.initial_peers), 1);
}

}  // namespace
}  // namespace korvane::test
