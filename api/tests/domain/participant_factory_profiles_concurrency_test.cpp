// The default participant QoS read and replaced from several threads while another reloads the
// documents (whose marked default replaces it at every reload): every read sees one whole QoS,
// never the members of two.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_factory_profiles.h"
#include "api/tests/domain/participant_factory_profiles_fixture.h"
#include "korvane/dds_string.h"

namespace {

using korvane::test::kMarkedDocument;
using korvane::test::OwnedParticipantQos;
using korvane::test::ProfileDirectory;

// A QoS whose user data says which name it carries: "a" one octet, "b" two.
void fill(DDS_DomainParticipantQos *qos, const char *name, DDS_Long octets) {
  // Starts from a complete default QoS and changes two members that must agree, so a mixture of
  // two QoS shows in a read.
  ASSERT_EQ(DDS_DomainParticipantQos_get_defaultI(qos), DDS_RETCODE_OK);
  std::vector<DDS_Octet> data(static_cast<size_t>(octets), static_cast<DDS_Octet>(octets));
  ASSERT_TRUE(qos->user_data.value.from_array(data.data(), octets));
  // The QoS owns its name, so the old string is freed before the copy takes its place.
  DDS_String_free(qos->participant_name.name);
  qos->participant_name.name = DDS_String_dup(name);
}

TEST(FactoryProfilesConcurrency, ReadersSeeWholeDefaultsWhileOthersSetAndReload) {
  ProfileDirectory directory;
  ASSERT_TRUE(directory.ready());
  directory.write(kMarkedDocument);
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(factory, nullptr);
  ASSERT_EQ(DDS_DomainParticipantFactory_load_profiles(factory), DDS_RETCODE_OK);

  // Each of the two setters replaces the default 150 times, against 150 / 10 = 15 reloads.
  constexpr int ROUNDS = 150;
  std::atomic<int> torn{0};
  std::atomic<int> failed{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (const auto &[name, octets] : {std::pair<const char *, DDS_Long>{"a", 1}, {"b", 2}}) {
    // The init captures copy the pair into the thread: the loop's variables are gone once the next
    // round begins.
    threads.emplace_back([&, name = name, octets = octets] {
      OwnedParticipantQos qos;
      fill(&qos.q, name, octets);
      for (int i = 0; i < ROUNDS; ++i) {
        if (DDS_DomainParticipantFactory_set_default_participant_qos(factory, &qos.q) != DDS_RETCODE_OK) ++failed;
      }
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < ROUNDS / 10; ++i) {
      if (DDS_DomainParticipantFactory_reload_profiles(factory) != DDS_RETCODE_OK) ++failed;
    }
  });
  // Kept apart from the writers, because readers run until done is set, and that happens only
  // after the writers are joined.
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&] {
      while (!done.load()) {
        OwnedParticipantQos qos;
        if (DDS_DomainParticipantFactory_get_default_participant_qos(factory, &qos.q) != DDS_RETCODE_OK) {
          ++failed;
          continue;
        }
        // A null name becomes an empty text, since a std::string can't be built from a null
        // pointer; it then matches no valid pair.
        const std::string name = qos.q.participant_name.name == nullptr ? "" : qos.q.participant_name.name;
        const DDS_Long length = DDS_OctetSeq_get_length(&qos.q.user_data.value);
        // Name and length must come from the same QoS: "a" with two octets, for example, is a
        // mixture and counts as torn.
        const bool whole = (name == "a" && length == 1) || (name == "b" && length == 2) ||
                           (name == "marked" && length == 0);
        if (!whole) ++torn;
      }
    });
  }
  for (std::thread &t : threads) t.join();
  done.store(true);
  for (std::thread &t : readers) t.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(failed.load(), 0);
  // Deleted only after both groups of threads are joined, as they use this factory up to their
  // last round.
  EXPECT_EQ(DDS_DomainParticipantFactory_deleteI(factory), DDS_RETCODE_OK);
}

}  // namespace
