// Creations from configuration walk the loaded documents without the factory lock: a reload, an
// unload, the unloading of an element or the cleanup of a failed load meanwhile waits for them,
// and one asked for from inside a creation is refused instead of waiting for itself. The same holds
// for the creations of groups, endpoints and topics of a participant from their elements.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "api/base/default_plugin_support.h"
#include "api/tests/domain/xml_config_fixture.h"
#include "korvane/dds_factory_plugin_support.h"
#include "korvane/dds_participant_groups.h"
#include "korvane/dds_participant_implicit.h"
#include "korvane/dds_participant_topics.h"
#include "korvane/dds_publisher.h"
#include "korvane/dds_subscriber.h"

namespace korvane::test {
namespace {

class ConfigCreationAgainstReloadTest : public XmlConfigFixture {
 protected:
  std::string participantElement() const {
    return R"(<domain_participant name="P" domain_ref="DL::D">)" + testParticipantQos() + R"(
        <register_type name="Lot" type_ref="Lot"/>
        <topic name="LotTopic" register_type_ref="Lot"/>
        <publisher name="Pub" multiplicity="2"><data_writer name="W" topic_ref="LotTopic" multiplicity="2"/></publisher>
        <subscriber name="Sub"><data_reader name="R" topic_ref="LotTopic"/></subscriber>
      </domain_participant>)";
  }
  void loadConfiguration() {
    ASSERT_NO_FATAL_FAILURE(
        load(R"(<domain_participant_library name="L">)" + participantElement() + "</domain_participant_library>"));
  }
  // Runs round at least the given number of times on one thread while another reloads the
  // factory's profiles, a pause between reloads so that the rounds go on too; a refused reload
  // counts in failures. The reloads made.
  int roundsAgainstReloads(int rounds, std::chrono::milliseconds pause, std::atomic<int> &failures,
                           const std::function<void()> &round) {
    std::atomic<bool> creating{true};
    std::atomic<int> reloads{0};
    std::thread creator([&] {
      // The rounds given, and more until the reloads have run beside them (a loaded machine may
      // start the reloader only after the given rounds are done), for 10 s at the most.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      for (int i = 0; i < rounds || (reloads.load() < 2 && std::chrono::steady_clock::now() < deadline); ++i) {
        round();
      }
      creating = false;
    });
    std::thread reloader([&] {
      while (creating) {
        if (DDS_DomainParticipantFactory_reload_profiles(factory_) != DDS_RETCODE_OK) ++failures;
        ++reloads;
        std::this_thread::sleep_for(pause);
      }
    });
    creator.join();
    reloader.join();
    return reloads.load();
  }
};

TEST_F(ConfigCreationAgainstReloadTest, CreationsAndReloadsInterleaveSafely) {
  ASSERT_NO_FATAL_FAILURE(loadConfiguration());
  constexpr int kRounds = 10;
  std::atomic<int> created{0};
  std::atomic<int> failures{0};
  // Whole reloads while creations run.
  const int reloads = roundsAgainstReloads(kRounds, std::chrono::milliseconds(5), failures, [&] {
    DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_from_config(factory_, "L::P");
    if (p == nullptr) {
      ++failures;
      return;
    }
    ++created;
    if (DDS_DomainParticipant_delete_contained_entities(p) != DDS_RETCODE_OK ||
        DDS_DomainParticipantFactory_delete_participant(factory_, p) != DDS_RETCODE_OK) {
      ++failures;
    }
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GE(created.load(), kRounds);
  EXPECT_GT(reloads, 0);
  EXPECT_EQ(participantCount(), 0);
}

TEST_F(ConfigCreationAgainstReloadTest, UnloadsWaitForTheCreation) {
  ASSERT_NO_FATAL_FAILURE(loadConfiguration());
  constexpr int kRounds = 10;
  std::atomic<bool> creating{true};
  std::atomic<int> failures{0};
  std::thread creator([&] {
    for (int i = 0; i < kRounds; ++i) {
      DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_from_config(factory_, "L::P");
      // An unload between two creations leaves nothing to find: that is a clean null.
      if (p != nullptr) {
        if (DDS_DomainParticipant_delete_contained_entities(p) != DDS_RETCODE_OK ||
            DDS_DomainParticipantFactory_delete_participant(factory_, p) != DDS_RETCODE_OK) {
          ++failures;
        }
      }
    }
    creating = false;
  });
  while (creating) {
    if (DDS_DomainParticipantFactory_unload_profiles(factory_) != DDS_RETCODE_OK) ++failures;
    if (DDS_DomainParticipantFactory_load_profiles(factory_) != DDS_RETCODE_OK) ++failures;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  creator.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(participantCount(), 0);
}

// Entries that ask for changes of the documents from inside a creation.
std::atomic<DDS_ReturnCode_t> g_reloadInside{DDS_RETCODE_OK};
std::atomic<DDS_ReturnCode_t> g_unloadInside{DDS_RETCODE_OK};
std::atomic<DDS_ReturnCode_t> g_unloadElementInside{DDS_RETCODE_OK};

DDS_Publisher *reloadingCreatePublisher(DDS_DomainParticipant *participant, const DDS_PublisherQos *qos,
                                        const DDS_PublisherListener *listener, DDS_StatusMask mask) {
  DDS_DomainParticipantFactory *factory = DDS_DomainParticipantFactory_get_instance();
  g_reloadInside = DDS_DomainParticipantFactory_reload_profiles(factory);
  g_unloadInside = DDS_DomainParticipantFactory_unload_profiles(factory);
  g_unloadElementInside = DDS_DomainParticipantFactory_unload_xml_element(factory, "L::P");
  return DDS_DefaultPluginSupport_create_publisher(participant, qos, listener, mask);
}

TEST_F(ConfigCreationAgainstReloadTest, ChangesFromInsideACreationAreRefused) {
  ASSERT_NO_FATAL_FAILURE(loadConfiguration());
  DDS_FactoryPluginSupport table = {
      DDS_DefaultPluginSupport_create_participant,
      DDS_DefaultPluginSupport_delete_participant,
      reloadingCreatePublisher,
      DDS_DefaultPluginSupport_get_implicit_publisher,
      DDS_DefaultPluginSupport_create_subscriber,
      DDS_DefaultPluginSupport_get_implicit_subscriber,
      DDS_DefaultPluginSupport_create_topic,
      DDS_DefaultPluginSupport_create_contentfilteredtopic,
      DDS_DefaultPluginSupport_create_datawriter,
      DDS_DefaultPluginSupport_create_datareader,
      DDS_DefaultPluginSupport_create_dynamicdata_proxy_type_support,
      DDS_DefaultPluginSupport_create_user_proxy_type_support,
  };
  ASSERT_EQ(DDS_DomainParticipantFactory_set_factory_plugin_support(factory_, &table), DDS_RETCODE_OK);
  DDS_DomainParticipant *p = fromConfig("L::P");
  EXPECT_NE(p, nullptr);
  EXPECT_EQ(g_reloadInside.load(), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_unloadInside.load(), DDS_RETCODE_PRECONDITION_NOT_MET);
  EXPECT_EQ(g_unloadElementInside.load(), DDS_RETCODE_PRECONDITION_NOT_MET);
  // Outside a creation the same calls work again.
  EXPECT_EQ(DDS_DomainParticipantFactory_reload_profiles(factory_), DDS_RETCODE_OK);
}

TEST_F(ConfigCreationAgainstReloadTest, ElementUnloadsAndFailedLoadsWaitForTheCreation) {
  ASSERT_NO_FATAL_FAILURE(loadConfiguration());
  const std::string element = participantElement();
  constexpr int kRounds = 10;
  std::atomic<bool> creating{true};
  std::atomic<int> created{0};
  std::atomic<int> failures{0};
  std::thread creator([&] {
    for (int i = 0; i < kRounds; ++i) {
      DDS_DomainParticipant *p = DDS_DomainParticipantFactory_create_participant_from_config(factory_, "L::P");
      // Between the unload of the element and its load there is nothing to find: a clean null.
      if (p == nullptr) continue;
      ++created;
      if (DDS_DomainParticipant_delete_contained_entities(p) != DDS_RETCODE_OK ||
          DDS_DomainParticipantFactory_delete_participant(factory_, p) != DDS_RETCODE_OK) {
        ++failures;
      }
    }
    creating = false;
  });
  int rounds = 0;
  while (creating) {
    const char *fullName = nullptr;
    // The element out and in again, then a load that fails and cleans up after itself.
    if (DDS_DomainParticipantFactory_unload_xml_element(factory_, "L::P") != DDS_RETCODE_OK) ++failures;
    if (DDS_DomainParticipantFactory_load_xml_element(factory_, &fullName, "L", element.c_str()) != DDS_RETCODE_OK) {
      ++failures;
    }
    if (DDS_DomainParticipantFactory_load_xml_element(factory_, &fullName, "L",
                                                      "<domain_participant name=\"Q\"><publisher name=\"X\">") ==
        DDS_RETCODE_OK) {
      ++failures;
    }
    ++rounds;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  creator.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(created.load(), 0);
  EXPECT_GT(rounds, 0);
  EXPECT_EQ(participantCount(), 0);
  // The element is whole again: the creation works.
  EXPECT_NE(fromConfig("L::P"), nullptr);
}

// Groups, endpoints and topics made from their elements in a participant made from its own,
// while the documents are reloaded: each creation finds the elements whole.
TEST_F(ConfigCreationAgainstReloadTest, EntityCreationsFromConfigurationAgainstReloads) {
  ASSERT_NO_FATAL_FAILURE(loadConfiguration());
  DDS_DomainParticipant *p = fromConfig("L::P");
  ASSERT_NE(p, nullptr);
  constexpr int kRounds = 10;
  std::atomic<int> failures{0};
  const int reloads = roundsAgainstReloads(kRounds, std::chrono::milliseconds(2), failures, [&] {
    DDS_PublisherSeq publishers;
    DDS_SubscriberSeq subscribers;
    if (DDS_DomainParticipant_create_publishers_from_config(p, &publishers, "L::P::Pub") != DDS_RETCODE_OK ||
        publishers.length() != 2) {
      ++failures;
    }
    if (DDS_DomainParticipant_create_subscribers_from_config(p, &subscribers, "L::P::Sub") != DDS_RETCODE_OK ||
        subscribers.length() != 1) {
      ++failures;
    }
    if (DDS_DomainParticipant_create_topic_from_config(p, "L::P::LotTopic") == nullptr) ++failures;
    for (DDS_Long k = 0; k < publishers.length(); ++k) {
      if (DDS_Publisher_delete_contained_entities(publishers[k]) != DDS_RETCODE_OK ||
          DDS_DomainParticipant_delete_publisher(p, publishers[k]) != DDS_RETCODE_OK) {
        ++failures;
      }
    }
    for (DDS_Long k = 0; k < subscribers.length(); ++k) {
      if (DDS_Subscriber_delete_contained_entities(subscribers[k]) != DDS_RETCODE_OK ||
          DDS_DomainParticipant_delete_subscriber(p, subscribers[k]) != DDS_RETCODE_OK) {
        ++failures;
      }
    }
  });
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(reloads, 0);
}

}  // namespace
}  // namespace korvane::test
