// The factory's lookups of its participants by domain, built-in topic key and name, over
// participants made of their sub-modules and listed in the factory's list as creation lists them
// (newest first); and a participant's own built-in topic key.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/domain/participant_factory.h"
#include "api/domain/participant_lookup.h"
#include "api/tests/api_log_capture.h"
#include "api/tests/domain/participant_factory_fixture.h"
#include "api/tests/domain/participant_modules_fixture.h"
#include "api/tests/domain/participant_test_qos.h"
#include "korvane/dds_domain_participant_factory_profiles.h"
#include "korvane/dds_string.h"

namespace korvane::test {
namespace {

// Checks which participant the factory's three lookups return, and what a participant's own
// built-in topic key holds. The fixture builds participants from their sub-modules with make(),
// which by default also links a participant's list node at the front of the factory's list, doing
// by hand the listing step that the lookups depend on. The tests then compare lookup results with
// the participant pointers they hold. The fixture owns the participants until TearDown, which must
// unlink them from the factory before destroying them.
class ParticipantLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    enterEmptyProfileDirectory();
    factory_ = DDS_DomainParticipantFactory_get_instance();
    ASSERT_NE(factory_, nullptr);
    DDS_DomainParticipantQos_initialize(&default_);
    ASSERT_EQ(DDS_DomainParticipantFactory_get_default_participant_qos(factory_, &default_), DDS_RETCODE_OK);
  }
  void TearDown() override {
    // The list node is reached through the participant's record, which ends when its modules are
    // destroyed. Unlisting therefore comes first, or the factory's list would keep pointers into
    // dead records. The modules in turn go before the factory instance they were created with is
    // finalized.
    for (auto &side : sides_) unlist(side.get());
    sides_.clear();
    DDS_DomainParticipantQos_finalize(&default_);
    EXPECT_EQ(DDS_DomainParticipantFactory_finalize_instance(), DDS_RETCODE_OK);
  }

  // A disabled participant of domain with the given name (null: none), listed as the newest when
  // list is set.
  ParticipantModules *make(DDS_DomainId_t domain, const char *name, bool vendorSpecific = false, bool list = true) {
    DDS_DomainParticipantQos qos;
    DDS_DomainParticipantQos_initialize(&qos);
    EXPECT_EQ(DDS_DomainParticipantQos_copy(&qos, &default_), DDS_RETCODE_OK);
    disableTestBuiltinEntities(&qos);
    if (name != nullptr) DDS_String_replace(&qos.participant_name.name, name);
    qos.database.shutdown_cleanup_period = kTestShutdownCleanupPeriod;
    qos.protocol.vendor_specific_entity = vendorSpecific ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE;
    // Stored before creation is tried, so a failed side is still owned and cleaned up. The raw
    // pointer handed out stays valid when the vector grows, because only the unique_ptr moves, not
    // the object it owns.
    sides_.push_back(std::make_unique<ParticipantModules>());
    ParticipantModules *side = sides_.back().get();
    const DDS_ReturnCode_t rc = side->create(factory_, domain, qos);
    // Finalized ahead of the result check, so the copy is released on the failure path as well.
    DDS_DomainParticipantQos_finalize(&qos);
    EXPECT_EQ(rc, DDS_RETCODE_OK) << "creation failed at " << side->failedStep();
    // The failure is already recorded by the EXPECT above; callers must check for null before they
    // use the result.
    if (rc != DDS_RETCODE_OK) return nullptr;
    if (list) {
      DDS_DomainParticipant *p = side->participant();
      DDS_DomainParticipantFactoryNode *node = DDS_DomainParticipant_get_participant_list_nodeI(p);
      node->_participant = p;
      node->_domainId = domain;
      // Adding to the front is what makes the list newest first: making A and then B leaves B, A.
      REDAInlineList_addNodeToFrontEA(&factory_->_participantList, &node->_node);
    }
    return side;
  }
  // Accepts a null side and one whose creation failed, which has no participant, so TearDown can
  // pass it whatever was stored.
  void unlist(ParticipantModules *side) {
    if (side == nullptr || side->participant() == nullptr) return;
    DDS_DomainParticipantFactoryNode *node = DDS_DomainParticipant_get_participant_list_nodeI(side->participant());
    // A set inlineList is taken to mean that the node is linked. This skips participants made with
    // list false, and it matters for B in the domain test, which is unlisted there and passed here
    // again by TearDown.
    if (node->_node.inlineList != nullptr) REDAInlineList_removeNodeEA(&factory_->_participantList, &node->_node);
  }
  // A failed read is recorded but does not stop the test; the key returned then starts out zeroed
  // rather than uninitialized.
  static DDS_BuiltinTopicKey_t keyOf(ParticipantModules *side) {
    DDS_BuiltinTopicKey_t key{};
    EXPECT_EQ(DDS_DomainParticipant_get_builtin_topic_key(side->participant(), &key), DDS_RETCODE_OK);
    return key;
  }

  DDS_DomainParticipantFactory *factory_ = nullptr;
  // The base that make() copies for each participant; initialized in SetUp and finalized in
  // TearDown.
  DDS_DomainParticipantQos default_;
  std::vector<std::unique_ptr<ParticipantModules>> sides_;
};

TEST_F(ParticipantLookupTest, ByDomainFindsTheNewestThatIsNotVendorSpecific) {
  ParticipantModules *a = make(3, "A");
  ParticipantModules *b = make(3, "B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 3), b->participant());
  // A vendor-specific participant created after them is passed over by the domain lookup, but
  // found by its key and by its name.
  ParticipantModules *v = make(3, "V", true);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 3), b->participant());
  DDS_BuiltinTopicKey_t vKey = keyOf(v);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &vKey), v->participant());
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "V"), v->participant());
  // Once B is no longer listed, A.
  unlist(b);
  // The list is now V, A. V is still in front but is passed over, so the search has to go on past
  // it to reach A.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 3), a->participant());
  // Nothing in domain 7, and nothing logged for it.
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant(factory_, 7), nullptr);
  EXPECT_TRUE(log.all().empty()) << log.text();
}

TEST_F(ParticipantLookupTest, ByNameAndKeyFindTheNewestExactMatchOfListedParticipantsOnly) {
  ParticipantModules *nameless = make(0, nullptr);
  ParticipantModules *first = make(0, "twin");
  ParticipantModules *second = make(1, "twin");
  ParticipantModules *unlisted = make(0, "hidden", false, false);
  ASSERT_NE(nameless, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(unlisted, nullptr);
  // The list is second, first, nameless. The twins are in domains 1 and 0, so the match in domain
  // 1 shows that a name lookup is not bound to a domain and that the newest wins.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "twin"), second->participant());
  // Letter case counts; a participant without a name is never found by name.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "Twin"), nullptr);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, ""), nullptr);
  // A participant not in the list (one being created, or already removed) is found by none.
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, "hidden"), nullptr);
  // The key can be read from the participant itself, so the null result below comes from its not
  // being listed, not from a missing key.
  DDS_BuiltinTopicKey_t hiddenKey = keyOf(unlisted);
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &hiddenKey), nullptr);

  // Every listed participant is found by its own key, and the keys differ.
  for (ParticipantModules *side : {nameless, first, second}) {
    DDS_BuiltinTopicKey_t key = keyOf(side);
    // This also proves the keys distinct: if two participants shared one, both lookups would
    // return the same participant and one comparison would fail.
    EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &key),
              side->participant());
  }
  DDS_BuiltinTopicKey_t other = keyOf(first);
  // The first three words still equal those of a listed participant, so a lookup that compared
  // just the GUID prefix would wrongly find it.
  other.value[3] = 0x1C2;
  EXPECT_EQ(DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, &other), nullptr);
}

TEST_F(ParticipantLookupTest, BuiltinTopicKeyOfADisabledParticipantIsItsGuid) {
  ParticipantModules *p = make(0, "keyed");
  ASSERT_NE(p, nullptr);
  // make() runs the creation steps and never enable(), so the key has to be complete from creation
  // on.
  ASSERT_FALSE(p->enabled());
  const DDS_BuiltinTopicKey_t key = keyOf(p);
  // The expected words come from the prefix that create() chose before the participant existed,
  // not from a second read of the key.
  EXPECT_EQ(key.value[0], p->prefix().hostId);
  EXPECT_EQ(key.value[1], p->prefix().appId);
  EXPECT_EQ(key.value[2], p->prefix().instanceId);
  EXPECT_EQ(key.value[3], DDS_BUILTIN_TOPIC_KEY_OBJECT_ID_PARTICIPANT);
}

TEST_F(ParticipantLookupTest, NullArgumentsAreRefusedWithTheirNames) {
  ParticipantModules *p = make(0, "present");
  ASSERT_NE(p, nullptr);
  DDS_BuiltinTopicKey_t key{};
  struct Row {
    const char *what;
    // Returns true when the call gave the expected refusal, which lets calls with different result
    // types share one table. The lambdas capture locals by reference and run within this test.
    std::function<bool()> call;
    const char *message;
  };
  const std::vector<Row> rows = {
      {"domain, null factory", [&] { return DDS_DomainParticipantFactory_lookup_participant(nullptr, 0) == nullptr; },
       "ERROR: Bad parameter: self"},
      {"key, null factory",
       [&] { return DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(nullptr, &key) == nullptr; },
       "ERROR: Bad parameter: self"},
      {"key, null key",
       [&] { return DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(factory_, nullptr) == nullptr; },
       "ERROR: Bad parameter: key"},
      {"name, null factory",
       [&] { return DDS_DomainParticipantFactory_lookup_participant_by_name(nullptr, "present") == nullptr; },
       "ERROR: Bad parameter: self"},
      {"name, null name",
       [&] { return DDS_DomainParticipantFactory_lookup_participant_by_name(factory_, nullptr) == nullptr; },
       "ERROR: Bad parameter: participant_name"},
      // A null participant is an ERROR, a null key a BAD_PARAMETER: the key is never written
      // through a null pointer.
      {"own key, null participant",
       [&] { return DDS_DomainParticipant_get_builtin_topic_key(nullptr, &key) == DDS_RETCODE_ERROR; },
       "ERROR: Bad parameter: self"},
      {"own key, null key",
       [&] { return DDS_DomainParticipant_get_builtin_topic_key(p->participant(), nullptr) == DDS_RETCODE_BAD_PARAMETER; },
       "ERROR: Bad parameter: key"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    // A fresh capture for each row keeps the counts apart: four rows expect the same message about
    // self, so a shared log would count more than one.
    ApiLogCapture log;
    EXPECT_TRUE(row.call());
    EXPECT_EQ(log.count(row.message), 1) << log.text();
  }
}

TEST_F(ParticipantLookupTest, AFactoryMutexThatCannotBeTakenFindsNothing) {
  ParticipantModules *p = make(0, "behind");
  ASSERT_NE(p, nullptr);
  DDS_BuiltinTopicKey_t key{};
  ASSERT_EQ(DDS_DomainParticipant_get_builtin_topic_key(p->participant(), &key), DDS_RETCODE_OK);
  // A factory record without its mutex, listing the participant.
  DDS_DomainParticipantFactory noMutex;
  // A separate node is needed because the participant's own node is already linked in the real
  // factory's list.
  DDS_DomainParticipantFactoryNode node{};
  node._participant = p->participant();
  node._domainId = 0;
  // The participant would match all three lookups: domain 0, its key and the name "behind". A null
  // result therefore cannot be put down to an empty list or a mismatch.
  REDAInlineList_addNodeToFrontEA(&noMutex._participantList, &node._node);
  struct Row {
    const char *what;
    std::function<DDS_DomainParticipant *()> call;
  };
  const std::vector<Row> rows = {
      {"domain", [&] { return DDS_DomainParticipantFactory_lookup_participant(&noMutex, 0); }},
      {"key", [&] { return DDS_DomainParticipantFactory_lookup_participant_by_builtin_topic_key(&noMutex, &key); }},
      {"name", [&] { return DDS_DomainParticipantFactory_lookup_participant_by_name(&noMutex, "behind"); }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    ApiLogCapture log;
    EXPECT_EQ(row.call(), nullptr);
    // Separates a failed lock from an ordinary miss, which also returns null but, as the domain
    // test shows, logs nothing.
    EXPECT_EQ(log.count("!take mutex"), 1) << log.text();
  }
}

}  // namespace
}  // namespace korvane::test
