// The match records of the service: one record per pair of a local writer and a remote reader
// ("pres writer matching remote reader") and per pair of a local reader and one session of a
// remote writer ("pres reader matching remote writer"), whether or not the pair matches; their
// pending twins, which keep crypto tokens that arrived before the pair was matched; and the
// interceptor handle state through which a secured match reaches the message generator's
// per-receiver crypto nodes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/weak_reference.h"
#include "presentation/participant/participant_types.h"
#include "rtps/generator.h"
#include "rtps/guid.h"

struct PRESContentFilterPolicy;
struct PRESSecurityChannelSample;

// ---------------------------------------------------------------------------------------------
// Sessions and the interceptor handle state.
// ---------------------------------------------------------------------------------------------
// The most sessions one match may have: the default channel_seq_max_length (32) channels, the
// extra writer and one topic-query session. Announced session counts are capped with it, and a
// match's node arrays are sized by it.
constexpr int32_t PRES_MAX_MATCH_SESSION_COUNT = 34;

// Sessions whose nodes a match holds without a heap array.
constexpr int32_t PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT = 2;

// A node of the generator's secure-receiver lists; its last field is the receiver's crypto handle.
typedef MIGGeneratorCryptoReceiverNode MIGInterceptorHandleNode;

struct PRESInterceptorHandleState {
  PRESSecurityHandle remoteEndpointHandle;  // the crypto handle of the matched remote endpoint
  // One node per crypto session of the match: the preallocated arrays below for up to two
  // sessions, heap arrays beyond.
  MIGInterceptorHandleNode *matchedEndpointNodes;
  MIGInterceptorHandleNode *matchedParticipantNodes;
  MIGInterceptorHandleNode *directedEndpointNodes;
  MIGInterceptorHandleNode *directedParticipantNodes;
  MIGInterceptorHandleNode matchedEndpointNodeArray[PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT];
  MIGInterceptorHandleNode matchedParticipantNodeArray[PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT];
  MIGInterceptorHandleNode directedEndpointNodeArray[PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT];
  MIGInterceptorHandleNode directedParticipantNodeArray[PRES_INTERCEPTOR_HANDLE_STATE_PREALLOCATED_NODE_COUNT];
};

// ---------------------------------------------------------------------------------------------
// Keys, states and masks.
// ---------------------------------------------------------------------------------------------
// Key of both match tables and their pending twins: the remote GUID (the remote writer's session
// GUID on the reader side), then the local endpoint's object id; five unsigned words in order.
struct PRESPsServiceMatchingKey {
  MIGRtpsGuid remoteGuid;
  uint32_t localObjectId;
};
static_assert(sizeof(PRESPsServiceMatchingKey) == 5 * sizeof(uint32_t) &&
                  offsetof(PRESPsServiceMatchingKey, localObjectId) == 16,
              "the matching key is compared as five 32-bit words");

constexpr int32_t PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INVALID = 0x40000000;
constexpr int32_t PRES_PS_SERVICE_MATCHING_ENTITY_STATE_ACTIVE = 1;
constexpr int32_t PRES_PS_SERVICE_MATCHING_ENTITY_STATE_INACTIVE = 2;
constexpr int32_t PRES_PS_SERVICE_MATCHING_ENTITY_STATE_DELETED = 0x40000004;

constexpr uint32_t PRES_PS_SERVICE_MATCHING_NONE = 0;
constexpr uint32_t PRES_PS_SERVICE_MATCHING_BEST_EFFORT = 0x1;
constexpr uint32_t PRES_PS_SERVICE_MATCHING_RELIABLE = 0x2;

// Match report kinds.
constexpr int32_t PRES_PS_SERVICE_MATCH_REPORT_NEW_ACTIVE = 0;
constexpr int32_t PRES_PS_SERVICE_MATCH_REPORT_BECAME_ACTIVE = 1;
constexpr int32_t PRES_PS_SERVICE_MATCH_REPORT_ACTIVE_DELETED = 2;
constexpr int32_t PRES_PS_SERVICE_MATCH_REPORT_BECAME_INACTIVE = 3;
constexpr int32_t PRES_PS_SERVICE_MATCH_REPORT_INACTIVE_DROPPED = 4;

// Filter index of a reader without a writer-side filter.
constexpr int32_t PRES_PS_SERVICE_NO_FILTER_INDEX = 0x7FFFFFFF;

// Per-channel result of a writer's locator filter against a reader's filter.
struct PRESLocatorFilterMatchStatus {
  int32_t isMatched;  // non-zero when the channel serves the reader
};

struct PRESSequenceLocatorFilterMatchStatus {
  uint32_t _maximum;
  uint32_t _length;
  PRESLocatorFilterMatchStatus *_buffer;  // from the "pres match locator filter" pool
};

// Whether channel i of a writer serves the remote reader: a channel past the statuses does.
inline bool PRESSequenceLocatorFilterMatchStatus_servesChannel(const PRESSequenceLocatorFilterMatchStatus *statuses,
                                                               int32_t channel) {
  return static_cast<uint32_t>(channel) >= statuses->_length || statuses->_buffer == nullptr ||
         statuses->_buffer[channel].isMatched != 0;
}

// ---------------------------------------------------------------------------------------------
// Writer side.
// ---------------------------------------------------------------------------------------------
struct PRESPsServiceWrrRO {
  REDAWeakReference writerWR;
  REDAWeakReference remoteReaderWR;
  int32_t topicQuerySession;  // always 0 on the writer side
};

struct PRESPsServiceWrrRW {
  int32_t _state;
  int32_t _isMatched;
  uint32_t _matchingKindMask;
  PRESSequenceLocatorFilterMatchStatus _seqFilterMatchStatus;
  int32_t _isMatchReported;
  REDAInlineListNode _writerFilterNode;  // in the writer's _unfilteredReaderList
  REDAWeakReference _commendRemoteReaderWR;
  int32_t _isReliablyServed;
  int32_t _filterIndex;
  PRESContentFilterPolicy *_contentFilterPolicy;
  REDAWeakReference _filteredTypeWriterWR;
  int32_t _remoteReaderAckKind;
  MIGRtpsGuid _remoteReaderVirtualGuid;
  PRESSecurityChannelSample *cryptoTokensSample;
  int32_t remoteCryptoTokensSet;
  PRESInterceptorHandleState _interceptorHandleState;
};

// The iterator over the local writers matched with one remote reader.
struct REDACursor;
struct PRESPsServiceWriterMatchingRemoteReaderIterator {
  REDACursor *writerCursor;
  REDACursor *matchCursor;
  REDACursor *cursorStack[2];
  int32_t cursorStackCount;
  MIGRtpsGuid remoteReaderGuid;
};

// ---------------------------------------------------------------------------------------------
// Reader side.
// ---------------------------------------------------------------------------------------------
struct PRESPsServiceRrwRO {
  REDAWeakReference readerWR;
  REDAWeakReference remoteWriterWR;
  int32_t topicQuerySession;  // 1 on a topic-query session
};

struct PRESPsServiceRrwRW {
  int32_t _state;
  int32_t _isMatched;
  uint32_t _matchingKindMask;
  REDAInlineList _remoteWriterQueueList;
  void *_readerQueueRemoteWriterQueue;
  void *_collatorRemoteWriterQueue;
  REDASequenceNumber _firstHeartbeatSn;  // both words -1 until known
  int32_t _noHistoricalWait;   // the pair owes the reader no historical data
  int32_t _historicalCounted;  // the pair is counted among those owing historical data
  REDASequenceNumber _nextSn;  // the writer's lowest number the store still expects; 1 at creation
  PRESSequenceLocatorFilterMatchStatus _seqFilterMatchStatus;
  MIGRtpsGuid _remoteWriterGuid;  // session 0's GUID
  int32_t _isReportingSession;
  int32_t _isMatchReported;
  // Set exactly when this record raised the service's count of reader-writer pairs, so that the
  // count is lowered once, by the record that raised it.
  int32_t _isPairCounted;
  PRESSecurityChannelSample *cryptoTokensSample;
  int32_t remoteCryptoTokensSet;
  PRESInterceptorHandleState _interceptorHandleState;
};

// ---------------------------------------------------------------------------------------------
// Pending twins: the read-write area holds a copy of a crypto-tokens sample (pointer-wide).
// ---------------------------------------------------------------------------------------------
struct PRESPsServicePendingMatchRW {
  PRESSecurityChannelSample *cryptoTokensSample;
};
static_assert(sizeof(PRESPsServicePendingMatchRW) == sizeof(void *), "the pending twin holds one pointer");
