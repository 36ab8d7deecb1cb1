// The security channel's sample plug-ins over pools like the channel's and a recording
// presentation participant (only its GUID and its function-interface participant are read):
// messages by kind, lent data holders, copies, the give-back of the suite's tokens, the
// identity transforms, the fillers, and the channel lifecycle without a created channel.
#include "api/domain/participant_security_channel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "api/domain/domain_participant.h"
#include "api/domain/participant_trust_plugins.h"
#include "api/tests/api_log_capture.h"
#include "containers/buffer_pool.h"
#include "korvane/dds_string.h"

namespace {

using korvane::test::ApiLogCapture;

// The suite's callbacks are plain functions with no test object to count in, so the counts are
// global. The constructor of Participants sets both to zero, which keeps one test's calls out of
// the next.
int g_handshakeTokenCalls = 0;
int g_interceptorStateCalls = 0;

DDS_Boolean returnHandshakeMessageToken(TrustAuthenticationPlugin *, DDS_HandshakeMessageToken *token,
                                        DDS_SecurityException *) {
  ++g_handshakeTokenCalls;
  // The suite releases what the token holds.
  if (token != nullptr) {
    DDS_String_free(token->class_id);
    // The holder goes back to its pool after this call; a pointer left here could be freed a
    // second time.
    token->class_id = nullptr;
  }
  return DDS_BOOLEAN_TRUE;
}

// Counts the call and reports success without touching the sequence. It writes through ex
// unchecked, so the caller has to pass an exception record.
DDS_Boolean returnInterceptorState(TrustInterceptorPlugin *, DDS_DataHolderSeq *, DDS_SecurityException *ex) {
  ++g_interceptorStateCalls;
  ex->message = nullptr;
  return DDS_BOOLEAN_TRUE;
}

// A presentation participant and its function-interface participant, as zeroed storage with only
// the members these functions read set: the GUID, the user object, the security plug-ins record.
struct Participants {
  // Zeroed storage in which no constructor runs, which is why the destructor uses free and not
  // delete.
  PRESParticipant *pres = static_cast<PRESParticipant *>(std::calloc(1, sizeof(PRESParticipant)));
  DDS_DomainParticipant *dds = static_cast<DDS_DomainParticipant *>(std::calloc(1, sizeof(DDS_DomainParticipant)));
  TrustPluginSuite suite{};
  REDAFastBufferPool *messages;
  REDAFastBufferPool *holders;
  PRESParticipantGenericMessagePool pool{};

  Participants() {
    pres->_parent.guid = MIGRtpsGuid{{0x0A0B0C0D, 0x01020304, 0x05060708}, 0x000001C1};
    // The plug-ins are handed a pool that names just the presentation participant. They reach the
    // suite from it through the user object and that participant's trust plug-ins record, so this
    // link has to be in place before a sample is returned with its tokens.
    pres->_parent.userObject = dds;
    suite.authentication.return_handshake_message_token = &returnHandshakeMessageToken;
    suite.interceptor.return_interceptor_state = &returnInterceptorState;
    DDS_DomainParticipant_getTrustPlugins(dds)->trustPlugins = &suite;
    const REDAFastBufferPoolProperty property = {{2, -1, -1}, 1, 0, 0};
    messages = REDAFastBufferPool_new(sizeof(DDS_ParticipantGenericMessage), alignof(DDS_ParticipantGenericMessage),
                                      &property);
    holders = REDAFastBufferPool_new(sizeof(DDS_DataHolder), alignof(DDS_DataHolder), &property);
    // Borrows the two pools; the destructor deletes them through messages and holders.
    pool = {pres, messages, holders};
    g_handshakeTokenCalls = 0;
    g_interceptorStateCalls = 0;
  }
  // Every test that builds a Participants also checks here that its messages and holders went
  // back. The counts are read first, since the pools are gone after the deletes.
  ~Participants() {
    EXPECT_EQ(inUse(messages), 0);
    EXPECT_EQ(inUse(holders), 0);
    REDAFastBufferPool_delete(messages);
    REDAFastBufferPool_delete(holders);
    std::free(dds);
    std::free(pres);
  }
  static int inUse(REDAFastBufferPool *p) {
    REDAFastBufferPoolInfo info{};
    REDAFastBufferPool_getInfo(p, &info);
    return info.buffersInUse;
  }
  // Takes a sample of the given kind. With copyOf null it comes fresh from the pool; otherwise it
  // is filled from that message. The parameter lives on the stack, for the length of the call.
  DDS_ParticipantGenericMessage *get(DDS_Long kind, const DDS_ParticipantGenericMessage *copyOf = nullptr) {
    PRESParticipantGenericMessagePoolAndData parameter{&pool, copyOf};
    return DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(kind, &parameter);
  }
  // Gives a sample back; tokens decides whether what it holds is first returned to the security
  // suite. The kind should be the one the sample was taken with.
  void put(DDS_Long kind, DDS_ParticipantGenericMessage *m, bool tokens) {
    DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(kind, &pool, m,
                                                                               tokens ? DDS_BOOLEAN_TRUE : DDS_BOOLEAN_FALSE);
  }
};

TEST(SecurityChannelSamples, EachKindHasItsClassIdAndHandshakesALentHolder) {
  Participants p;
  struct Case {
    DDS_Long kind;
    const char *classId;
    bool holder;
  };
  // Kinds 1 and 2 are the handshake messages and come with a holder; 3 to 5 carry crypto tokens
  // and come without. The unknown kinds 7 and 0 still yield a usable sample, under the class id
  // UNKNOWN.
  const Case cases[] = {
      {1, "dds.sec.auth", true},
      {2, "com.qex.sec.auth.request", true},
      {3, "dds.sec.participant_crypto_tokens", false},
      {4, "dds.sec.datawriter_crypto_tokens", false},
      {5, "dds.sec.datareader_crypto_tokens", false},
      {7, "UNKNOWN", false},
      {0, "UNKNOWN", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind);
    DDS_ParticipantGenericMessage *m = p.get(c.kind);
    ASSERT_NE(m, nullptr);
    EXPECT_STREQ(m->message_class_id, c.classId);
    // The constant text itself, not a copy.
    EXPECT_EQ(m->message_class_id, PRESSecurityChannel_getMessageClassId(c.kind));
    EXPECT_EQ(DDS_DataHolderSeq_get_length(&m->message_data), 0);
    if (c.holder) {
      // Length 0 with maximum 1: the sequence is lent one pooled holder as room, so a caller can
      // set the length to 1 without an allocation. Not owning the buffer, the sequence must not
      // free it.
      EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&m->message_data), 1);
      EXPECT_FALSE(DDS_DataHolderSeq_has_ownership(&m->message_data));
      // The buffer is read directly because element 0 still lies beyond the length.
      const DDS_DataHolder *h = DDS_DataHolderSeq_get_contiguous_buffer(&m->message_data);
      ASSERT_NE(h, nullptr);
      EXPECT_EQ(h->class_id, nullptr);
      EXPECT_EQ(Participants::inUse(p.holders), 1);
    } else {
      EXPECT_EQ(DDS_DataHolderSeq_get_maximum(&m->message_data), 0);
      EXPECT_EQ(Participants::inUse(p.holders), 0);
    }
    p.put(c.kind, m, false);
    EXPECT_EQ(Participants::inUse(p.messages), 0);
    EXPECT_EQ(Participants::inUse(p.holders), 0);
  }
  // The counts can only grow, so a sum of 0 means that neither callback ran for any of the kinds.
  EXPECT_EQ(g_handshakeTokenCalls + g_interceptorStateCalls, 0);
}

TEST(SecurityChannelSamples, TokensGoBackToTheSuiteOnlyWhenAsked) {
  Participants p;
  DDS_ParticipantGenericMessage *m = p.get(3);
  ASSERT_NE(m, nullptr);
  // Returned without tokens: the message goes back to its pool and the suite hears nothing.
  p.put(3, m, false);
  EXPECT_EQ(g_interceptorStateCalls, 0);
  m = p.get(3);
  // Takes the pool before the kind, the reverse of return_sample, and hands the tokens to the
  // suite without being told to: the count goes from 0 to 1.
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(&p.pool, 3, m);
  EXPECT_EQ(g_interceptorStateCalls, 1);

  // A handshake message: its one holder goes to authentication, then back to the pool.
  m = p.get(1);
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(DDS_DataHolderSeq_set_length(&m->message_data, 1));
  // Has to be a string from the DDS string functions, since the callback releases it with
  // DDS_String_free.
  DDS_DataHolderSeq_get_reference(&m->message_data, 0)->class_id = DDS_String_dup("token");
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_returnSampleToPool(&p.pool, 1, m);
  EXPECT_EQ(g_handshakeTokenCalls, 1);
}

// The message is a local one with its own buffer and not a pooled sample, because a pooled
// handshake message has room for one holder. The call reports failure, yet both holders reach the
// suite, so no token is kept back by the error.
TEST(SecurityChannelSamples, AHandshakeMessageWithTwoHoldersIsAnInternalErrorYetBothGoBack) {
  Participants p;
  ApiLogCapture log;
  DDS_ParticipantGenericMessage m;
  ASSERT_TRUE(DDS_DataHolderSeq_set_maximum(&m.message_data, 2));
  ASSERT_TRUE(DDS_DataHolderSeq_set_length(&m.message_data, 2));
  EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_returnHandshakeMessage(DDS_DomainParticipant_getTrustPlugins(p.dds), &m));
  EXPECT_EQ(g_handshakeTokenCalls, 2);
  EXPECT_TRUE(log.contains("Internal Error: The ParticipantGenericMessage containing a handshake message somehow has "
                           "more than one DataHolder."))
      << log.text();
  // A zeroed record has no suite: both return functions refuse it before any callback could be
  // called.
  DDS_DomainParticipantTrustPlugins none{};
  EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_returnHandshakeMessage(&none, &m));
  EXPECT_TRUE(log.contains("self->trustPlugins == ((void *)0)"));
  EXPECT_FALSE(DDS_DomainParticipantTrustPlugins_returnInterceptorState(&none, &m));
}

TEST(SecurityChannelSamples, ACopyTakesIdentitiesEndpointsAndDataButNotClassOrDestinationParticipant) {
  Participants p;
  DDS_ParticipantGenericMessage src;
  // The fields get different values, at different byte positions in the keys, so a copy that mixed
  // up two of them would show.
  src.message_identity.sequence_number = 11;
  src.message_identity.source_guid.value[0] = 1;
  src.related_message_identity.sequence_number = 12;
  // Not zero, so that the 0 expected below proves that this key was left out of the copy.
  src.destination_participant_key.value[1] = 2;
  src.destination_endpoint_key.value[2] = 3;
  src.source_endpoint_key.value[3] = 4;
  src.message_class_id = DDS_String_dup("mine");
  ASSERT_TRUE(DDS_DataHolderSeq_set_maximum(&src.message_data, 1));
  ASSERT_TRUE(DDS_DataHolderSeq_set_length(&src.message_data, 1));
  DDS_String_replace(&DDS_DataHolderSeq_get_reference(&src.message_data, 0)->class_id, "holder");
  // Kind 1 starts with a lent holder and kind 0 with no room at all, so the one holder of src is
  // copied both into lent room and into room the copy has to make.
  for (DDS_Long kind : {1, 0}) {
    SCOPED_TRACE(kind);
    DDS_ParticipantGenericMessage *m = p.get(kind, &src);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->message_identity.sequence_number, 11);
    EXPECT_EQ(m->message_identity.source_guid.value[0], 1);
    EXPECT_EQ(m->related_message_identity.sequence_number, 12);
    EXPECT_EQ(m->destination_participant_key.value[1], 0);
    EXPECT_EQ(m->destination_endpoint_key.value[2], 3);
    EXPECT_EQ(m->source_endpoint_key.value[3], 4);
    // The class id follows the kind asked for; the source's own text, mine, does not come across.
    EXPECT_STREQ(m->message_class_id, PRESSecurityChannel_getMessageClassId(kind));
    ASSERT_EQ(DDS_DataHolderSeq_get_length(&m->message_data), 1);
    const DDS_DataHolder *h = DDS_DataHolderSeq_get_reference(&m->message_data, 0);
    ASSERT_NE(h->class_id, nullptr);
    EXPECT_STREQ(h->class_id, "holder");
    // Equal text at another address: the copy has its own string, so source and copy can be
    // released independently.
    EXPECT_NE(h->class_id, DDS_DataHolderSeq_get_reference(&src.message_data, 0)->class_id);
    // Never given to the suite: the copy is freed here (the leak check of the address build).
    p.put(kind, m, false);
  }
  // The data-holder plug-in's own copy.
  PRESParticipantGenericMessagePoolAndData parameter{&p.pool, DDS_DataHolderSeq_get_reference(&src.message_data, 0)};
  // The same parameter record serves both plug-ins: here its second member points to a data holder
  // and not to a message.
  DDS_DataHolder *h = DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(-1, &parameter);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(h->class_id, "holder");
  DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_return_sample(-1, &p.pool, h, DDS_BOOLEAN_TRUE);
}

TEST(SecurityChannelSamples, TransformsKeepTheSixtyFourBitSequenceNumbers) {
  PRESParticipantGenericMessage meta{};
  meta.messageIdentitySource = MIGRtpsGuid{{1, 2, 3}, 0x000201C3};
  // High word 1 and low word 2, so a number cut to 32 bits (2) or with its words swapped would be
  // noticed.
  meta.messageIdentitySequenceNumber = (int64_t{1} << 32) + 2;
  meta.relatedMessageIdentitySource = MIGRtpsGuid{{4, 5, 6}, 0x000201C4};
  meta.relatedMessageIdentitySequenceNumber = 7;
  DDS_ParticipantGenericMessage m;
  // Set beforehand to show that the transform leaves the endpoint keys as they were, even though
  // meta has its own endpoint GUIDs, which are zero.
  m.source_endpoint_key.value[0] = 9;
  ASSERT_TRUE(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres(nullptr, &m, &meta));
  EXPECT_EQ(m.message_identity.sequence_number, (int64_t{1} << 32) + 2);
  EXPECT_EQ(m.message_identity.source_guid.value[3], 1);  // big-endian host word
  // The object id fills bytes 12 to 15, highest first: 0x000201C3 becomes 00 02 01 C3, so the last
  // byte is C3.
  EXPECT_EQ(m.message_identity.source_guid.value[15], 0xC3);
  EXPECT_EQ(m.related_message_identity.sequence_number, 7);
  EXPECT_EQ(m.source_endpoint_key.value[0], 9);  // untouched

  // The last byte of a key is the lowest byte of the object id, so 0x42 here comes back below as
  // object id 0x42.
  m.destination_endpoint_key.value[15] = 0x42;
  PRESParticipantGenericMessage back{};
  ASSERT_TRUE(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres(nullptr, &back, &m));
  const uint64_t number = static_cast<uint64_t>(back.messageIdentitySequenceNumber);
  EXPECT_EQ(number >> 32, 1u);
  EXPECT_EQ(number & 0xFFFFFFFFu, 2u);
  EXPECT_EQ(back.messageIdentitySource.prefix.hostId, 1u);
  EXPECT_EQ(back.messageIdentitySource.objectId, 0x000201C3u);
  EXPECT_EQ(back.relatedMessageIdentitySource.prefix.instanceId, 6u);
  EXPECT_EQ(back.relatedMessageIdentitySequenceNumber, 7);
  // Byte 0 is the highest byte of the host id, so the 9 set above comes back as 0x09000000. This
  // direction does carry the endpoint keys.
  EXPECT_EQ(back.sourceEndpointGuid.prefix.hostId, 0x09000000u);
  EXPECT_EQ(back.destinationEndpointGuid.objectId, 0x42u);

  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_to_pres(nullptr, nullptr, &m));
  EXPECT_TRUE(log.contains("presGmMetaData == (0)"));
  EXPECT_FALSE(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_transform_sample_from_pres(nullptr, nullptr, &meta));
  EXPECT_TRUE(log.contains("genericMessage == (0)"));
}

TEST(SecurityChannelSamples, FillersSetTheSourceWriterAndTheDestination) {
  Participants p;
  const MIGRtpsGuid remote{{0x11, 0x22, 0x33}, 0x000001C1};
  DDS_ParticipantGenericMessage *m = p.get(1);
  ASSERT_NE(m, nullptr);
  // The sample was taken as kind 1, but the flag decides the class id: true marks it as a request.
  // The filler also raises the length from 0 to 1, using the lent holder.
  ASSERT_TRUE(DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(m, p.pres, &remote,
                                                                                              DDS_BOOLEAN_TRUE));
  EXPECT_STREQ(m->message_class_id, "com.qex.sec.auth.request");
  EXPECT_EQ(DDS_DataHolderSeq_get_length(&m->message_data), 1);
  MIGRtpsGuid source{};
  PRESOctetGuid_toRtpsGuid(&m->message_identity.source_guid, &source);
  EXPECT_EQ(source.prefix.hostId, 0x0A0B0C0Du);
  // The source keeps the prefix of the local participant, while the object id changes from the
  // participant's 0x000001C1 to that of the writer that sends handshakes.
  EXPECT_EQ(source.objectId, 0x000201C3u);
  MIGRtpsGuid destination{};
  PRESOctetGuid_toRtpsGuid(&m->destination_participant_key, &destination);
  EXPECT_EQ(destination.prefix.appId, 0x22u);
  // Filling the same sample again replaces the class id, so a sample can change from request to
  // ordinary handshake without going back to the pool.
  ASSERT_TRUE(DDS_DomainParticipantTrustPluginsForwarderHelper_populateHandshakeMessageSample(m, p.pres, &remote,
                                                                                              DDS_BOOLEAN_FALSE));
  EXPECT_STREQ(m->message_class_id, "dds.sec.auth");
  p.put(1, m, false);

  m = p.get(4);
  ASSERT_TRUE(DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(m, p.pres, &remote));
  PRESOctetGuid_toRtpsGuid(&m->message_identity.source_guid, &source);
  // Interceptor state is sent by another writer than handshakes are, hence another object id. The
  // class id set when the sample was taken as kind 4 stays.
  EXPECT_EQ(source.objectId, 0xFF0202C3u);
  EXPECT_STREQ(m->message_class_id, "dds.sec.datawriter_crypto_tokens");
  p.put(4, m, false);

  ApiLogCapture log;
  EXPECT_FALSE(DDS_DomainParticipantTrustPluginsForwarderHelper_populateSampleCommonFields(nullptr, &remote));
  EXPECT_TRUE(log.contains("sample == ((void *)0)"));
  EXPECT_FALSE(DDS_DomainParticipantTrustPluginsForwarderHelper_populateInterceptorStateSample(m, p.pres, nullptr));
  EXPECT_TRUE(log.contains("remoteParticipantGuid == ((void *)0)"));
}

TEST(SecurityChannelSamples, PreconditionsOfThePlugins) {
  ApiLogCapture log;
  EXPECT_EQ(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_get_sample(1, nullptr), nullptr);
  EXPECT_TRUE(log.contains("parameter == (0)"));
  // Without a participant or pools, this record meets a different check in each call: taking a
  // sample names the missing message pool, returning one names the missing participant.
  PRESParticipantGenericMessagePool empty{};
  EXPECT_EQ(DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_getSampleFromPool(&empty, 1), nullptr);
  EXPECT_TRUE(log.contains("genericMessagePool == (0)"));
  PRESParticipantGenericMessagePoolAndData noPool{nullptr, nullptr};
  EXPECT_EQ(DDS_DomainParticipantTrustPluginsChannelDataHolderPlugin_get_sample(-1, &noPool), nullptr);
  EXPECT_TRUE(log.contains("pool == (0)"));
  DDS_ParticipantGenericMessage m;
  // Returning a sample yields no result, so the log is the one place where the refusal can be
  // seen.
  DDS_DomainParticipantTrustPluginsChannelGenericMessagePlugin_return_sample(1, &empty, &m, DDS_BOOLEAN_FALSE);
  EXPECT_TRUE(log.contains("pool->participant == (0)"));
}

TEST(SecurityChannel, LifecycleWithoutACreatedChannel) {
  ApiLogCapture log;
  DDS_DomainParticipantTrustPluginsChannel channel{};
  // Shutdown has nothing to do for an empty record or none at all and reports success, so an owner
  // can call it without knowing whether a channel was created.
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPluginsChannel_shutdownI(&channel, nullptr));
  EXPECT_EQ(DDS_RETCODE_OK, DDS_DomainParticipantTrustPluginsChannel_shutdownI(nullptr, nullptr));
  // Enabling, unlike shutdown, requires a created channel, and its absence is an error of the
  // caller.
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER, DDS_DomainParticipantTrustPluginsChannel_enableI(&channel, nullptr, nullptr));
  EXPECT_TRUE(log.contains("self->_channel == (0)"));
  DDS_DomainParticipantTrustPluginsChannel_finalizeI(nullptr, nullptr);
  // Finalization accepts the empty record as well as null, even with no worker.
  DDS_DomainParticipantTrustPluginsChannel_finalizeI(&channel, nullptr);
  EXPECT_EQ(channel.participant, nullptr);
  DDS_DomainParticipantQos qos;
  EXPECT_EQ(DDS_RETCODE_BAD_PARAMETER,
            DDS_DomainParticipantTrustPluginsChannel_initialize(&channel, &qos, 1, nullptr, nullptr, nullptr, nullptr,
                                                                nullptr));
  EXPECT_TRUE(log.contains("participant == (0)"));
  // The refused call left the record empty, so there is nothing to finalize.
  EXPECT_EQ(channel.genericMessagePool, nullptr);
}

}  // namespace
