// The production line's profile documents (src/Config/): each base document with its recipe
// document loads through the QoS provider by absolute file URL and gives the QoS the programs
// rely on; altered copies that a user may leave behind (cut short, without FactoryStateData,
// FactoryStateData twice, a depth that is no number) fail the whole load with a log line that
// names the cause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/qos/datareader_qos.h"
#include "api/qos/datawriter_qos.h"
#include "api/qos/participant_qos.h"
#include "api/qos/publisher_qos.h"
#include "api/qos/subscriber_qos.h"
#include "api/qos/topic_qos.h"
#include "api/tests/xml/qos_provider_support.h"
#include "korvane/dds_qos_provider.h"

namespace {

using korvane::test::names;
using korvane::test::ProviderEnvironment;
using korvane::test::setStrings;

const char *const kLibrary = "QEXExampleQosLibrary";

// The test data directory is a compile-time macro, so the path doesn't depend on where the test
// runs. The call canonical resolves the ".." steps into an absolute path and throws if the
// directory doesn't exist, so a moved src/Config fails at once. The result starts with "/", which
// the file URLs built in loadPair need.
std::string configDir() {
  return std::filesystem::canonical(std::string(KORVANE_TEST_DATA_DIR) + "/../../../src/Config").string();
}

// Reads the bytes unchanged. A file that can't be opened gives an empty string and no error, so
// callers must check for empty.
std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Replaces the one occurrence of from in text (the test fails when there is none).
std::string replaced(std::string text, const std::string &from, const std::string &to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  // EXPECT_NE records the failure but lets the function go on, and replace would throw for npos.
  // Without a match the text comes back unaltered.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

struct DocumentPair {
  const char *base;
  const char *recipes;
  bool multicast;
};
// The order matters: AlteredDocumentsFailTheLoadNamingTheCause takes the pair at index 1.
const DocumentPair kPairs[] = {
    {"base_profile_multicast.xml", "recipe_profiles_multicast.xml", true},
    {"base_profile_no_multicast.xml", "recipe_profiles_no_multicast.xml", false},
};

class ProductionProfiles : public ProviderEnvironment {
 protected:
  // A provider that loads the two URLs (and nothing from the working directory or environment).
  DDS_ReturnCode_t loadPair(const std::string &base, const std::string &recipes) {
    // Both tests load several times within one fixture, and each load gets a fresh provider.
    // Anything taken from the former provider's tree is invalid after this. The pointer is cleared
    // so that no stale one remains if creation fails.
    if (provider_ != nullptr) {
      DDS_QosProvider_delete(provider_);
      provider_ = nullptr;
    }
    DDS_ProfileQosPolicy policy;
    DDS_ProfileQosPolicy_get_default(&policy);
    setStrings(&policy.url_profile, {"file://" + base, "file://" + recipes});
    DDS_QosProvider *p = provider(&policy);
    DDS_ProfileQosPolicy_finalize(&policy);
    // This code differs from the DDS_RETCODE_ERROR that the altered documents must give, so a
    // provider that couldn't be created isn't taken for a refused document.
    if (p == nullptr) return DDS_RETCODE_OUT_OF_RESOURCES;
    return DDS_QosProvider_load_profilesI(p, DDS_BOOLEAN_FALSE);
  }

  // Loads the pair with the base document (or the recipe document) replaced by text.
  DDS_ReturnCode_t loadAltered(const DocumentPair &pair, const std::string *base, const std::string *recipes) {
    const std::string dir = configDir();
    const std::string b = base != nullptr ? write(std::string("alt/") + pair.base, *base) : dir + "/" + pair.base;
    const std::string r =
        recipes != nullptr ? write(std::string("alt/") + pair.recipes, *recipes) : dir + "/" + pair.recipes;
    return loadPair(b, r);
  }

  template <typename QOS>
  static void expectReliableTransientLocal(const QOS &qos) {
    EXPECT_EQ(qos.reliability.kind, DDS_RELIABLE_RELIABILITY_QOS);
    EXPECT_EQ(qos.durability.kind, DDS_TRANSIENT_LOCAL_DURABILITY_QOS);
  }

  // The endpoint QoS the provider gave (got, its return code) for topic under profile: reliable,
  // transient local, with the history kind and, for KEEP_LAST, the depth.
  template <typename QOS>
  void expectEndpointQos(const QOS &qos, DDS_ReturnCode_t got, const char *profile, const char *topic,
                         DDS_HistoryQosPolicyKind kind, DDS_Long depth) {
    // A failed ASSERT leaves only this helper, not its caller, so expectWriter and expectReader
    // still finalize their QoS. The fields are not compared when the lookup failed.
    ASSERT_EQ(got, DDS_RETCODE_OK) << log_.text();
    expectReliableTransientLocal(qos);
    EXPECT_EQ(qos.history.kind, kind) << profile << " " << topic;
    // With KEEP_ALL the depth isn't compared; callers pass 0 as a filler.
    if (kind == DDS_KEEP_LAST_HISTORY_QOS) {
      EXPECT_EQ(qos.history.depth, depth) << profile << " " << topic;
    }
  }
  void expectWriter(const char *profile, const char *topic, DDS_HistoryQosPolicyKind kind, DDS_Long depth) {
    DDS_DataWriterQos qos;
    DDS_DataWriterQos_initialize(&qos);
    // The lookup runs while the arguments are evaluated, and qos is passed by reference, so the
    // helper sees the filled values.
    expectEndpointQos(qos, DDS_QosProvider_get_datawriter_qos_from_profile(provider_, &qos, kLibrary, profile, topic),
                      profile, topic, kind, depth);
    DDS_DataWriterQos_finalize(&qos);
  }
  void expectReader(const char *profile, const char *topic, DDS_HistoryQosPolicyKind kind, DDS_Long depth) {
    DDS_DataReaderQos qos;
    DDS_DataReaderQos_initialize(&qos);
    expectEndpointQos(qos, DDS_QosProvider_get_datareader_qos_from_profile(provider_, &qos, kLibrary, profile, topic),
                      profile, topic, kind, depth);
    DDS_DataReaderQos_finalize(&qos);
  }
};

TEST_F(ProductionProfiles, EachPairGivesTheLineItsQos) {
  const std::string dir = configDir();
  for (const DocumentPair &pair : kPairs) {
    SCOPED_TRACE(pair.base);
    ASSERT_EQ(loadPair(dir + "/" + pair.base, dir + "/" + pair.recipes), DDS_RETCODE_OK) << log_.text();
    DDS_StringSeq profileNames;
    ASSERT_EQ(DDS_QosProvider_get_qos_profiles(provider_, &profileNames, kLibrary), DDS_RETCODE_OK);
    // Vector equality checks order and count too: an extra profile in either document, or a
    // swapped order, fails here.
    EXPECT_EQ(names(&profileNames), (std::vector<std::string>{"FactoryStateData", "RecipeSource"}));
    DDS_StringSeq_finalize(&profileNames);

    // The same expectations run for both profiles, which shows that RecipeSource keeps what it
    // takes over from its base for these topics.
    for (const char *profile : {"FactoryStateData", "RecipeSource"}) {
      SCOPED_TRACE(profile);
      // Lot states: the programs' writers keep the last ten per instance, the readers everything.
      expectWriter(profile, "ChocolateLotState", DDS_KEEP_LAST_HISTORY_QOS, 10);
      expectReader(profile, "ContentFilter", DDS_KEEP_ALL_HISTORY_QOS, 0);
      expectReader(profile, "ChocolateLotState", DDS_KEEP_ALL_HISTORY_QOS, 0);
      // Recipes: the stations' reader keeps one per recipe.
      expectReader(profile, "ChocolateRecipes", DDS_KEEP_LAST_HISTORY_QOS, 1);
    }
    // The feeder's recipe writer; FactoryStateData has none for that topic.
    expectWriter("RecipeSource", "ChocolateRecipes", DDS_KEEP_LAST_HISTORY_QOS, 1);
    // The same topic gives depth 1 under RecipeSource but 10 here, so a program that wants one
    // sample per recipe must create its writer under RecipeSource.
    expectWriter("FactoryStateData", "ChocolateRecipes", DDS_KEEP_LAST_HISTORY_QOS, 10);

    // Topics, publishers and subscribers keep the defaults.
    for (const char *profile : {"FactoryStateData", "RecipeSource"}) {
      SCOPED_TRACE(profile);
      DDS_TopicQos topic, topicDefaults;
      DDS_TopicQos_initialize(&topic);
      DDS_TopicQos_initialize(&topicDefaults);
      DDS_TopicQos_get_defaultI(&topicDefaults);
      ASSERT_EQ(DDS_QosProvider_get_topic_qos_from_profile(provider_, &topic, kLibrary, profile, "ChocolateRecipes"),
                DDS_RETCODE_OK);
      // The whole QoS is compared, so a setting added to either profile for this topic fails the
      // test, whichever field it touches. The publisher and subscriber checks below work the same
      // way.
      EXPECT_TRUE(DDS_TopicQos_equals(&topic, &topicDefaults)) << log_.text();
      DDS_TopicQos_finalize(&topic);
      DDS_TopicQos_finalize(&topicDefaults);
      DDS_PublisherQos publisher, publisherDefaults;
      DDS_PublisherQos_initialize(&publisher);
      DDS_PublisherQos_initialize(&publisherDefaults);
      DDS_PublisherQos_get_defaultI(&publisherDefaults);
      ASSERT_EQ(DDS_QosProvider_get_publisher_qos_from_profile(provider_, &publisher, kLibrary, profile),
                DDS_RETCODE_OK);
      EXPECT_TRUE(DDS_PublisherQos_equals(&publisher, &publisherDefaults)) << log_.text();
      DDS_PublisherQos_finalize(&publisher);
      DDS_PublisherQos_finalize(&publisherDefaults);
      DDS_SubscriberQos subscriber, subscriberDefaults;
      DDS_SubscriberQos_initialize(&subscriber);
      DDS_SubscriberQos_initialize(&subscriberDefaults);
      DDS_SubscriberQos_get_defaultI(&subscriberDefaults);
      ASSERT_EQ(DDS_QosProvider_get_subscriber_qos_from_profile(provider_, &subscriber, kLibrary, profile),
                DDS_RETCODE_OK);
      EXPECT_TRUE(DDS_SubscriberQos_equals(&subscriber, &subscriberDefaults)) << log_.text();
      DDS_SubscriberQos_finalize(&subscriber);
      DDS_SubscriberQos_finalize(&subscriberDefaults);
    }

    // These defaults are the yardstick for the multicast pair, where the participant QoS must
    // equal them in full.
    DDS_DomainParticipantQos defaults;
    DDS_DomainParticipantQos_initialize(&defaults);
    DDS_DomainParticipantQos_get_defaultI(&defaults);
    DDS_DomainParticipantQos participant;
    DDS_DomainParticipantQos_initialize(&participant);
    ASSERT_EQ(DDS_QosProvider_get_participant_qos_from_profile(provider_, &participant, kLibrary, "FactoryStateData"),
              DDS_RETCODE_OK)
        << log_.text();
    if (pair.multicast) {
      // The default peers and multicast addresses stay.
      EXPECT_EQ(names(&participant.discovery.initial_peers), names(&defaults.discovery.initial_peers));
      EXPECT_EQ(names(&participant.discovery.multicast_receive_addresses),
                names(&defaults.discovery.multicast_receive_addresses));
      // This comparison covers the two lists above as well; they are compared first so that a
      // difference in them is shown by name.
      EXPECT_TRUE(DDS_DomainParticipantQos_equals(&participant, &defaults)) << log_.text();
    } else {
      // Here the lists must differ from the defaults, so they are checked by value: exactly one
      // peer, on the loopback address, and no multicast receive address.
      EXPECT_EQ(names(&participant.discovery.initial_peers),
                std::vector<std::string>{"9@builtin.udpv4://127.0.0.1"});
      // The streamed message is evaluated only when the check fails, so front() is never called on
      // an empty list.
      EXPECT_TRUE(names(&participant.discovery.multicast_receive_addresses).empty())
          << names(&participant.discovery.multicast_receive_addresses).front();
    }
    DDS_DomainParticipantQos_finalize(&participant);
    DDS_DomainParticipantQos_finalize(&defaults);
  }
}

TEST_F(ProductionProfiles, AlteredDocumentsFailTheLoadNamingTheCause) {
  const DocumentPair &pair = kPairs[1];
  const std::string base = readFile(configDir() + "/" + pair.base);
  const std::string recipes = readFile(configDir() + "/" + pair.recipes);
  ASSERT_FALSE(base.empty());
  ASSERT_FALSE(recipes.empty());
  // The cut falls before the reader QoS, so the elements around it stay open and the parser
  // reaches the end of the text too early. If the tag were missing, find would give npos, the text
  // would stay whole and the case would fail because the load succeeds.
  const std::string cutBase = base.substr(0, base.find("<datareader_qos>"));
  // The renamed profile leaves the base document well formed. The fault shows only when the recipe
  // document looks for its base, which is why that case expects the recipe file's name in the log.
  const std::string withoutFactoryState =
      replaced(base, "<qos_profile name=\"FactoryStateData\">", "<qos_profile name=\"FactoryData\">");
  // The second profile goes into the recipe document, so the clash is between the two documents
  // and is reported for the one loaded later.
  const std::string factoryStateTwice =
      replaced(recipes, "</qos_library>", "    <qos_profile name=\"FactoryStateData\"/>\n    </qos_library>");
  const std::string depthTen = replaced(base, "<depth>10</depth>", "<depth>ten</depth>");
  const std::string cutRecipes = recipes.substr(0, recipes.find("</datawriter_qos>"));

  // The cases point to the strings above, which must outlive them. A null document stays
  // unaltered, as in loadAltered.
  struct Case {
    const char *name;
    const std::string *base;
    const std::string *recipes;
    std::vector<std::string> logged;  // each found in some line of the log
  };
  // The "alt/" prefix shows that the log names the altered copy, and the closing quote matches the
  // end of the quoted path. The case without FactoryStateData leaves out "alt/" because its recipe
  // document is read from src/Config.
  const std::string baseFile = "alt/" + std::string(pair.base) + "'";
  const std::string recipeFile = "alt/" + std::string(pair.recipes) + "'";
  const Case cases[] = {
      {"base cut short", &cutBase, nullptr, {"no element found", "Parse error in file", baseFile}},
      {"recipes cut short", nullptr, &cutRecipes, {"no element found", "Parse error in file", recipeFile}},
      {"no FactoryStateData",
       &withoutFactoryState,
       nullptr,
       {"Base object 'FactoryStateData' not found", std::string(pair.recipes) + "'"}},
      {"FactoryStateData twice", nullptr, &factoryStateTwice, {"FactoryStateData", "already exists", recipeFile}},
      {"depth ten", &depthTen, nullptr, {"integer expected", baseFile}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a line logged by an earlier case could satisfy a later one.
    log_.clear();
    EXPECT_EQ(loadAltered(pair, c.base, c.recipes), DDS_RETCODE_ERROR) << log_.text();
    EXPECT_EQ(DDS_QosProvider_get_xml_root(provider_), nullptr) << "a failed load keeps nothing";
    for (const std::string &part : c.logged) {
      bool found = false;
      // Each part is searched for on its own, so the parts may stand in different log lines and in
      // any order.
      for (const std::string &line : log_.all()) found = found || line.find(part) != std::string::npos;
      EXPECT_TRUE(found) << part << "\n" << log_.text();
    }
    // Only the two cut cases have "no element found" as their first part, so for the others the
    // condition is false and they may name FactoryStateData. Keep that part first when adding a
    // cut case.
    EXPECT_FALSE(log_.contains("FactoryStateData") && c.logged.front() == "no element found")
        << "a cut document is not reported as a missing profile";
  }
  // The unaltered pair loads in the same place.
  log_.clear();
  // Both files under alt/ are written again with the original text, replacing what the cases left
  // there. Success shows that the failures came from the alterations and not from the location.
  EXPECT_EQ(loadAltered(pair, &base, &recipes), DDS_RETCODE_OK) << log_.text();
}

}  // namespace
