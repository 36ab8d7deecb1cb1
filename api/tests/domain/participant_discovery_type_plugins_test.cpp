#include "api/domain/participant_discovery_type_plugins.h"

#include <gtest/gtest.h>

#include "api/domain/participant_factory.h"
#include "api/tests/api_log_capture.h"
#include "discovery/data/participant_data.h"
#include "discovery/data/publication_data.h"
#include "discovery/data/subscription_data.h"
#include "presentation/channel_types/participant_state_sample.h"

namespace {

// The process-wide plug-ins of the built-in discovery topics, as participant discovery and
// endpoint discovery make them.
struct TypePlugins {
  PRESTypePlugin **participant = DISCBuiltinTopicParticipantDataPlugin_new();
  PRESTypePlugin **publication = DISCBuiltinTopicPublicationDataPlugin_new();
  PRESTypePlugin **subscription = DISCBuiltinTopicSubscriptionDataPlugin_new();
  DISCParticipantStateTypePluginHolder *state = DISCParticipantStateTypePlugin_new();
};

// What the four plug-in slots hold at one moment.
struct PluginsSeen {
  PRESTypePlugin *participant = nullptr;
  PRESTypePlugin *publication = nullptr;
  PRESTypePlugin *subscription = nullptr;
  PRESTypePlugin *state = nullptr;
};

PluginsSeen seen(const TypePlugins &p) { return {*p.participant, *p.publication, *p.subscription, p.state->load()}; }

// Every slot holds what want says (all empty for a default PluginsSeen).
void expectPlugins(const TypePlugins &p, const PluginsSeen &want, const char *when) {
  SCOPED_TRACE(when);
  EXPECT_EQ(*p.participant, want.participant);
  EXPECT_EQ(*p.publication, want.publication);
  EXPECT_EQ(*p.subscription, want.subscription);
  EXPECT_EQ(p.state->load(), want.state);
}

// Two participant factories whose participants made both kinds of discovery: deleting the first
// leaves the plug-ins the second's participants still use; the second deletion removes them.
TEST(ParticipantDiscoveryTypePluginsTest, TheLastOfTwoFlaggedFactoriesDeletesThePlugins) {
  korvane::test::ApiLogCapture log;
  DDS_DomainParticipantFactory *first = DDS_DomainParticipantFactory_newI(nullptr);
  DDS_DomainParticipantFactory *second = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  TypePlugins p;
  ASSERT_NE(p.participant, nullptr);
  ASSERT_NE(p.publication, nullptr);
  ASSERT_NE(p.subscription, nullptr);
  ASSERT_NE(p.state, nullptr);
  const PluginsSeen made = seen(p);
  ASSERT_NE(made.participant, nullptr);
  ASSERT_NE(made.state, nullptr);

  for (DDS_DomainParticipantFactory *f : {first, second}) {
    DDS_DomainParticipantFactory_set_uses_participant_discoveryI(f);
    DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(f);
  }
  // A record that records its use twice still holds the plug-ins once.
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(first);

  ASSERT_EQ(DDS_DomainParticipantFactory_deleteI(first), DDS_RETCODE_OK);
  expectPlugins(p, made, "after deleting the first");

  ASSERT_EQ(DDS_DomainParticipantFactory_deleteI(second), DDS_RETCODE_OK);
  expectPlugins(p, PluginsSeen{}, "after deleting the second");
}

// A factory whose participants made no discovery releases nothing, and one that made only
// participant discovery leaves the endpoint plug-ins to the factory that made them.
TEST(ParticipantDiscoveryTypePluginsTest, OnlyTheKindsAFactoryUsedAreReleased) {
  korvane::test::ApiLogCapture log;
  DDS_DomainParticipantFactory *none = DDS_DomainParticipantFactory_newI(nullptr);
  DDS_DomainParticipantFactory *participantOnly = DDS_DomainParticipantFactory_newI(nullptr);
  DDS_DomainParticipantFactory *both = DDS_DomainParticipantFactory_newI(nullptr);
  ASSERT_NE(none, nullptr);
  ASSERT_NE(participantOnly, nullptr);
  ASSERT_NE(both, nullptr);
  TypePlugins p;
  const PluginsSeen made = seen(p);
  ASSERT_NE(made.participant, nullptr);
  ASSERT_NE(made.publication, nullptr);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(participantOnly);
  DDS_DomainParticipantFactory_set_uses_participant_discoveryI(both);
  DDS_DomainParticipantFactory_set_uses_endpoint_discoveryI(both);

  ASSERT_EQ(DDS_DomainParticipantFactory_deleteI(none), DDS_RETCODE_OK);
  expectPlugins(p, made, "after deleting the factory without discovery");
  ASSERT_EQ(DDS_DomainParticipantFactory_deleteI(participantOnly), DDS_RETCODE_OK);
  expectPlugins(p, made, "after deleting the factory with participant discovery only");
  ASSERT_EQ(DDS_DomainParticipantFactory_deleteI(both), DDS_RETCODE_OK);
  expectPlugins(p, PluginsSeen{}, "after deleting the factory with both kinds");
}

}  // namespace
