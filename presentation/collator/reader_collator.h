// The keyed reader collator: the received-sample store of every reader whose topic has a key.
//
// Received DATA and batches are parsed into collator entries (inline QoS, key hash, payload
// filtering, deserialization), kept per remote writer in a remote writer queue until they can be
// committed in sequence-number order (whole coherent sets under coherent access), then made
// visible in their instance (ownership, destination order, filters, history depth, the instance
// state machine) and counted for the reader's read and query conditions and indexes. Read and
// take lend the stored samples; lifespan, reader data lifecycle, KEEP_LAST replacement and writer
// removal take them away again. Virtual writers order and acknowledge samples by virtual GUID and
// virtual sequence number; the durable reader state keeps that progress across restarts.
//
// Every operation runs with the reader's exclusive area held by the caller; the collator, its
// remote writer queues, instances and entries take no lock of their own.
//
// Counts of one instance, by the names the operations use:
//   sampleCount          every sample the instance holds, pseudo-samples and samples on loan
//                        included (the instance is removable only when it is 0);
//   resourceSampleCount  samples counted against max_samples_per_instance; samples taken away
//                        while on loan keep counting until the loan ends;
//   visibleSampleCount   samples linked in the instance and counted (compared with the history
//                        depth);
//   readEntryCount, unreadEntryCount  entries holding at least one READ, respectively NOT_READ,
//                        sample (the read-condition counting).
// Counts of the collator: _sampleCount (samples counted against max_samples: visible, stored in
// remote writer queues, parked in virtual samples and reserved by the protocol), _entryCount
// (samples held by counted entries, mirrored in the cache status) and _polledSampleCount
// (samples linked in the visible entries).
#pragma once

#include <cstdint>

#include "platform/log_rate.h"
#include "cdr/stream.h"
#include "cdr/type_plugin.h"
#include "containers/buffer_pool.h"
#include "containers/hashed_skiplist.h"
#include "containers/inline_list.h"
#include "containers/sequence_number.h"
#include "containers/sequence_number_interval_list.h"
#include "containers/skiplist.h"
#include "platform/clock.h"
#include "platform/ntp_time.h"
#include "platform/sample_hash.h"
#include "presentation/participant/filters/content_filtered_topic_table.h"
#include "presentation/reader/committal_info.h"
#include "presentation/reader/group_sample_list.h"
#include "presentation/reader/sample_info.h"
#include "presentation/reader/topic_query_queue_info.h"
#include "presentation/service/records/endpoint_property.h"
#include "presentation/store/app_ack_state.h"
#include "presentation/store/reader_queue_index.h"
#include "presentation/store/reader_queue_security.h"
#include "presentation/store/virtual_reader.h"
#include "presentation/store/virtual_writer.h"
#include "presentation/store/virtual_writer_list.h"
#include "presentation/values/endpoint_qos_policy.h"
#include "presentation/values/qos_policy.h"
#include "presentation/values/sample_signature.h"
#include "presentation/values/value_types.h"
#include "rtps/app_ack.h"
#include "rtps/generator.h"
#include "rtps/guid.h"
#include "rtps/primitives.h"
#include "rtps/writer_info.h"

// These records point at one another in circles (an entry at its instance, the instance at its
// entries, a queue at its collator), so the names are declared before the first definition. The
// connection, reader queue and worker types are used here through pointers alone, which an
// incomplete type allows.
struct PRESCstReaderCollator;
struct PRESCstReaderCollatorEntry;
struct PRESCstReaderCollatorSample;
struct PRESCstReaderCollatorKeyedEntry;
struct PRESCstReaderCollatorRegisteredInstance;
struct PRESCstReaderCollatorRemoteWriterQueue;
struct PRESOdbcDatabaseConnection;
struct PRESPsReaderQueue;
struct REDAWorker;

// ---------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------
// Sample, view and instance states (bit values, also used in masks; all ones selects any).
constexpr int32_t PRES_NOT_NEW_VIEW_STATE = 2;
// View states are single bits, so a mask is tested with a bitwise and: a mask of 3 selects both
// NEW (1) and NOT_NEW (2), while a mask of 2 skips the instances still NEW.
constexpr int32_t PRES_NEW_VIEW_STATE = 1;
constexpr int32_t PRES_ALIVE_INSTANCE_STATE = 1;
// The instance states use bits 1, 2 and 4, so a mask of 6 selects both not-alive states and leaves
// out ALIVE. They are not consecutive numbers and must be turned into 0, 1 and 2 before they serve
// as an array position.
constexpr int32_t PRES_NOT_ALIVE_DISPOSED_INSTANCE_STATE = 2;
constexpr int32_t PRES_NOT_ALIVE_NO_WRITERS_INSTANCE_STATE = 4;
// In two's complement -1 has every bit set, so the bitwise and with a state that has at least one
// bit set is not zero. A mask of 0 would be the opposite and select nothing.
constexpr int32_t PRES_ANY_STATE_MASK = -1;

// Ownership, destination order and reliability kinds the collator reads.
constexpr int32_t PRES_SHARED_OWNERSHIP_QOS = 0;
constexpr int32_t PRES_EXCLUSIVE_OWNERSHIP_QOS = 1;
// The kind and the scope of destination order are separate settings that share the values 0 and 1.
// The compiler sees plain integers, so a kind compared with a scope constant compiles without
// complaint and gives a wrong choice.
constexpr int32_t PRES_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS = 0;
constexpr int32_t PRES_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS = 1;
constexpr int32_t PRES_INSTANCE_SCOPE_DESTINATIONORDER_QOS = 0;
constexpr int32_t PRES_TOPIC_SCOPE_DESTINATIONORDER_QOS = 1;
constexpr int32_t PRES_TRANSIENT_DURABILITY_QOS = 2;
constexpr int32_t PRES_PERSISTENT_DURABILITY_QOS = 3;
// Virtual reliability is a choice between values and not a set of flags: 1 and 2 are two different
// kinds, to be compared for equality with the virtualReliabilityKind of the property.
constexpr int32_t PRES_RELIABLE_VIRTUAL_RELIABILITY = 2;
constexpr int32_t PRES_FILTER_REDUNDANT_VIRTUAL_RELIABILITY = 1;
// The service kind of a writer that stores other writers' data and republishes it.
constexpr int32_t PRES_PERSISTENCE_SERVICE_QOS = 1;

// Message kinds of an entry.
constexpr int32_t PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DATA = 0;
// In the message kinds UNREGISTER is 1 and DISPOSE is 2. The sample kinds and the local flags
// below number the two the other way round, so a value must be translated when it passes from one
// set to the other: 1 copied over unchanged would turn a dispose into an unregister.
constexpr int32_t PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_UNREGISTER = 1;
constexpr int32_t PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE = 2;
// The combined kind is the bitwise or of the two single ones (1 | 2 = 3), so a test for a dispose
// has to accept 2 and 3, and a test for an unregister 1 and 3.
constexpr int32_t PRES_CST_READER_COLLATOR_ENTRY_MESSAGE_KIND_DISPOSE_UNREGISTER = 3;

// Sample kinds of a locally added sample.
constexpr int32_t PRES_CST_READER_COLLATOR_SAMPLE_KIND_DATA = 0;
constexpr int32_t PRES_CST_READER_COLLATOR_SAMPLE_KIND_DISPOSE = 1;
// These kinds exclude one another and have no combined value, unlike the message kinds. A locally
// added sample that should do both needs two additions.
constexpr int32_t PRES_CST_READER_COLLATOR_SAMPLE_KIND_UNREGISTER = 2;

// Flags of a locally handed sample.
constexpr uint32_t PRES_CST_READER_COLLATOR_LOCAL_DISPOSE = 0x01;
// The flags can be set together: 0x03 is a dispose with an unregister, and 0 is plain data. The
// value 0x03 happens to equal the combined message kind, but the single bits are swapped against
// it, so a plain copy works for 0 and 3 and fails for 1 and 2.
constexpr uint32_t PRES_CST_READER_COLLATOR_LOCAL_UNREGISTER = 0x02;

// Rejected and lost reasons.
constexpr int32_t PRES_SAMPLE_REJECTED_BY_INSTANCES_LIMIT = 1;
// Rejected and lost reasons are two numberings that agree in part. 6, 7 and 8 mean the same limit
// in both, but 2 is the samples limit as a rejected reason and the instances limit as a lost
// reason. A reason therefore has to travel with the knowledge of which output it came from.
constexpr int32_t PRES_SAMPLE_REJECTED_BY_SAMPLES_LIMIT = 2;
constexpr int32_t PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_INSTANCE_LIMIT = 3;
constexpr int32_t PRES_SAMPLE_REJECTED_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT = 5;
constexpr int32_t PRES_SAMPLE_REJECTED_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT = 6;
constexpr int32_t PRES_SAMPLE_REJECTED_BY_REMOTE_VIRTUAL_WRITERS_LIMIT = 7;
constexpr int32_t PRES_SAMPLE_REJECTED_BY_VIRTUAL_SAMPLE_LIMIT = 8;
constexpr int32_t PRES_SAMPLE_LOST_BY_INSTANCES_LIMIT = 2;
// As a lost reason 3 is the limit on remote writers per instance; among the rejected reasons that
// limit is 5 and 3 stands for samples per instance. Moving a sample from rejected to lost means
// choosing the reason anew.
constexpr int32_t PRES_SAMPLE_LOST_BY_REMOTE_WRITERS_PER_INSTANCE_LIMIT = 3;
constexpr int32_t PRES_SAMPLE_LOST_BY_INCOMPLETE_COHERENT_SET = 4;
// Coherent sets have two lost reasons of their own and no rejected one: 4 for a set with members
// that did not arrive, 5 for a set too large to be held.
constexpr int32_t PRES_SAMPLE_LOST_BY_LARGE_COHERENT_SET = 5;
constexpr int32_t PRES_SAMPLE_LOST_BY_SAMPLES_PER_REMOTE_WRITER_LIMIT = 6;
constexpr int32_t PRES_SAMPLE_LOST_BY_REMOTE_VIRTUAL_WRITERS_LIMIT = 7;
constexpr int32_t PRES_SAMPLE_LOST_BY_VIRTUAL_SAMPLE_LIMIT = 8;
constexpr int32_t PRES_SAMPLE_LOST_BY_INDEX_MANAGER = 11;

// Fail reasons of the store and commit operations.
constexpr int PRES_CST_READER_COLLATOR_FAIL_REASON_LIMIT = 1;    // max_samples reached / no room now
// The four fail reasons are small numbers of their own and not PRES_RETCODE values, although both
// come back through parameters called failReason. LIMIT describes a state that may pass when
// samples are returned; the others do not promise that a later attempt finds more room.
constexpr int PRES_CST_READER_COLLATOR_FAIL_REASON_NO_MEMORY = 2;
constexpr int PRES_CST_READER_COLLATOR_FAIL_REASON_VIRTUAL_WRITER = 3;
constexpr int PRES_CST_READER_COLLATOR_FAIL_REASON_OTHER = 4;

// Presentation results of read and take.
constexpr int32_t PRES_RETCODE_INCONSISTENT = 0x020D1008;
// Other operations report this through failReason as well, for instance the purge of an instance
// whose key hash the collator does not hold. It is to be kept apart from
// PRES_RETCODE_INCONSISTENT, which differs from it in the last digit alone.
constexpr int32_t PRES_RETCODE_NO_INSTANCE = 0x020D1009;

// The largest finite deadline, minimum separation, purge delay and lifespan a collator takes.
constexpr QEXNtpTime PRES_CST_READER_COLLATOR_MAX_DURATION = {100000000, 0};

// The instance-order kind read from "dds.data_reader.queue.instance_order_access_kind".
constexpr int32_t PRES_CST_READER_COLLATOR_INSTANCE_ORDER_BY_KEY_HASH = 1;

// Language identifiers whose filters run on the serialized data.
constexpr uint32_t PRES_TYPEPLUGIN_JAVA_LANGUAGE = 0x4A415641;

// The nil instance handle: sixteen zero octets, length 16, not valid.
constexpr PRESTypePluginInstanceHandle PRES_CST_READER_COLLATOR_NIL_HANDLE = {{0}, 16, 0};

// Slots of the 24-bit state word: s + 2v + 4i + 12k (Part of the reader's condition state).
constexpr int PRES_CST_READER_COLLATOR_STATE_SLOTS = 24;
// Query-condition filter slots of a reader.
constexpr int PRES_CST_READER_COLLATOR_QUERY_FILTER_MAX = 32;
// Committing virtual writers one sample remembers.
constexpr int PRES_CST_READER_COLLATOR_COMMITTER_MAX = 4;

// ---------------------------------------------------------------------------------------------
// Small records
// ---------------------------------------------------------------------------------------------
// A list node followed by the record it belongs to, for records in more than one list.
struct PRESCstReaderCollatorListNode {
  REDAInlineListNode node;
  // A record's first member has the record's own address, so its list node can be cast back to the
  // record. A second or third node lies further in, where that cast would give a wrong address;
  // owner leads back to the record instead. It has to be set before the node is linked.
  void *owner;
};

// History as the collator property holds it: kind, a word not read here, depth.
struct PRESCstReaderCollatorHistoryQosPolicy {
  int32_t kind;  // PRES_KEEP_LAST_HISTORY_QOS or PRES_KEEP_ALL_HISTORY_QOS
  int32_t carriedWord;
  // The depth has a meaning for KEEP_LAST alone, where it is compared with an instance's
  // visibleSampleCount. Samples taken away while on loan no longer stand in that count, so they do
  // not use up the depth.
  int32_t depth;
};

// Durability as the collator property holds it.
struct PRESCstReaderCollatorDurabilityQosPolicy {
  int32_t kind;
  int32_t directCommunication;
  int32_t thirdWord;  // read by the remote writer queue's best-effort rule
};

// The service's sample-info hooks: called on the extension word of every info the pool makes and
// finalizes.
typedef int (*PRESSampleInfoHookFunction)(void *extension, void *parameter);
// Initialize and finalize each carry their own parameter, so the two must not be exchanged. The
// collator reaches this table through a pointer, so the table has to stay valid until the last
// info has been finalized.
struct PRESSampleInfoHooks {
  PRESSampleInfoHookFunction initializeFnc;
  void *initializeParam;
  PRESSampleInfoHookFunction finalizeFnc;
  void *finalizeParam;
};

// The cache status of a reader store: eleven 64-bit counters.
struct PRESPsDataReaderCacheStatus {
  // This counter mirrors the collator's _entryCount, which covers counted entries, and not
  // _sampleCount, which also takes in reservations of the protocol and samples parked in virtual
  // samples. The two can differ while samples wait for their commit.
  int64_t sampleCount;
  int64_t sampleCountPeak;
  int64_t remoteWriterCountPeak;
  int64_t contentFilteredSampleCount;
  // The fields ending in Change stand beside a running total of the same name. They are what the
  // keepChanges and clearChanges arguments of PRESCstReaderCollator_getStatistics are about; the
  // totals are not reset with them.
  int64_t contentFilteredSampleCountChange;
  int64_t contentFilteredSampleBytes;
  int64_t contentFilteredSampleBytesChange;
  int64_t timeFilteredSampleCount;
  int64_t timeFilteredSampleCountChange;
  int64_t timeFilteredSampleBytes;
  int64_t timeFilteredSampleBytesChange;
};

// A locally handed sample (a reader writing into its own store through a remote writer queue).
struct PRESCstReaderCollatorLocalData {
  // 0 means plain data. The bits are the LOCAL flags and not message kinds, whose values for
  // dispose and unregister are the other way round.
  uint32_t kindFlags;  // PRES_CST_READER_COLLATOR_LOCAL_DISPOSE, _UNREGISTER
  void *userData;      // the application's sample, or null
  // The time is in the DDS form, while entries, samples and instances keep QEXNtpTime. It has to
  // be converted before it can be compared with a stored source timestamp.
  PRESDdsTime timestamp;
  MIGRtpsKeyHash keyHash;
  // Tells whether keyHash was filled in. Sixteen zero octets can be a real key hash, so the hash
  // itself cannot show that it is absent; without the flag the hash has to come from the user
  // data.
  int32_t keyHashValid;
  REDASequenceNumber sn;  // both words 0xFFFFFFFF: the queue assigns one
  // The GUIDs of a locally handed sample are octet strings, whereas entries and samples store
  // MIGRtpsGuid. They need a conversion, not a memory copy or a cast, since the two types need not
  // lay out their bytes alike.
  PRESOctetGuid virtualWriterGuid;
  PRESOctetGuid relatedVirtualWriterGuid;
  PRESOctetGuid sourceGuid;
  PRESOctetGuid relatedSourceGuid;
  PRESOctetGuid relatedReaderGuid;
  // The virtual sequence number belongs to virtualWriterGuid and is counted apart from sn, which
  // orders the sample in its remote writer queue. The related number likewise belongs to the
  // related GUID.
  REDASequenceNumber virtualSn;
  REDASequenceNumber relatedVirtualSn;
  uint32_t statusFlags;
};

// The transform of a locally added sample: fills the collator's user data from the caller's.
typedef int (*PRESCstReaderCollatorTransformFunction)(void *userData, const void *data, void *transformParam);

// ---------------------------------------------------------------------------------------------
// Property
// ---------------------------------------------------------------------------------------------
struct PRESCstReaderCollatorProperty {
  MIGRtpsGuid guid;
  MIGRtpsGuid virtualGuid;
  PRESOctetGuid topicQueryGuid;
  // This is a growth setting for a pool, not a number of samples: it tells how the store starts,
  // grows and where it stops. The live number is the collator's _sampleCount.
  REDAFastBufferPoolGrowthProperty sampleCount;
  // A limit on what one remote writer may occupy, on top of the limit for the whole reader.
  // Reaching it has its own rejected and lost reason (6 in both numberings).
  int32_t maxSamplesPerRemoteWriter;
  REDAFastBufferPoolGrowthProperty remoteWriterCount;
  REDAFastBufferPoolGrowthProperty remoteVirtualWriterCount;
  // Compared with an instance's resourceSampleCount, which keeps counting samples that were taken
  // but are still on loan. With a limit of 3 and three taken samples on loan, the instance has no
  // room until a loan is returned, though its visible list is empty.
  int32_t maxSamplesPerInstance;
  // The number of buckets of the hashed instance table. It is the bucketCount that
  // PRESCstReaderCollatorKeyedEntry_hash has to stay below, and it cannot change without placing
  // the instances anew.
  int32_t instanceHashBuckets;
  REDAFastBufferPoolGrowthProperty instanceCount;
  // Two settings are needed because a key can have two records: the live state, and the keyed
  // entry that may remain when the live state is gone. The total covers the remembered keys and so
  // should not be smaller than the number of live ones.
  REDAFastBufferPoolGrowthProperty totalInstanceCount;
  REDAFastBufferPoolGrowthProperty remoteWritersPerInstance;
  // Remote writers and virtual writers of an instance are counted apart, because one remote writer
  // can relay the samples of several virtual writers. One queue passing on three original writers
  // takes one place in the first count and three in this one.
  REDAFastBufferPoolGrowthProperty remoteVirtualWritersPerInstance;
  REDAFastBufferPoolGrowthProperty infoCount;
  REDAFastBufferPoolGrowthProperty outstandingReadCount;
  // Bounds one read or take, not the number of samples on loan: further calls can add more loans
  // before the first result is given back.
  int32_t maxSamplesPerRead;
  // A filter is named by a bit in 32-bit masks (cachedQueryMask, queryEvaluatedMask,
  // queryPassedMask), which sets the ceiling at 32 slots. Filter 5, for example, is bit 0x20; an
  // index of 32 would shift out of the mask.
  int32_t maxQueryConditionFilters;
  PRESEndpointReliabilityQosPolicy reliabilityQos;
  PRESPresentationQosPolicy presentationQos;
  PRESDeadlineQosPolicy deadlineQos;
  PRESOwnershipQosPolicy ownershipQos;
  int32_t virtualOwnership;
  PRESDestinationOrderQosPolicy destinationOrderQos;
  PRESTimeBasedFilterQosPolicy timeBasedFilterQos;
  PRESCstReaderCollatorHistoryQosPolicy historyQos;
  PRESReaderDataLifecycleQosPolicy readerDataLifecycleQos;
  PRESCstReaderCollatorDurabilityQosPolicy durabilityQos;
  void *endpointPluginQos;
  int32_t disableZeroOnAlign;
  int32_t restoreState;
  // Takes the two virtual reliability constants above, 1 for filtering redundant samples and 2 for
  // reliable. Code that tests it for not zero treats both alike.
  int32_t virtualReliabilityKind;
  int32_t reserved;
  QEXNtpTime maxDataAvailabilityWaitingTime;
  QEXNtpTime maxEndpointAvailabilityWaitingTime;
  PRESSequenceEndpointGroup requiredMatchedEndpointGroups;
  int32_t filterOldSamples;
  int32_t persistenceServiceRequestDepth;
  int32_t checkpointFrequency;
  // Compared with PRES_CST_READER_COLLATOR_INSTANCE_ORDER_BY_KEY_HASH, which is 1. It bears on the
  // order in which instances are visited, not on the order of samples within one of them.
  int32_t instanceOrderByKeyHash;
  int32_t propagateDisposeOfUnregisteredInstances;
  int32_t propagateUnregisterOfDisposedInstances;
  int32_t maxRemoteWritersPerSample;
  int32_t delegateReliability;
  int32_t maxAppAckResponseLength;
  // The reader's application-acknowledgement settings: how long response data is kept, and how
  // many acknowledged samples make one APP_ACK (-1: acknowledgements schedule none).
  QEXNtpTime appAckResponseKeepDuration;
  // -1 is a switch and not a count, so it has to be tested before the value is compared with a
  // queue's unreportedAckCount: a plain comparison of a count of 0 with -1 would already hold.
  int32_t samplesPerAppAck;
  // The most virtual writers that relays may add by naming original writers (-1: unlimited).
  int32_t maxRelayedVirtualWriters;
  // The service's growth triples of virtual readers and of group remote writers, handed to the
  // virtual writer list.
  REDAFastBufferPoolGrowthProperty virtualReaderAllocation;
  REDAFastBufferPoolGrowthProperty remoteWriterAllocation;
  int32_t alwaysPassNotAliveSamples;
  int32_t filterOnSerializedOnly;
  int32_t poolBufferMaxSize;
  int32_t use42eAlignment;
  // Lets a keyed entry stay in the table with a null registeredInstance once the live state is
  // removed. Its virtual writer records and last source timestamp then remain at hand, so an old
  // sample can still be recognized when the key comes back.
  int32_t keepMinimumStateForInstances;
  int32_t forceMd5KeyHash;
  int32_t computeSampleHash;
  int32_t deserializeSampleSignature;
  // The record holds pointers to strings, so a plain assignment of the structure would leave two
  // records pointing at the same characters. PRESCstReaderCollatorProperty_copy is the way to
  // duplicate it, and each copy made with it is paired with a finalize.
  char *topicName;
  char *typeName;
};

// ---------------------------------------------------------------------------------------------
// Query filters and their member nodes
// ---------------------------------------------------------------------------------------------
// One slot of an instance per query filter: its READ and NOT_READ counts of passing samples and
// its node in the filter's member list.
struct PRESCstReaderCollatorInstanceFilterMemberNode;
struct PRESCstReaderCollatorFilteredSampleCount {
  // The two counts cover passing samples of one instance under one filter. Because they are kept
  // apart by sample state, a change of the instance's state can move both to their new condition
  // slots without evaluating the filter again.
  int32_t readCount;
  int32_t notReadCount;
  // The slot and its member node point at each other. Whoever unlinks or returns the node must
  // clear this pointer in the same step, or the next passing sample would be added to a node that
  // has gone back to its pool.
  PRESCstReaderCollatorInstanceFilterMemberNode *node;
};

// An instance in a filter's member list, with the list of its passing samples.
struct PRESCstReaderCollatorInstanceFilterMemberNode {
  REDAInlineListNode node;  // in the filter's member list; first member
  // Leads from the filter's list back to the counts in the instance, so that a walk over the
  // filter can correct them without working out the filter's index.
  PRESCstReaderCollatorFilteredSampleCount *slot;
  PRESCstReaderCollatorRegisteredInstance *instance;
  // Holds the passing samples of this instance under one filter. The node should go back to its
  // pool only when this list is empty, since the sample nodes point back at it through
  // instanceNode.
  REDAInlineList sampleList;  // PRESCstReaderCollatorSampleFilterMemberNode
};

// A sample in a filter: in its instance node's list (or the filter's list in group and topic
// order) and in the sample's own membership list.
struct PRESCstReaderCollatorSampleFilterMemberNode {
  // This node sits in two lists at once, the filter's side here and the sample's side below, and
  // must be unlinked from both before it returns to its pool. Left in either one, it would be
  // reached again when the filter or the sample goes.
  REDAInlineListNode node;  // first member
  // Lets a sample that leaves the store find its filter nodes directly. If it passed 2 of 30
  // filters, 2 nodes are visited and not 30 lists searched.
  PRESCstReaderCollatorListNode membershipNode;  // in the sample's list; owner: this node
  PRESCstReaderCollatorSample *sample;
  PRESCstReaderCollatorInstanceFilterMemberNode *instanceNode;  // null in group and topic order
  // Names the filter when the node is reached from the sample's side. The matching mask bit is 1
  // shifted left by this index, which is how keepMask is applied in
  // PRESCstReaderCollator_removeSampleNodesFromFilter.
  int32_t filterIndex;
};

// The filter operations of a query condition (the content filter type's forms).
struct PRESCstReaderCollatorQueryConditionContentFilterEntry {
  // What the nodes are depends on the order of access: instance nodes normally, but sample nodes
  // directly in group and topic order. The node type therefore has to be chosen before a member is
  // cast.
  REDAInlineList memberList;
  void *reserved;
  void *handle;
  PRESContentFilter_EvaluateFunction evaluate;
  // The second form works on the serialized data, which matters when filters must not see a
  // deserialized sample. Which form is called also decides whether a serialized buffer has to be
  // at hand for the evaluation.
  PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized;
  void *filterData;
  // Says that the filter's result holds for a whole instance, as when the filter looks at key
  // fields alone. The result can then be kept in the keyed entry, and ten samples of one instance
  // cost one evaluation.
  int32_t perInstanceResults;
  void *typeValue;
  uint32_t state;
  // One counter per combination of states, placed by s + 2v + 4i + 12k as in the collator's own
  // counts. Raising or lowering a counter matters to the state word when it crosses zero, so
  // counters and state must change together.
  int32_t counters[PRES_CST_READER_COLLATOR_STATE_SLOTS];
};

// ---------------------------------------------------------------------------------------------
// Instances
// ---------------------------------------------------------------------------------------------
// A remote writer of an instance.
struct PRESCstReaderCollatorRemoteWriterPerInstance {
  // The link belongs to one instance and points at the shared queue, so a queue writing to 100
  // instances has 100 of these. They have to be taken out before the queue returns to its pool.
  PRESCstReaderCollatorRemoteWriterQueue *queue;
  int32_t outOfOwnership;  // missed its deadline; cleared when it writes the instance again
  // The chain runs both ways, from the instance's writerFirst to its writerLast, so a link can be
  // taken out without a search. Both ends and writerCount have to follow.
  PRESCstReaderCollatorRemoteWriterPerInstance *next;
  PRESCstReaderCollatorRemoteWriterPerInstance *previous;
};

// A virtual writer of an instance (access scope INSTANCE).
struct PRESCstReaderCollatorInstanceWriter {
  // The list of these records is ordered by the virtual writer's GUID. The pointer must therefore
  // not be changed while the record is in the list, or later searches would go astray.
  PRESReaderQueueVirtualWriter *virtualWriter;
  // Progress is kept per instance because under INSTANCE scope a gap in one instance must not hold
  // up another. The virtual writer's own mark spans its instances and could not say that number 12
  // was committed here while 11, of another key, is still awaited.
  REDASequenceNumber lastCommittedVirtualSn;
  REDASequenceNumber storedVirtualSn;
};

// The node record of the instance table: one per key hash the collator remembers.
struct PRESCstReaderCollatorKeyedEntry {
  // Not the table's own node: the instance table keeps its links itself, and this one serves the
  // list of removed instances, from which remembered keys can be given up when room is needed.
  REDAInlineListNode node;                       // in the removed-instance list; first member
  // A separate node, since the entry can be known to the disposed list independently of the
  // removed list. It is not the first member, so the way back to the entry is its owner pointer.
  PRESCstReaderCollatorListNode disposedNode;    // in the disposed-instance list
  // The place in the table follows from this hash, so it must stay as it is while the entry is in
  // the table. To give an entry another key it has to be taken out and added again.
  MIGRtpsKeyHash keyHash;
  PRESCstReaderCollatorRegisteredInstance *registeredInstance;  // null: minimum state only
  // Valid only together with filterGeneration. When that differs from the collator's
  // _contentFilterGeneration, the result stems from an earlier filter and counts as not evaluated,
  // even if it reads 1 or 2.
  int32_t cachedFilterResult;  // content filter: 0 none, 1 passed, 2 failed
  uint32_t filterGeneration;
  // A 0 bit has two meanings, failed or not evaluated, so this mask must not be read alone.
  // PRESCstReaderCollatorKeyedEntry_hasQueryResult settles which one applies.
  uint32_t cachedQueryMask;  // query filters: pass bits
  uint32_t queryGeneration;
  // The query filters whose bits of cachedQueryMask were evaluated in queryGeneration: one filter's
  // result says nothing of another's.
  uint32_t cachedQueryEvaluatedMask;
  // It hangs on the keyed entry and not on the live instance, so the progress of the virtual
  // writers outlives the removal of the live state.
  REDASkiplist virtualWriterList;  // PRESCstReaderCollatorInstanceWriter by virtual GUID
  // The record of virtualWriterList the last lookup found or made (null once it leaves the list):
  // an instance's samples mostly come from one writer.
  PRESCstReaderCollatorInstanceWriter *lastFoundWriter;
  // Kept here and not in the live state, so that it is still known while registeredInstance is
  // null. A sample older than this time can then be judged under source-timestamp order after the
  // instance was removed and registered again.
  QEXNtpTime lastSourceTimestamp;
};

// Whether the instance holds a current result of the query filter of that bit.
inline bool PRESCstReaderCollatorKeyedEntry_hasQueryResult(const PRESCstReaderCollatorKeyedEntry *self,
                                                           uint32_t generation, uint32_t bit) {
  // Both tests are needed. With queryGeneration 7 and an evaluated mask of 0x5, bit 0x4 in
  // generation 7 has a result, bit 0x2 has none, and in generation 8 no bit has one. True means
  // that a result exists; whether the sample passed is read from cachedQueryMask afterwards. The
  // bit argument must be a single bit, as two would be satisfied by either.
  return self->queryGeneration == generation && (self->cachedQueryEvaluatedMask & bit) != 0;
}

// Keeps the result of the query filter of that bit for the instance, in that generation.
inline void PRESCstReaderCollatorKeyedEntry_cacheQueryResult(PRESCstReaderCollatorKeyedEntry *self,
                                                             uint32_t generation, uint32_t bit, bool pass) {
  // A new generation makes the earlier results of the instance worthless. This is noticed here, at
  // the next store, so a change of filters does not have to visit the instances.
  if (self->queryGeneration != generation) {
    self->queryGeneration = generation;
    // Clearing the evaluated bits is enough; cachedQueryMask may keep old pass bits, because they
    // are not looked at until their evaluated bit is set again. Without this line, results of the
    // earlier generation would appear to belong to the new one.
    self->cachedQueryEvaluatedMask = 0;
  }
  self->cachedQueryEvaluatedMask |= bit;
  // The bit is written in both directions, as an old 1 may still stand there. Going from
  // generation 3 to 4 with a pass mask of 0x5, storing a failure for bit 0x1 gives an evaluated
  // mask of 0x1 and a pass mask of 0x4; the leftover 0x4 stays hidden because it is not marked as
  // evaluated.
  self->cachedQueryMask = pass ? (self->cachedQueryMask | bit) : (self->cachedQueryMask & ~bit);
}

// The live state of one instance.
struct PRESCstReaderCollatorRegisteredInstance {
  // Being first, the node can be cast to the instance. It is linked when the first entry arrives
  // and unlinked when the last one goes, which lets a read skip the instances without entries.
  REDAInlineListNode nonEmptyNode;  // in _nonEmptyInstanceList while it holds entries; first member
  // The counterpart of the keyed entry's registeredInstance. The two pointers are set and cleared
  // as a pair; when the live state is released, the keyed entry may stay behind with its own
  // pointer null.
  PRESCstReaderCollatorKeyedEntry *keyedEntry;
  PRESCstReaderCollatorRegisteredInstance *next;  // registered-instance chain
  PRESCstReaderCollatorRegisteredInstance *previous;
  // The memory has two possible sources. A key in a pool buffer starts after a header word, so the
  // address to give back is not this one; a key that points at the keyed entry's hash belongs to
  // that entry and must not be returned at all.
  char *key;  // serialized key (after the buffer's header word), or the keyed entry's key hash
  uint32_t keyLength;
  // An example for the three counts: five ordinary samples are visible and two of them are taken.
  // While those two are on loan the visible count is 3, and the other two counts are 5; when the
  // loan ends, all three are 3.
  int32_t sampleCount;
  int32_t resourceSampleCount;
  int32_t visibleSampleCount;
  REDAInlineList entryList;  // entries in reception order, through their instance node
  // Saves a walk over entries already read. It has to move on when the last unread sample of its
  // entry is read or removed, and back to an earlier entry if a sample there becomes unread again.
  PRESCstReaderCollatorEntry *firstNewEntry;  // first entry holding an unread sample, or null
  PRESCstReaderCollatorRemoteWriterPerInstance *writerFirst;
  PRESCstReaderCollatorRemoteWriterPerInstance *writerLast;
  int32_t writerCount;
  // Counts the writers still alive on the instance, which can be fewer than writerCount. When it
  // falls to 0, the instance is due to become NOT_ALIVE_NO_WRITERS, so it must not be lowered
  // twice for one writer.
  int32_t activeWriterCount;
  // Visible entries point straight at this word and the next, so one change reaches them without a
  // walk. It also means that the instance must not return to its pool while an entry still points
  // here.
  int32_t viewState;
  // To be changed through PRESCstReaderCollator_changeInstanceState. The condition counts are
  // sorted by state, and a direct write would leave the counts of the instance in the slots of the
  // old state, from where they would later be taken out of the wrong slot.
  int32_t instanceState;
  // Visible entries keep their own copy of this and the next number. An entry with generation 1 in
  // an instance now at 3 was therefore received two generations earlier, which a reader can tell
  // although the instance has moved on.
  int32_t disposedGeneration;
  int32_t noWritersGeneration;
  // The pseudo-sample that tells the application of a not-alive state when no data does. It counts
  // in sampleCount and so keeps the instance from being removed until it is gone.
  PRESCstReaderCollatorEntry *notAliveEntry;
  QEXNtpTime lastAcceptedTime;  // time-based filter; 0 when none
  // The deadline is counted from here. With a period of 3 s and a last update at 10 s the deadline
  // falls at 13 s, and a check at 12 s finds nothing missed.
  QEXNtpTime lastUpdateTime;    // deadline base
  QEXNtpTime notAliveTime;
  // Owner and strength belong together under exclusive ownership. If the GUID changed while the
  // strength of the former owner stayed, a stronger writer could be turned down against a value
  // that no longer belongs to anyone.
  MIGRtpsGuid ownerGuid;
  MIGRtpsGuid ownerVirtualGuid;
  MIGRtpsGuid previousOwnerGuid;
  int32_t ownerStrength;
  MIGRtpsGuid lastWriterGuid;
  // A writer without a queue has no link in the writer chain, so this GUID is the one trace of it.
  // It is why an instance can be registered although writerCount is 0.
  MIGRtpsGuid anonymousWriterGuid;  // registered by a writer without queue
  // An entry with five samples, two of them read, counts once here and once in unreadEntryCount.
  // The sum can thus exceed the number of entries and must not be used in place of it.
  int32_t readEntryCount;
  int32_t unreadEntryCount;
  // An array indexed by the filter's slot. It comes from a pool of its own, because its length
  // follows from the number of filters allowed and not from the type of the instance.
  PRESCstReaderCollatorFilteredSampleCount *filteredSampleCounts;  // one per query-filter slot
  // Read and take: samples placed in the current result and the generations of the last one.
  int32_t collectionCount;
  // The generations of the last sample placed in the current result, from which the ranks of the
  // samples before it are worked out. They hold for one read or take and say nothing once the call
  // is over.
  int32_t lastCollectionDisposedGeneration;
  int32_t lastCollectionNoWritersGeneration;
  // Scratch of the coherent-set check.
  int32_t scratchCount;
  // Links the instances that one coherent set touches, so that the room they need together can be
  // compared with what is free. A set with three samples for one key needs one instance listed
  // once with a count of 3, for which scratchListed guards.
  PRESCstReaderCollatorRegisteredInstance *scratchNext;
  int32_t scratchListed;
  int32_t scratchRemove;
};

// ---------------------------------------------------------------------------------------------
// Entries and samples
// ---------------------------------------------------------------------------------------------
// A virtual writer that committed a sample beside its original one.
struct PRESCstReaderCollatorSampleCommitter {
  // The same sample can arrive through a further virtual writer. Remembering that writer lets its
  // progress be moved forward when the sample is finally dealt with, and not the original writer's
  // alone.
  PRESReaderQueueVirtualWriter *virtualWriter;
  PRESCstReaderCollatorInstanceWriter *instanceWriter;
  // The number is the one this committer used, which can differ from the sample's original virtual
  // number. It must be applied to this virtual writer and no other.
  REDASequenceNumber sn;
};

// One application sample. An entry carries its first one inside itself and can hold further ones
// in its sample list, as for a batch. Flags for taken, removed and given back exist beside each
// other because a sample on loan cannot be released at once: the application still uses its data,
// so the removal is noted and completed when loanCount reaches 0.
struct PRESCstReaderCollatorSample {
  REDAInlineListNode node;  // in its entry's sample list; first member
  // Leads from a lent sample back to its entry, and from there to instance and collator. It has to
  // be set for the embedded sample too, as code that gets a sample does not ask where it is
  // stored.
  PRESCstReaderCollatorEntry *entry;
  REDASequenceNumber sn;
  // The number the original writer gave, in contrast to sn, which belongs to the writer that
  // delivered the sample. For relayed data the two series are unrelated and must not be compared
  // with each other.
  REDASequenceNumber originalVirtualSn;
  MIGRtpsGuid originalVirtualWriterGuid;
  void *userData;
  void *userDataHandle;
  // Decides what happens to userData on return. The shared sample is used by others as well, so it
  // must neither be changed for the sake of one sample nor be given back to a pool with it.
  int32_t ownsUserData;  // the user data is the sample's own, not the shared sample
  int32_t hasData;
  int32_t hasKey;
  int32_t isDropped;
  QEXNtpTime sourceTimestamp;
  // Needed because a timestamp of zero is a value like any other and cannot also stand for absent.
  // Source-timestamp order has to look at this flag before it compares.
  int32_t hasSourceTimestamp;
  MIGRtpsGuid relatedOriginalVirtualWriterGuid;
  REDASequenceNumber relatedOriginalVirtualSn;
  // The number of filled places in the array that follows, from 0 to
  // PRES_CST_READER_COLLATOR_COMMITTER_MAX. It must be checked before a fifth committer is
  // written, which would run over loanCount.
  int32_t committerCount;
  PRESCstReaderCollatorSampleCommitter committers[PRES_CST_READER_COLLATOR_COMMITTER_MAX];
  // Counts the loans of this sample: two reads that both return it make 2, and one returned loan
  // leaves 1. The data must stay untouched until it is 0.
  int32_t loanCount;
  int32_t taken;
  int32_t removed;
  int32_t persisted;
  int32_t givenBack;
  // READ or NOT_READ, as one of the bits used in masks. The entry's readCount, the instance's two
  // entry counts and the condition counts all depend on it, so a change has to be carried through
  // to each of them.
  int32_t sampleState;  // PRES_READ_SAMPLE_STATE or PRES_NOT_READ_SAMPLE_STATE
  // Says for which filters queryPassedMask holds. With evaluated 0x3 and passed 0x1 the sample
  // passed filter 0, failed filter 1, and is still to be evaluated for filter 2.
  uint32_t queryEvaluatedMask;
  uint32_t queryPassedMask;
  REDAInlineList filterMembership;  // PRESCstReaderCollatorSampleFilterMemberNode::membershipNode
  // Uses the same coding as the keyed entry's cached result, so one can be copied to the other
  // when the filter gives a single result per instance.
  int32_t contentFilterResult;      // 0 not evaluated, 1 passes, 2 fails
  int32_t serializedSize;
  // An address inside the stream's buffer and therefore good only while the current message is
  // being handled. Once the next message is in the stream it must not be followed.
  char *payloadPosition;  // where its payload lies in the collator's stream, for a later pass
  MIGRtpsKeyHash keyHash;
  uint32_t statusFlags;
  MIGRtpsGuid relatedReaderGuid;
  MIGRtpsGuid relatedSourceGuid;
  MIGRtpsGuid sourceGuid;
  PRESSampleHash sampleHash;
};

// The unit that moves through the store: it is filled from a received message, waits in its remote
// writer queue by sequence number, and on commit is linked into its instance, the visible list and
// the reader's counts. It carries separate nodes for the lists it can be in at the same time. Its
// samples share the instance, the writer and the times kept here.
struct PRESCstReaderCollatorEntry {
  // For short-lived lists that a caller builds, as while one message is being stored. The node is
  // free for that because an entry's stay in its instance uses instanceNode.
  REDAInlineListNode listNode;                   // in a caller's entry list; first member
  PRESCstReaderCollatorListNode instanceNode;    // in its instance's entry list
  PRESPsReaderQueueGroupSample groupSample;      // in the subscriber's group sample list
  PRESCstReaderCollator *collator;
  // Points into the instance, not at a copy, so the entry sees state changes without being
  // visited. Before the entry is visible there is nothing to point at, and a reader of it must
  // allow for that.
  const int32_t *viewState;      // its instance's, once visible
  const int32_t *instanceState;
  REDASequenceNumber sn;
  // Separates entries made from one message, which share sn. Entries (40, 0) and (40, 2) both sort
  // before (41, 0), so the order inside a batch is kept without sequence numbers of their own.
  int32_t indexInData;
  REDASequenceNumber originalVirtualSn;
  MIGRtpsKeyHash keyHash;
  // Embedded, so an entry with one sample needs a single buffer. It lives and dies with the entry
  // and must not be returned to the sample pool.
  PRESCstReaderCollatorSample firstSample;
  REDAInlineList sampleList;  // its samples; the size is the entry's sample count
  int32_t writerStrength;
  int32_t ownershipStrength;
  int32_t hasData;
  int32_t hasKey;
  // Relates to a sample that names one reader as its addressee. The GUID itself is held in the
  // collator while the message is being stored, and the entry keeps the outcome.
  int32_t isDirectedToReader;
  // The first sequence number of the coherent set names the set: entries 20, 21 and 22 of one set
  // all carry 20. Two entries belong together when their writer and this number are the same.
  REDASequenceNumber setFirstSn;
  MIGRtpsGuid remoteWriterGuid;
  // Tells entries of a writer with a queue from those handed in without one. The GUID above is
  // present in both cases, so it cannot serve for the distinction.
  int32_t hasRemoteWriterQueue;
  MIGRtpsGuid remoteVirtualWriterGuid;
  MIGRtpsGuid originalVirtualWriterGuid;
  MIGRtpsGuid relatedOriginalVirtualWriterGuid;
  REDASequenceNumber relatedOriginalVirtualSn;
  MIGRtpsGuid relatedReaderGuid;
  MIGRtpsGuid relatedSourceGuid;
  MIGRtpsGuid sourceGuid;
  // One of the message kinds, where unregister is 1 and dispose is 2. For a sample handed in
  // locally the value has to be translated from its flags first.
  int32_t messageKind;
  // Records whether the entry's samples stand in _entryCount. The return of the entry lowers that
  // count by the size of its list only if this is set; otherwise the count would drift below the
  // truth.
  int32_t isCounted;
  // Taken from the collator's running number, so it gives the order of arrival across writers,
  // which sn cannot do, as each writer counts for itself.
  REDASequenceNumber receptionSn;
  QEXNtpTime receptionTime;
  QEXNtpTime commitTime;
  QEXNtpTime lifespan;
  // An absolute time, in contrast to lifespan, which is a duration. When a writer's lifespan
  // changes, the expiration of entries already stored has to be worked out again, which is what
  // updateExpirations asks of PRESCstReaderCollator_pruneAndUpdate.
  QEXNtpTime expirationTime;
  int32_t disposedGeneration;
  int32_t noWritersGeneration;
  // Kept beside the samples' own counts, so that one look tells whether the entry can be returned.
  // An entry with one lent sample among five has to stay as a whole.
  int32_t loanCount;
  // Compared with the size of sampleList it places the entry in the counts: 0 means only unread
  // samples, the full size only read ones, and a value between puts it under both states.
  int32_t readCount;  // samples in the READ state
  int32_t contentFilterResult;
  PRESCstReaderCollatorRegisteredInstance *instance;
  PRESCstReaderCollatorEntry *polledNext;
  PRESCstReaderCollatorEntry *polledPrevious;
  // The list pointers cannot answer this: an entry that is alone in the list has both of them
  // null, just like one that is not in it. The flag guards against unlinking twice.
  int32_t inPolledList;
  int32_t autoAcknowledge;
  // The virtual writer the sample comes from and, under INSTANCE scope, its record in this
  // instance are kept from the store to the commit. That saves a second search, and it requires
  // that neither is released while the entry refers to it.
  PRESReaderQueueVirtualWriter *originalVirtualWriter;
  PRESCstReaderCollatorInstanceWriter *originalInstanceWriter;
  // Marks an entry that has left the store but cannot be released yet because of loans. Whoever
  // returns the last loan sees the mark and completes the return.
  int32_t removed;
  PRESCstReaderCollatorRemoteWriterQueue *writerQueue;
  uint32_t inlineQosMask;
  QEXNtpTime inlineDeadline;
  QEXNtpTime inlineLatencyBudget;
  int32_t silentDrop;
  int32_t topicQueryMismatch;
  PRESSampleSignature *signature;
  PRESCstReaderCollatorKeyedEntry *instanceSlot;  // the instance its samples were filtered for
};

// ---------------------------------------------------------------------------------------------
// Remote writer queue
// ---------------------------------------------------------------------------------------------
struct PRESCstReaderCollatorRemoteWriterQueue {
  // The commit takes entries from the front and stops at the first it may not pass. Sorting makes
  // late arrivals fall into place: with 5 and 7 waiting, 6 is placed between them.
  REDASkiplist entryList;  // uncommitted entries by sequence number, then index in the batch
  MIGRtpsGuid writerGuid;
  // May differ from writerGuid, since several writers can publish under one virtual identity.
  // Order and duplicates of relayed data are judged by the virtual GUID, the protocol's order by
  // writerGuid.
  MIGRtpsGuid virtualGuid;
  PRESLifespanQosPolicy lifespanQos;
  int32_t ownershipStrength;
  int32_t isActive;
  int32_t heldSampleCount;
  int32_t storedSampleCount;
  REDASequenceNumber nextExpectedSn;
  // Needed for the same reason as an entry's list flag: a lone queue in the retry list has null
  // neighbours. It also keeps a queue that meets a second obstacle from being added twice.
  int32_t inRetryList;
  REDASequenceNumber lowestSn;
  REDASequenceNumber lostSetLimitSn;
  // Names a set by its first sequence number, as entries do. It is a mark for sets and cannot be
  // compared with the number of a set's last sample.
  REDASequenceNumber highestCompleteSetFirstSn;
  PRESCstReaderCollatorRemoteWriterQueue *next;  // retry-committal list
  PRESCstReaderCollatorRemoteWriterQueue *previous;
  PRESReaderQueueVirtualWriter *virtualWriter;
  PRESReaderQueueVirtualWriter *groupVirtualWriter;
  MIGRtpsAppAck acknowledgementState;
  REDAInlineList appAckIntervalList;  // the per-virtual-writer parts of its next APP_ACK
  // The list above is prepared on demand. Before this flag is set the list must not be walked or
  // cleared, since its head has not been given a valid state.
  int32_t appAckIntervalListInitialized;
  PRESPresentationQosPolicy presentationQos;
  PRESServiceQosPolicy serviceQos;
  char roleNameBuffer[65];
  // May point into the buffer of the same structure, so a queue must not be copied by assignment:
  // the copy would point into the old one. On cleanup a pointer that is neither null nor the
  // buffer is the one to be freed. The buffer takes 64 characters and the terminator.
  char *roleName;  // the buffer, a heap string, or null
  int32_t maxBatchSampleCount;
  int32_t bypassResourceLimits;
  int32_t virtualQueueSampleCount;
  int32_t bestEffort;
  REDAInlineList physicalWriterList;  // PRESReaderQueuePhysicalWriter::ownerNode
  int32_t allPhysicalWritersInList;
  // The queue holds the position of the walk, so there can be one walk per queue at a time. An
  // inner walk over the same queue would move the position of the outer one.
  PRESReaderQueuePhysicalWriter *physicalWriterCursor;
  PRESReaderQueueVirtualWriter *physicalWriterCursorVirtualWriter;
  int32_t retryCommittal;
  PRESCstReaderCollator *readerQueue;
  // Three nodes allow the queue to be in the collator's list, the match list and the acknowledged
  // list at the same time. None of them is the first member, so the queue is found through the
  // owner pointer.
  PRESCstReaderCollatorListNode collatorNode;
  PRESCstReaderCollatorListNode matchNode;
  PRESCstReaderCollatorListNode ackedNode;  // in the collator's acked-remote-writer list
  int32_t autopurgeVirtualGuid;
  // The commit of entries below the protocol's first relevant sequence number.
  REDASequenceNumber firstRelevantSn;
  REDASequenceNumber retrySn;
  REDASequenceNumber trackedSetFirstSn;
  REDASequenceNumber lastLocalSn;  // the last sequence number given to a locally handed sample
  // Measured against samplesPerAppAck: with a setting of 10, ten acknowledged samples make up one
  // announcement. It must start again once the announcement has been scheduled, or the next would
  // follow at once.
  int32_t unreportedAckCount;      // acknowledged samples not yet announced
  // Tells a virtual writer that belongs to this queue alone by its GUID from one that may be
  // shared by several queues. On return of the queue a shared one may still be in use elsewhere.
  int32_t ownsVirtualWriter;       // the queue's virtual GUID is its own writer GUID
  int32_t writerAttribute[2];      // kept for the service, not read here
  int32_t limitLossLogged;         // a sample of the reliable writer was given up for a limit (logged once)
};

// ---------------------------------------------------------------------------------------------
// Collator
// ---------------------------------------------------------------------------------------------
struct PRESCstReaderCollator {
  PRESReaderQueueComittalInfo _committalInfo;  // first member: the collator's address is its committal info
  // The collator's own record, embedded and not referenced. Some of its settings also stand in
  // fields further down, so a setter has to update both places.
  PRESCstReaderCollatorProperty _property;
  PRESTypePlugin *_typePlugin;
  PRESTypePluginEndpointData _typePluginEndpointData;
  QEXClock *_clock;
  // The virtual writers that announcements would add beyond the limit: logged rate-limited.
  QEXLogRate _virtualWriterLimitLog;
  // The limits on instances and their entries that received samples reach, one rate each.
  QEXLogRateTable _limitLog;
  void *_reader;
  // The listener that follows is a structure and cannot be compared with null, so this flag tells
  // whether its functions may be called.
  int32_t _listenerSet;
  PRESReaderQueueListener _listener;
  PRESReaderQueueListenerStorage _listenerParam;
  int32_t _queueKind;  // stream kind: 1 own, 2 topic query
  PRESTopicQueryQueueInfo _topicQueryQueueInfo;
  PRESReaderQueueSecurity _security;
  // These fields repeat settings of the property where the receive path can reach them quickly.
  // Changing the property later does not change them.
  int32_t _alwaysPassNotAliveSamples;
  int32_t _filterOnSerializedOnly;
  int32_t _use42eAlignment;
  int32_t _computeSampleHash;
  int32_t _deadlineEnabled;
  int32_t _checkExpiration;
  int32_t _anonymousData;
  const PRESSampleInfoHooks *_infoHooks;
  PRESContentFilterPolicy *_contentFilter;
  int32_t _contentFilterCachesPerInstance;
  // Raising this number makes the results cached in the instances invalid at one stroke, since
  // they carry the generation they were made in. A new filter policy without a new generation
  // would leave samples judged by the old filter.
  uint32_t _contentFilterGeneration;

  // Each kind of record has its own pool, so a record must go back to the one it came from. The
  // limits of the property act through these pools, and a failure to get a buffer has to be told
  // apart: a limit that was reached, or no memory.
  REDAFastBufferPool *_entryPool;
  REDAFastBufferPool *_samplePool;
  REDAFastBufferPool *_sampleSignaturePool;
  REDAFastBufferPool *_remoteWriterPool;
  REDAFastBufferPool *_keyedEntryPool;
  REDAFastBufferPool *_registeredInstancePool;
  REDAFastBufferPool *_remoteWriterPerInstancePool;
  REDAFastBufferPool *_virtualWriterPerInstancePool;
  // Serialized keys lie in buffers with a header word before the key.
  // PRESCstReaderCollator_getKeyBuffer and PRESCstReaderCollator_returnKeyBuffer are the pair for
  // them.
  REDAFastBufferPool *_serializedKeyPool;
  int32_t _serializedKeyMaxSize;
  int32_t _serializedKeyBufferLimited;
  REDAFastBufferPool *_infoPool;
  REDAFastBufferPool *_ptrArrayPool;
  PRESCstReaderCollatorQueryConditionContentFilterEntry *_queryConditionFilterInfo;
  REDAFastBufferPool *_filteredSampleCountPerInstancePool;
  REDAFastBufferPool *_instanceFilterMemberNodePool;
  REDAFastBufferPool *_sampleFilterMemberNodePool;
  char *_serializedSampleBuffer;
  int32_t _serializedSampleBufferSize;
  // There is one such buffer, so it can be lent to one user at a time. The flag is set with the
  // lending and cleared with the return; a missed return would leave it occupied.
  int32_t _serializedSampleBufferLent;
  uint32_t _serializedSampleMaxSize;
  // Remembers the buffer in use for the current sample, so that it can be given back on a failure
  // path too. It is set anew from sample to sample.
  char *_currentSampleBuffer;  // the serialization buffer lent for the sample being stored
  // The stream is shared by the steps of receiving, and its position is part of what they hand to
  // each other. A step that reads out of turn has to restore the position.
  QEXCdrStream *_stream;
  QEXCdrStream *_batchSampleInfoStream;
  void *_deserializationSample;
  void *_keyHashSample;
  REDASkiplistDescription _instanceListDescription;
  REDASkiplistDescription _instanceWriterListDescription;
  REDASkiplistDescription _remoteWriterQueueListDescription;
  // Lets the deletion undo a creation that stopped halfway. A value of 0x3 means that the instance
  // and the instance-writer descriptions exist and the remote-writer one does not, so just the
  // first two are to be deleted.
  int32_t _descriptionsCreated;  // bit per description, in the order above

  // Holds the remembered keys, including those whose live state is gone. Finding an entry here
  // does not mean that the instance is registered.
  REDAHashedSkiplist *_keyedList;
  // The instance the last lookup by key hash found or the last addition made (null once it leaves
  // the instance table): a received sample looks its instance up several times on its way to the
  // queue, and a stream's samples keep to one instance.
  PRESCstReaderCollatorKeyedEntry *_lastFoundInstance;
  // The chain of live instances, in contrast to the table, so a walk over it does not meet keys
  // with minimum state only. Its links are in the instances themselves.
  PRESCstReaderCollatorRegisteredInstance *_registeredInstanceFirst;
  PRESCstReaderCollatorRegisteredInstance *_registeredInstanceLast;
  int32_t _registeredInstanceCount;
  REDAInlineList _removedInstanceList;
  REDAInlineList _disposedInstanceList;
  REDAInlineList _nonEmptyInstanceList;
  // The position of the instance walk is held here, so walks cannot be nested. Between begin and
  // end the node must remain valid, which has to be kept in mind when instances are removed during
  // a walk.
  REDASkiplistNode *_iteratorNode;
  // The list of visible entries across instances, linked through polledNext and polledPrevious.
  // _polledSampleCount counts their samples, so a batch entry with five samples raises it by 5.
  PRESCstReaderCollatorEntry *_polledEntryFirst;
  PRESCstReaderCollatorEntry *_polledEntryLast;
  int32_t _polledSampleCount;
  // The starting point when only unread samples are wanted. It follows the same rule as an
  // instance's firstNewEntry, for the list of the whole reader.
  PRESCstReaderCollatorEntry *_firstUnreadEntry;
  REDASequenceNumber _nextReceptionSn;
  int32_t _maxSamples;
  // Includes places reserved by the protocol for samples not yet stored. Comparing it with the
  // number of visible samples will therefore show a difference that is no error.
  int32_t _sampleCount;
  int32_t _entryCount;
  int32_t _maxRemoteWriters;
  int32_t _remoteWriterCount;
  int32_t _maxInfos;
  int32_t _maxInvalidDataInfos;
  int32_t _maxBatchSampleCount;
  // Counts what the application has not given back. Deletion has to wait for 0, because the lent
  // pointers lead into this collator's buffers.
  int32_t _outstandingLoanCount;
  PRESCstReaderCollatorRemoteWriterQueue *_retryCommittalQueueFirst;
  PRESCstReaderCollatorRemoteWriterQueue *_retryCommittalQueueLast;
  PRESReaderQueueVirtualWriter *_retryVirtualWriterFirst;
  PRESReaderQueueVirtualWriter *_retryVirtualWriterLast;
  // Set when a sample was turned away for a limit, so that room gained later is used for another
  // attempt. Without it the data would wait until the next message from the writer arrived.
  int32_t _retryCommitForRejectedSamples;
  // The counterpart, for TOPIC scope, of the keyed entry's lastSourceTimestamp: one time for the
  // whole reader. The writer's GUID below belongs to it and is set along with it.
  QEXNtpTime _lastSourceTimestamp;
  MIGRtpsGuid _lastSourceTimestampWriterGuid;
  uint32_t _readConditionState;
  // The slot is s + 2v + 4i + 12k with s, v and k either 0 or 1 and i from 0 to 2, so the highest
  // is 1 + 2 + 8 + 12 = 23. The state constants are bits and have to be mapped first: an instance
  // state of 4 put in as i would give 16 where 8 is the highest allowed.
  int32_t _readConditionCounts[PRES_CST_READER_COLLATOR_STATE_SLOTS];
  // One bit per query filter in use. A sample's evaluated mask need only cover these bits, and
  // with a mask of 0 the whole evaluation can be skipped.
  uint32_t _queryConditionFilterMask;
  int32_t _instanceCachedFilterCount;
  // Works like the content filter's generation, for the query filters.
  // PRESCstReaderCollatorKeyedEntry_cacheQueryResult drops an instance's results when it meets a
  // different number.
  uint32_t _queryFilterGeneration;
  PRESReaderQueueIndexManager *_indexManager;
  int32_t _indexCount;
  int32_t _indexConditionCount;
  // A pointer, so the counters can lie outside the collator, unlike the counts above. They are 64
  // bits wide, whereas the live counts are 32.
  PRESPsDataReaderCacheStatus *_statistics;
  PRESReaderQueueVirtualWriterList *_virtualWriterList;
  // Decides who deletes the virtual writer list. It is cleared when the list passes to the
  // subscriber, after which a deletion here would pull the list from under its other readers.
  int32_t _ownsVirtualWriterList;
  PRESReaderQueueVirtualReader *_virtualReader;
  REDAInlineList _remoteWriterQueueList;
  REDAInlineList _ackedRemoteWriterList;
  REDAInlineList _committalInfoList;
  // The DATA being stored: what its inline QoS said about its coherent set and its addressee.
  REDASequenceNumber _dataCoherentSetSn;
  // Belongs, like the sequence number above, to the DATA being stored and not to the collator's
  // lasting state. Both must be reset for the next DATA, or a sample without inline QoS would take
  // over the set and the addressee of the one before.
  MIGRtpsGuid _dataDirectedWriteGuid;
};

// ---------------------------------------------------------------------------------------------
// Data model, creation and settings
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollator *PRESCstReaderCollator_new(const PRESCstReaderCollatorProperty *property,
                                                 const PRESReaderQueueListener *listener,
                                                 const PRESReaderQueueListenerStorage *listenerParam,
                                                 PRESTypePlugin *typePlugin,
                                                 PRESTypePluginEndpointData typePluginEndpointData, QEXClock *clock,
                                                 PRESContentFilterPolicy *contentFilter,
                                                 const PRESSampleInfoHooks *infoHooks,
                                                 PRESOdbcDatabaseConnection *odbcConnection,
                                                 PRESReaderQueueVirtualWriterList *groupVirtualWriterList,
                                                 const PRESReaderQueueSecurity *security, void *reader);
// The queues, loans and instances refer to the collator's pools, so they have to be returned
// first. The virtual writer list is deleted only as long as the collator owns it.
void PRESCstReaderCollator_delete(PRESCstReaderCollator *me);
// The built-in default record (what a null property selects).
void PRESCstReaderCollatorProperty_getDefault(PRESCstReaderCollatorProperty *property);
// The target has to be a record in a valid state, as it holds string pointers. The result tells
// whether the copy succeeded, since strings need memory.
int PRESCstReaderCollatorProperty_copy(PRESCstReaderCollatorProperty *to, const PRESCstReaderCollatorProperty *src);
void PRESCstReaderCollatorProperty_finalize(PRESCstReaderCollatorProperty *property);
// keepChanges and clearChanges are separate, so a caller can look at the changes without consuming
// them. Clearing leaves the totals as they are.
void PRESCstReaderCollator_getStatistics(PRESCstReaderCollator *me, PRESPsDataReaderCacheStatus *stats, int keepChanges,
                                         int clearChanges);
// The result depends on the writer too, as the reader's limit and the limit per remote writer both
// apply. With 10 places free in the reader and 2 left for the writer, no more than 2 can be
// promised.
int32_t PRESCstReaderCollator_getFreeCount(PRESCstReaderCollator *me,
                                           PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
int PRESCstReaderCollator_hasOutstandingLoans(PRESCstReaderCollator *me);
// The committal info is the first member of the collator, so the address returned is the
// collator's own, seen as another type. It is valid as long as the collator and must not be freed.
PRESReaderQueueComittalInfo *PRESCstReaderCollator_getCommittalInfo(PRESCstReaderCollator *me);
REDAInlineList *PRESCstReaderCollator_getCommittalInfoList(PRESCstReaderCollator *me);
REDAInlineList *PRESCstReaderCollator_getAckedRemoteWriterList(PRESCstReaderCollator *self);
PRESTopicQueryQueueInfo *PRESCstReaderCollator_getTopicQueryQueueInfo(PRESCstReaderCollator *self);
PRESReaderQueueVirtualWriterList *PRESCstReaderCollator_getVirtualWriterList(PRESCstReaderCollator *me);
// The collator's virtual writer list passes to its owner (the subscriber that shares it among its
// readers): the collator goes on using it, but neither prunes it as its own nor deletes it.
void PRESCstReaderCollator_giveUpVirtualWriterList(PRESCstReaderCollator *me);
int PRESCstReaderCollator_getRetryCommitForRejectedSamples(PRESCstReaderCollator *me);
PRESCstReaderCollator *PRESCstReaderCollatorRemoteWriterQueue_getReaderQueue(
    PRESCstReaderCollatorRemoteWriterQueue *queue);
int PRESCstReaderCollatorRemoteWriterQueue_getRetryCommittal(PRESCstReaderCollatorRemoteWriterQueue *queue);
// The flag is to be reset once the retry has been taken up. Reset too early, a queue that still
// waits for room would not be visited again.
void PRESCstReaderCollatorRemoteWriterQueue_resetRetryCommittal(PRESCstReaderCollatorRemoteWriterQueue *queue);
int PRESCstReaderCollatorRemoteWriterQueue_getAcknowledgementState(PRESCstReaderCollatorRemoteWriterQueue *self,
                                                                    MIGRtpsAppAck *appAckOut);
// The void pointers give it the shape of a pool callback: the first is the new info, the second
// the collator. It works together with the initialize hook, and a failure must keep the pool from
// handing out the info.
int PRESCstReaderCollator_initializeSampleInfo(void *info, void *collator);
void PRESCstReaderCollator_finalizeSampleInfo(void *info, void *collator);
void PRESCstReaderCollator_finalizeOdbc(PRESCstReaderCollator *me);

// ---------------------------------------------------------------------------------------------
// Keys, instance handles and instance lookup
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollatorKeyedEntry_compare(const void *left, const void *right);
// Has to agree with the comparison above: two entries that compare as equal must get the same
// bucket, or a lookup would search the wrong list. The result lies from 0 to bucketCount - 1.
int PRESCstReaderCollatorKeyedEntry_hash(const void *keyedEntry, int32_t bucketCount);
// Orders by sequence number first and by the index in the batch second. Without the second step
// the entries of one batch would count as duplicates of each other.
int PRESCstReaderCollatorEntry_compare(const void *left, const void *right);
int PRESCstReaderCollatorInstanceWriter_compare(const void *left, const void *right);

// What the instance lookup tells of an instance's cached content-filter result.
struct PRESCstReaderCollatorInstanceInfo {
  // The other two fields mean something only if this is set. Even then the cached result holds
  // only if its generation is the collator's current one.
  int32_t found;
  int32_t cachedFilterResult;
  uint32_t filterGeneration;
};

// Tries _lastFoundInstance before the table. An entry that is found may be there with minimum
// state only, so a caller that needs the live state must test registeredInstance for null.
PRESCstReaderCollatorKeyedEntry *PRESCstReaderCollator_findInstance(PRESCstReaderCollator *me,
                                                                    const MIGRtpsKeyHash *keyHash);
// Hands out the cached filter result with its generation, so that a sample can be judged before it
// is deserialized. The caller compares the generation itself.
void PRESCstReaderCollator_getInstanceInfo(PRESCstReaderCollator *me, PRESCstReaderCollatorInstanceInfo *info,
                                           const MIGRtpsKeyHash *keyHash);
void PRESCstReaderCollator_getInstanceHandle(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *handle,
                                             const PRESCstReaderCollatorRegisteredInstance *instance);
// Takes a sample with its key fields set and returns the handle through the output. An unknown key
// ends in the nil handle, whose valid flag is 0.
int PRESCstReaderCollator_lookupInstance(PRESCstReaderCollator *me, const void *userSample,
                                         PRESTypePluginInstanceHandle *handle);
void PRESCstReaderCollator_lookupInstanceByGuid(PRESCstReaderCollator *me, const MIGRtpsGuid *guid,
                                                PRESTypePluginInstanceHandle *handle);
// Continues from a handle, not from a pointer, so the walk survives a removal between two calls.
// The nil handle serves as the beginning and as the mark of the end.
void PRESCstReaderCollator_getNextInstanceHandle(PRESCstReaderCollator *me, PRESTypePluginInstanceHandle *outputHandle,
                                                 const PRESTypePluginInstanceHandle *handle);
int PRESCstReaderCollator_getKey(PRESCstReaderCollator *me, int *failReason, void *userSample,
                                 const PRESTypePluginInstanceHandle *handle);
int PRESCstReaderCollator_getKeyX(PRESCstReaderCollator *me, int *failReason, uint32_t *key,
                                  const PRESTypePluginInstanceHandle *handle);
// The buffer is lent and must go back through PRESCstReaderCollator_returnKeyBuffer, on failure
// paths as well.
char *PRESCstReaderCollator_getKeyBuffer(PRESCstReaderCollator *me, int32_t *size, const void *keySample);
// The hash can be given with the sample, or it has to be computed from the serialized key. data
// stands for a received sample and localData for one handed in locally, and the source of the hash
// depends on which of them applies.
int PRESCstReaderCollator_getKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash, const MIGGeneratorSample *data,
                                     const PRESCstReaderCollatorLocalData *localData, PRESSecurityHandle decodingKeyHandle,
                                     uint32_t flags, int inBatch, int32_t serializedSize);
int PRESCstReaderCollator_getLastInstanceKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                                 const MIGGeneratorSample *data,
                                                 const PRESCstReaderCollatorLocalData *localData,
                                                 PRESSecurityHandle decodingKeyHandle);
int PRESCstReaderCollator_isSampleInInstanceDestinationOrder(const PRESCstReaderCollatorRegisteredInstance *instance,
                                                             const PRESCstReaderCollatorSample *sample,
                                                             const QEXNtpTime *receptionTime,
                                                             const QEXNtpTime *tolerance);
// The topic form compares with the last timestamp of the whole reader, the instance form with that
// of one key. A sample at 9 s after one at 10 s under another key is late for the topic but in
// order for its own instance.
int PRESCstReaderCollator_isSampleInTopicDestinationOrder(const PRESCstReaderCollator *me,
                                                          const PRESCstReaderCollatorSample *sample,
                                                          const QEXNtpTime *receptionTime, const QEXNtpTime *tolerance);
PRESCstReaderCollatorSample *PRESCstReaderCollator_findPolledSampleByVirtualSn(PRESCstReaderCollator *me,
                                                                               const MIGRtpsGuid *virtualWriterGuid,
                                                                               const REDASequenceNumber *virtualSn);
PRESReaderQueuePhysicalWriter *PRESCstReaderCollator_getFirstPhysicalWriter(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue);
// Continues from the cursor stored in the queue, so the first-writer call must come before it. The
// virtual writer is remembered along with the cursor, because the walk can pass from one virtual
// writer to the next.
PRESReaderQueuePhysicalWriter *PRESCstReaderCollator_getNextPhysicalWriter(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue);
int32_t PRESCstReaderCollator_getPolledSampleCount(PRESCstReaderCollator *me);
// withEncapsulation tells whether the stream starts with the encapsulation header. A wrong value
// would shift the start of the key and yield a different hash, and so a different instance.
int PRESCstReaderCollator_serializedKeyToKeyHash(PRESCstReaderCollator *me, MIGRtpsKeyHash *keyHash,
                                                 QEXCdrStream *stream, int withEncapsulation,
                                                 REDAWorker *worker = nullptr);

// ---------------------------------------------------------------------------------------------
// Receiving samples
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_newData(PRESCstReaderCollator *me, int *dataAvailable, int32_t *lostCount,
                                  int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                  PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                  uint32_t *receivedInlineQosBitmap,
                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                  const REDASequenceNumber *firstRelevantSn, const REDASequenceNumber *nextRelevantSn,
                                  int accept, const MIGGeneratorSample *data,
                                  const PRESCstReaderCollatorLocalData *localData,
                                  PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int32_t reservedCount,
                                  const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                  uint32_t *queryConditionState, REDAWorker *worker);
// For data from a writer without a remote writer queue. There is no order to wait for, so its
// parameters lack the relevant sequence numbers and the reserved count of the ordinary path.
int PRESCstReaderCollator_newAnonData(PRESCstReaderCollator *me, int *dataAvailable, int32_t *lostCount,
                                      int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                      PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                      const MIGGeneratorSample *data, const QEXNtpTime *timestamp,
                                      const QEXNtpTime *now,
                                      uint32_t *readConditionState, uint32_t *queryConditionState);
// Announcements of writers can fill gaps in the virtual order, so they may release waiting samples
// without bringing data. That is why this call has lost and rejected outputs and both condition
// states.
int PRESCstReaderCollator_newWriterInfo(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                        int32_t *rejectedCount, int32_t *rejectedReason,
                                        PRESTypePluginInstanceHandle *rejectedInstanceKeyHash, int *newVirtualWriter,
                                        PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                        const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                        uint32_t *readConditionState, uint32_t *queryConditionState,
                                        MIGRtpsWriterInfoList *writerInfoList);
// Goes around the protocol: the transform fills the store's own user data from the caller's, so
// the caller keeps its data. The outcome is one sample, so lost and rejected are flags here and
// not counts.
int PRESCstReaderCollator_addSample(PRESCstReaderCollator *me, int *dataAvailable, int *sampleLost,
                                    int32_t *lostReason, int *sampleRejected, int32_t *rejectedReason,
                                    PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                    PRESCstReaderCollatorTransformFunction transformFnc, const void *data,
                                    void *transformParam, const MIGRtpsGuid *writerGuid, const MIGRtpsKeyHash *keyHash,
                                    const QEXNtpTime *sourceTimestamp, int32_t sampleKind,
                                    const QEXNtpTime *receptionTsIn, const QEXNtpTime *now,
                                    uint32_t *readConditionState, uint32_t *queryConditionState);
// Gives an entry in a clean state or null with the reason. countAgainstLimit has to be matched by
// the later return, which goes by the entry's isCounted mark.
PRESCstReaderCollatorEntry *PRESCstReaderCollator_getCollatorEntry(PRESCstReaderCollator *me, int *failReason,
                                                                   int withSample, int hasData, int hasKey,
                                                                   int allocateUserData, int countAgainstLimit);
// The buffer is lent until PRESCstReaderCollator_returnSampleBuffer. size is an output that tells
// the caller how much of the buffer may be used.
char *PRESCstReaderCollator_getSampleBuffer(PRESCstReaderCollator *me, int32_t *size, const void *userSample,
                                            int32_t explicitSize, int encode);
char *PRESCstReaderCollator_getSampleBufferWithSize(PRESCstReaderCollator *me, int32_t size);

// ---------------------------------------------------------------------------------------------
// Storing received samples (entries, inline QoS, payload)
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_storeSampleToEntry(PRESCstReaderCollator *me, int *failReason, int32_t *count,
                                             REDAInlineList *entryList, int *sampleLost, int32_t *lostReason,
                                             int *sampleRejected, int32_t *rejectedReason,
                                             PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                             PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                             const MIGGeneratorSample *data,
                                             const PRESCstReaderCollatorLocalData *localData,
                                             PRESSecurityHandle decodingKeyHandle, int32_t writerStrength, int inBatch,
                                             int checkVirtualSn, int createEntries, int storeData, REDAWorker *worker);
// Reads one sample's part of a batch. previousSample is there because such a part can leave out
// what is unchanged, so the samples have to be handled in order; the length returned tells where
// the next payload starts.
int PRESCstReaderCollator_storeBatchSampleInfo(PRESCstReaderCollator *me, int32_t *serializedDataLength,
                                               MIGRtpsKeyHash *keyHash, int32_t *messageKind,
                                               PRESCstReaderCollatorEntry *entry, PRESCstReaderCollatorSample *sample,
                                               const MIGGeneratorSample *data, PRESSecurityHandle decodingKeyHandle,
                                               PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                               int createUserData, const PRESCstReaderCollatorSample *previousSample);
// Moves the stream behind the parameters without keeping their values. The position afterwards
// must be exactly behind the list, since whatever follows is read from there.
int PRESCstReaderCollator_skipInlineParameters(PRESCstReaderCollator *me, QEXCdrStream *stream);
// Has to run before the payload step: the key hash and status found here decide which instance the
// sample belongs to and whether there is data to deserialize. It leaves the set number and the
// addressee in the collator for the current DATA.
int PRESCstReaderCollator_storeInlineQos(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                         const MIGGeneratorSample *data,
                                         const PRESCstReaderCollatorLocalData *localData,
                                         PRESSecurityHandle decodingKeyHandle,
                                         PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                         REDAWorker *worker);
// instanceEntry is passed by address, so an instance found or made here can be used by the caller
// without another lookup. serializedDataLength bounds the payload, which in a batch is followed by
// that of the next sample.
int PRESCstReaderCollator_storeSampleData(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry **instanceEntry,
                                          int inBatch, PRESCstReaderCollatorSample *sample,
                                          const MIGGeneratorSample *data,
                                          const PRESCstReaderCollatorLocalData *localData,
                                          PRESSecurityHandle decodingKeyHandle, int32_t serializedDataLength,
                                          REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Instances and their writers
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorKeyedEntry *PRESCstReaderCollator_assertInstance(PRESCstReaderCollator *me, int *alreadyExists,
                                                                      int *alreadyRegistered,
                                                                      PRESCstReaderCollatorEntry *entry,
                                                                      PRESCstReaderCollatorKeyedEntry *keyedEntry,
                                                                      const QEXNtpTime *timestamp,
                                                                      const MIGRtpsGuid *writerGuid, int registerFlag);
// Adds the remembered key and returns its table node. keyIsValid tells whether the hash alone
// stands for the key or userData must supply the serialized key.
REDASkiplistNode *PRESCstReaderCollator_addInstanceEntry(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash,
                                                         int keyIsValid, const void *userData,
                                                         const QEXNtpTime *timestamp);
// Puts live state on a keyed entry that exists already, so filter results and virtual writer
// progress are kept. It must set the link in both directions and add the instance to the live
// chain.
PRESCstReaderCollatorRegisteredInstance *PRESCstReaderCollator_addRegisteredInstanceEntry(
    PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *baseEntry, int keyIsValid, const void *userData,
    const QEXNtpTime *timestamp);
// Looks at lastFoundWriter first, then searches the list, and makes a record if there is none. Its
// failure can be a limit, since virtual writers per instance are bounded, and failReason tells
// this from a lack of memory.
PRESCstReaderCollatorInstanceWriter *PRESCstReaderCollator_getInstanceVirtualWriterEntry(
    PRESCstReaderCollator *me, int *failReason, PRESCstReaderCollatorKeyedEntry *instanceEntry,
    PRESReaderQueueVirtualWriter *virtualWriter);
// Makes sure that the queue is among the writers of the instance, without adding it twice. For a
// writer that is there already it clears outOfOwnership, as the writer has shown itself again.
int PRESCstReaderCollator_assertRemoteWriterInstance(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
// checkLimit allows the limit per instance to be skipped when room was made sure of beforehand, as
// for a coherent set that has to go in as a whole. The entry's state pointers are set from here
// on.
int PRESCstReaderCollator_addEntryToInstance(PRESCstReaderCollator *me, int *failReason,
                                             PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                             PRESCstReaderCollatorEntry *dataEntry, int checkLimit);
// Stores the pseudo-sample of a state change. causingEntry supplies what the application will see
// about its origin; the sample brings no user data and is remembered in notAliveEntry, so that it
// can be withdrawn later.
void PRESCstReaderCollator_addNotAliveSample(PRESCstReaderCollator *me,
                                             PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                             const QEXNtpTime *sourceTimestamp, const QEXNtpTime *receptionTsIn,
                                             const QEXNtpTime *now, const MIGRtpsGuid *writerGuid,
                                             const MIGRtpsGuid *relatedWriterGuid,
                                             PRESCstReaderCollatorEntry *causingEntry, uint32_t *queryConditionState,
                                             const PRESSampleSignature *signature);
// Acts on the message kind: 2 disposes, 1 unregisters, and 3 does both. A disposed instance stays
// disposed when its last writer leaves, so for kind 3 the dispose has to come first.
void PRESCstReaderCollator_handleDisposeUnregisterActions(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                          PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                          const QEXNtpTime *receptionTsIn, const QEXNtpTime *now,
                                                          PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                          uint32_t *readConditionState,
                                                          uint32_t *queryConditionState);
// Moves the condition counts first and writes the new states last. The slots to be lowered are
// found through the states still held by the instance, so writing first would lower the wrong
// ones.
void PRESCstReaderCollator_changeInstanceState(PRESCstReaderCollator *me,
                                               PRESCstReaderCollatorRegisteredInstance *instance, int32_t newViewState,
                                               int32_t newInstanceState, uint32_t *queryConditionState,
                                               const char *callingLocation);
// Moves readEntryCount and unreadEntryCount from the old slots to the new ones. If i goes from 0
// to 1 the slots move up by 4; an instance with one read and two unread entries shifts 1 and 2 by
// that distance. The instance must still hold the old states.
void PRESCstReaderCollator_xferInstanceStateInReadConditionCount(PRESCstReaderCollator *me,
                                                                 PRESCstReaderCollatorRegisteredInstance *instance,
                                                                 int32_t newViewState, int32_t newInstanceState,
                                                                 const char *callingLocation);
void PRESCstReaderCollator_xferInstanceStateInQueryConditionCounts(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRegisteredInstance *instance, int32_t newViewState,
    int32_t newInstanceState, uint32_t *queryConditionState, const char *callingLocation);
// Takes the instance as const: it decides and changes nothing. The second output is meant for the
// forceFullRemoval argument of PRESCstReaderCollator_removeInstance, which settles whether the
// minimum state stays.
void PRESCstReaderCollator_checkInstanceRemoval(PRESCstReaderCollator *me,
                                                const PRESCstReaderCollatorRegisteredInstance *instance,
                                                int *replaceInstance, int *forceFullRemoval);
// Stricter than finding the key in the table, since a remembered key without live state is not
// registered.
int PRESCstReaderCollator_isInstanceRegistered(PRESCstReaderCollator *me, const PRESTypePluginInstanceHandle *handle);

// ---------------------------------------------------------------------------------------------
// Condition counts, query filters and index upkeep
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_addEntryToReadConditionCount(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                        const char *callingLocation);
// For a sample already in the READ state, while the function below serves the unread ones. The
// choice must fit the sample's state, as removal later lowers the count of that state.
void PRESCstReaderCollator_addReadSampleToQueryConditionCount(PRESCstReaderCollator *me,
                                                              PRESCstReaderCollatorRegisteredInstance *instance,
                                                              int filterIndex, uint32_t *queryConditionState,
                                                              const char *callingLocation);
void PRESCstReaderCollator_addSampleToQueryConditionCount(PRESCstReaderCollator *me,
                                                          PRESCstReaderCollatorRegisteredInstance *instance,
                                                          int filterIndex, uint32_t *queryConditionState,
                                                          const char *callingLocation);
// Takes nodes from pools and can therefore fail. A sample that could not be linked must not be
// counted either, or its removal would find no node for the count.
int PRESCstReaderCollator_addSampleToQueryFilterQueueFnc(PRESCstReaderCollator *me,
                                                         PRESCstReaderCollatorRegisteredInstance *instance,
                                                         PRESCstReaderCollatorSample *sample, int filterIndex);
// reEvaluate sets aside the results kept in sample and instance, as needed when the filter in a
// slot was replaced. buffer supplies the serialized form for filters that do not work on the
// deserialized sample.
int PRESCstReaderCollator_evaluateEntryForQueryCondition(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                         int filterIndex, int reEvaluate, REDABuffer *buffer,
                                                         uint32_t *queryConditionState, const char *callingLocation);
// A new filter starts without counts, so the samples already stored have to be evaluated for it. A
// slot that was used before also needs a new generation, because the old result bits of the
// instances have the same position.
void PRESCstReaderCollator_addQueryConditionFilter(PRESCstReaderCollator *me, int filterIndex, void *reserved,
                                                   void *handle, PRESContentFilter_EvaluateFunction evaluate,
                                                   PRESContentFilter_EvaluateOnSerializedFunction evaluateOnSerialized,
                                                   void *filterData, int perInstanceResults, void *typeValue,
                                                   uint32_t *queryConditionState);
void PRESCstReaderCollator_initializeQueryConditionInventory(PRESCstReaderCollator *me, int filterIndex,
                                                             uint32_t *queryConditionState);
uint32_t PRESCstReaderCollator_getReadConditionState(PRESCstReaderCollator *self);
// Each filter has a state word of its own, so the output is an array indexed by filter slot, in
// contrast to the single word of the read conditions.
void PRESCstReaderCollator_getQueryConditionState(PRESCstReaderCollator *self, uint32_t *queryConditionState);
// The size and alignment are those of the user object kept for each indexed element. The
// comparison must stay consistent while elements are in the index, since their places depend on
// it.
int PRESCstReaderCollator_createIndex(PRESCstReaderCollator *self, const char *index_name,
                                      PRESReaderQueueIndexCompareFunction compareFnc, REDAExclusiveArea *conditionEa,
                                      int32_t userObjectSize, int32_t userObjectAlignment);
// failReason (may be null): PRES_RETCODE_PRECONDITION_NOT_MET when the index still holds conditions.
int PRESCstReaderCollator_deleteIndex(PRESCstReaderCollator *self, const char *index_name,
                                      int *failReason = nullptr);
PRESPsIndexCondition *PRESCstReaderCollator_createIndexCondition(PRESCstReaderCollator *self, void *owner,
                                                                 const char *indexName,
                                                                 const PRESSampleInfo *presSampleInfo,
                                                                 int32_t sampleStateMask, int32_t viewStateMask,
                                                                 int32_t instanceStateMask);
// The owner is passed again, so that a condition can be checked against the one it was created
// for. An index can be deleted only after its conditions are gone.
int PRESCstReaderCollator_deleteIndexCondition(PRESCstReaderCollator *self, void *owner,
                                               PRESPsIndexCondition *indexCondition);
int PRESCstReaderCollator_containsIndexCondition(PRESCstReaderCollator *self, void *owner,
                                                 PRESPsIndexCondition *indexCondition);
void PRESCstReaderCollator_getIndexConditionLists(PRESCstReaderCollator *self, REDAInlineList **outActiveList,
                                                  REDAInlineList **outInactivatedList);
int PRESCstReaderCollator_addEntryToIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                 PRESCstReaderCollatorEntry *entry);
// Works on one sample, while the entry form above covers the entry's samples. Samples that join an
// entry later have to be added one by one.
int PRESCstReaderCollator_addSampleToIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                  PRESCstReaderCollatorSample *sample);

// ---------------------------------------------------------------------------------------------
// Returns, condition-count removals and index upkeep
// ---------------------------------------------------------------------------------------------
void PRESCstReaderCollator_returnSampleArrays(PRESCstReaderCollator *me, void ***infoArray, void ***dataArray);
// Expects an entry that is no longer linked in the instance, the visible list or a queue; it goes
// back to the pool and is handed out anew. Its samples beyond the embedded one go back to their
// own pool.
void PRESCstReaderCollator_returnCollatorEntry(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry);
// Returns a sample that may be the entry's embedded one, which has no pool buffer of its own. The
// entry's sample list and counts have to be correct when others of its samples remain.
void PRESCstReaderCollator_returnQueueSample(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                             PRESCstReaderCollatorSample *entrySample);
// The way back when storing a message fails midway: the entries made so far, beginning with first,
// are withdrawn. The counts of the remote writer queue have to be corrected with them.
void PRESCstReaderCollator_returnCurrentEntries(PRESCstReaderCollator *me, REDAInlineList *entryList,
                                                PRESCstReaderCollatorEntry *first,
                                                PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
void PRESCstReaderCollator_returnKeyBuffer(PRESCstReaderCollator *me, char *buffer);
// Frees the buffer for the next user. The one fixed buffer is merely marked as no longer lent, so
// the same pointer may come back from the next request.
void PRESCstReaderCollator_returnSampleBuffer(PRESCstReaderCollator *me, char *buffer);
// Has to run while the entry still shows the states and read count under which it was added. If
// these change first, the removal lowers other slots than the addition raised.
void PRESCstReaderCollator_removeEntryFromReadConditionCount(PRESCstReaderCollator *me,
                                                             PRESCstReaderCollatorEntry *entry,
                                                             const char *callingLocation = nullptr);
// An entry counts in a state as long as one of its samples has it. Removing one of two read
// samples leaves the read count alone; removing the last one lowers it.
void PRESCstReaderCollator_removeSampleFromReadConditionCount(PRESCstReaderCollator *me,
                                                              PRESCstReaderCollatorEntry *entry,
                                                              PRESCstReaderCollatorSample *sample,
                                                              const char *callingLocation = nullptr);
void PRESCstReaderCollator_removeSampleFromQueryConditionCounts(PRESCstReaderCollator *me,
                                                                PRESCstReaderCollatorRegisteredInstance *instance,
                                                                PRESCstReaderCollatorSample *sample,
                                                                uint32_t *queryConditionState,
                                                                const char *callingLocation = nullptr);
// Uses the sample's own membership list to reach its nodes, and unlinks each from both lists. It
// must come before the sample returns to its pool, as the nodes point at it.
void PRESCstReaderCollator_removeSampleFromQueryConditionFilters(PRESCstReaderCollator *me,
                                                                 PRESCstReaderCollatorSample *sample);
void PRESCstReaderCollator_removeQueryConditionFilter(PRESCstReaderCollator *me, int filterIndex);
void PRESCstReaderCollator_removeFilterMembership(PRESCstReaderCollator *me, int filterIndex);
// keepMask spares the nodes of the filters whose bits are set. With a mask of 0x4 the nodes of
// filters 0 and 1 are removed and that of filter 2 stays.
void PRESCstReaderCollator_removeSampleNodesFromFilter(PRESCstReaderCollator *me,
                                                       PRESCstReaderCollatorSampleFilterMemberNode *first,
                                                       uint32_t keepMask);
void PRESCstReaderCollator_removeEntryFromIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                       PRESCstReaderCollatorEntry *entry);
// The index refers to stored samples, so this must happen before the user data is changed or
// released. Searching for the element may need the very values that would be gone.
void PRESCstReaderCollator_removeSampleFromIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                        PRESCstReaderCollatorSample *sample);
void PRESCstReaderCollator_updateSampleInIndexManager(PRESReaderQueueIndexManager *indexManager,
                                                      PRESCstReaderCollatorSample *sample);
// A change of view or instance state concerns all samples of the instance at once, and index
// conditions select by these states. It is the counterpart for indexes of moving the condition
// counts.
void PRESCstReaderCollator_updateInstanceInIndexManager(PRESCstReaderCollator *me,
                                                        PRESCstReaderCollatorRegisteredInstance *instance);

// ---------------------------------------------------------------------------------------------
// Remote writer queues, commit, coherent sets and retries
// ---------------------------------------------------------------------------------------------
PRESCstReaderCollatorRemoteWriterQueue *PRESCstReaderCollator_getRemoteWriterQueue(
    PRESCstReaderCollator *me, int *failReason, REDASequenceNumber *lastAppProcessedSn, const MIGRtpsGuid *guid,
    const MIGRtpsGuid *virtualGuid, const MIGRtpsGuid *groupVirtualGuid, const PRESLifespanQosPolicy *lifespan,
    const int32_t *writerAttribute, const PRESServiceQosPolicy *serviceQos, const char *const *roleName,
    const PRESPresentationQosPolicy *presentationQos, const PRESPropertyQosPolicy *properties,
    int bypassResourceLimits);
// Gives the node that has the queue as its owner, for linking it in a list of another party. The
// node belongs to the queue and has to be unlinked before the queue returns.
PRESCstReaderCollatorListNode *PRESCstReaderCollator_getRemoteWriterQueueNode(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *queue);
PRESCstReaderCollatorRemoteWriterQueue *PRESCstReaderCollator_findRemoteWriterQueue(PRESCstReaderCollator *me,
                                                                                    const MIGRtpsGuid *queueWriterGuid);
void PRESCstReaderCollator_activateRemoteWriterQueue(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
// Keeps the queue but withdraws the writer from its instances. Instances left without a live
// writer change state, which is why the times and both condition states are passed.
int PRESCstReaderCollator_inactivateRemoteWriterQueue(PRESCstReaderCollator *me,
                                                      PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                      uint32_t *readConditionState, uint32_t *queryConditionState,
                                                      const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now);
// Useful for finding out how far the queue has got: entries below the number are gone, whether
// committed or given up. The result says whether a number was available.
int PRESCstReaderCollator_getRemoteWriterLowestSn(PRESCstReaderCollator *me, REDASequenceNumber *sn,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
int PRESCstReaderCollator_commitData(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                     int32_t *rejectedCount, int32_t *rejectedReason,
                                     PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                     const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                     const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                     uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
// Has the same parameters as the commit but stands for numbers the writer can no longer supply.
// Missing numbers below firstRelevantSn are passed over and counted as lost, so entries stored
// behind the gap can move on.
int PRESCstReaderCollator_lostData(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                   int32_t *rejectedCount, int32_t *rejectedReason,
                                   PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                   const REDASequenceNumber *firstRelevantSn, int32_t reservedCount,
                                   const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState,
                                   uint32_t *queryConditionState, REDAWorker *worker);
// Works from the front of the queue and stops where an entry has to wait. needsToBeRetried means
// that a lack of room was the obstacle and not a gap: a gap is closed by the protocol, a lack of
// room by the application returning samples.
int PRESCstReaderCollator_commitRemoteWriterQueue(PRESCstReaderCollator *me, int *needsToBeRetried, int32_t *lostCount,
                                                  int32_t *lostReason, int32_t *rejectedCount,
                                                  int32_t *rejectedReason,
                                                  PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                  const REDASequenceNumber *firstRelevantSn,
                                                  const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState);
// Looks at the whole set before a part of it is shown, because a set must appear completely or not
// at all. If 20 to 22 belong together and 21 is absent, 20 may not be committed. The needs per
// instance are gathered in the scratch fields.
int PRESCstReaderCollator_isSetCommittable(PRESCstReaderCollator *me, int *failReason,
                                           PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                           PRESCstReaderCollatorEntry *entry, REDASkiplistNode *node,
                                           const QEXNtpTime *timestamp, uint32_t *readConditionState,
                                           uint32_t *queryConditionState);
int PRESCstReaderCollator_updateRemoteWriterQueueFirstRelevant(
    PRESCstReaderCollator *me, int *needsToBeRetried, int32_t *lostCount, int32_t *lostReason, int32_t *rejectedCount,
    int32_t *rejectedReason, PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
    PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue, const REDASequenceNumber *firstRelevantSn,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, int lost, uint32_t *readConditionState,
    uint32_t *queryConditionState, REDAWorker *worker = nullptr);
// Runs through the queues and virtual writers waiting in the retry lists. A successful commit can
// take a queue out of the list during the walk, so the next one has to be fetched before the
// current one is handled.
int PRESCstReaderCollator_retryCommittal(PRESCstReaderCollator *me, int32_t *lostCount, int32_t *lostReason,
                                         int32_t *rejectedCount, int32_t *rejectedReason,
                                         PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                         const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker = nullptr);
// Takes two pairs of writers and numbers: the original one and the one that delivered the sample.
// Both marks have to move forward together, or the same sample coming by the other way would count
// as new.
void PRESCstReaderCollator_updateLastCommitedSn(PRESCstReaderCollator *me, PRESCstReaderCollatorEntry *entry,
                                                PRESReaderQueueVirtualWriter *originalVirtualWriter,
                                                PRESCstReaderCollatorInstanceWriter *originalInstanceWriter,
                                                const REDASequenceNumber *newLastCommitedOrigSn,
                                                PRESReaderQueueVirtualWriter *virtualWriter,
                                                PRESCstReaderCollatorInstanceWriter *instanceWriter,
                                                const REDASequenceNumber *newLastCommitedSn,
                                                REDAWorker *worker = nullptr);
void PRESCstReaderCollator_resetRetryCommitForRejectedSamples(PRESCstReaderCollator *me);

// ---------------------------------------------------------------------------------------------
// Making samples visible
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_addCollatorEntryToPolled(PRESCstReaderCollator *me, int *failReason, int *silentDrop,
                                                   int *dataAvailable, int *sampleLost, int32_t *lostReason,
                                                   int *sampleRejected, int32_t *rejectedReason,
                                                   PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                                   PRESCstReaderCollatorEntry *entry, const QEXNtpTime *receptionTsIn,
                                                   const QEXNtpTime *now,
                                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                   const MIGRtpsGuid *remoteWriterGuid, uint32_t *readConditionState,
                                                   uint32_t *queryConditionState);

// ---------------------------------------------------------------------------------------------
// Pruning, dropping and deadlines
// ---------------------------------------------------------------------------------------------
constexpr int32_t PRES_CST_READER_COLLATOR_PRUNE_KIND_LIFESPAN = 0;
// maxRemovedSamples bounds the work of one call, so several may be needed for a large backlog. The
// writer GUID narrows the update of expirations to the entries of one writer when its lifespan has
// changed.
int PRESCstReaderCollator_pruneAndUpdate(PRESCstReaderCollator *me, const QEXNtpTime *now, int32_t maxRemovedSamples,
                                         int updateExpirations, const uint32_t *guid, int32_t kind,
                                         const QEXNtpTime *duration, int forceWalk, uint32_t *readConditionState,
                                         uint32_t *queryConditionState);
// Makes room in one instance, as KEEP_LAST does for a new sample. Entries on loan leave the
// instance but keep their memory and their place in resourceSampleCount, so the limit may still be
// reached afterwards.
int PRESCstReaderCollator_pruneByInstance(PRESCstReaderCollator *me,
                                          PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                          const QEXNtpTime *now, int32_t requiredEntryCount,
                                          uint32_t *queryConditionState);
// Frees samples of the whole reader or of one key. droppedCount can fall short of requiredCount,
// and the caller must go by the former.
int PRESCstReaderCollator_dropCollatorEntries(PRESCstReaderCollator *me, int32_t *droppedCount,
                                              const MIGRtpsKeyHash *keyHash, uint32_t *readConditionState,
                                              uint32_t *queryConditionState, int32_t requiredCount, int batch);
void PRESCstReaderCollator_pruneDisposedInstances(PRESCstReaderCollator *me);
// Reports the time of the next check along with the verdict, so that the caller can sleep until
// then. With several instances the earliest of these times counts.
int PRESCstReaderCollator_checkInstanceDeadline(PRESCstReaderCollator *me, QEXNtpTime *nextDeadline,
                                                const QEXNtpTime *now,
                                                PRESCstReaderCollatorRegisteredInstance *instance);
void PRESCstReaderCollator_beginInstanceIteration(PRESCstReaderCollator *me);
PRESCstReaderCollatorRegisteredInstance *PRESCstReaderCollator_getInstanceIteration(PRESCstReaderCollator *me);
// Ends the walk begun above and gives up the stored position. It belongs at each way out of the
// loop, since the position is one for the whole collator.
void PRESCstReaderCollator_endInstanceIteration(PRESCstReaderCollator *me);

// ---------------------------------------------------------------------------------------------
// Exclusive ownership and policy setters
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_shouldBeOwner(PRESCstReaderCollator *me,
                                        const PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                        const PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue);
// excludeCurrentOwner is for an owner that missed its deadline or is leaving: it is still in the
// writer chain and would otherwise win again by its strength.
void PRESCstReaderCollator_recalculateInstanceOwnership(PRESCstReaderCollator *me,
                                                        PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                        int excludeCurrentOwner);
// The direction of the change matters. A writer that became weaker may lose instances to any of
// their other writers, so these must be searched; one that became stronger has only to be compared
// with the present owner.
void PRESCstReaderCollator_recalculateRemoteWriterOwnership(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                            int strengthDecreased);
void PRESCstReaderCollator_setContentFilterPolicy(PRESCstReaderCollator *me, PRESContentFilterPolicy *policy);
// Also switches the deadline check on or off, since an infinite period leaves nothing to check.
// Finite values go up to PRES_CST_READER_COLLATOR_MAX_DURATION.
void PRESCstReaderCollator_setDeadlinePeriod(PRESCstReaderCollator *me, const QEXNtpTime *deadlinePeriod);
void PRESCstReaderCollator_setMinimumSeparation(PRESCstReaderCollator *me, const QEXNtpTime *minimumSeparation);
void PRESCstReaderCollator_setStatistics(PRESCstReaderCollator *me, const PRESPsDataReaderCacheStatus *stats);
// A shorter purge delay can make samples and instances due at once, hence the current time and the
// condition states in the parameters.
void PRESCstReaderCollator_setReaderDataLifecyclePolicy(PRESCstReaderCollator *me,
                                                        const PRESReaderDataLifecycleQosPolicy *policy,
                                                        const QEXNtpTime *now, uint32_t *readConditionState,
                                                        uint32_t *queryConditionState);
// Entries stored earlier carry an expiration worked out from the old lifespan, so they have to be
// updated. With a shorter lifespan some may already be past their time and disappear in this call.
void PRESCstReaderCollator_setRemoteWriterLifespan(PRESCstReaderCollator *me,
                                                   PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                   const MIGRtpsGuid *remoteWriterGuid,
                                                   const PRESLifespanQosPolicy *lifespanQos, const QEXNtpTime *now,
                                                   uint32_t *readConditionState, uint32_t *queryConditionState);

// ---------------------------------------------------------------------------------------------
// Read, take, loans and finish
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_readOrTake(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                     void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                     int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                     int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                     int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                                     uint32_t *readConditionState, uint32_t *queryConditionState,
                                     PRESTypePluginInstanceHandle *outputHandle, int nextInstance, int take,
                                     REDAWorker *worker);
// Loans the samples and marks them as read; they stay in the store. The arrays must be given back
// through PRESCstReaderCollator_finish, even though nothing is removed.
int PRESCstReaderCollator_read(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                               int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                               int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                               int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                               uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
// Differs from read in that the samples leave the store. Their memory and their place in the
// limits are freed only when the loan is finished, so taking alone makes no room for new samples.
int PRESCstReaderCollator_take(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                               int32_t *dataCount, void ***infoArray, int32_t *infoCount, int32_t maxSamples,
                               int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                               int32_t queryConditionIndex, PRESPsIndexCondition *indexCondition,
                               uint32_t *readConditionState, uint32_t *queryConditionState, REDAWorker *worker);
// Has a failReason that the plain form lacks, because the handle can name an instance that does
// not exist. That case is different from an instance without matching samples.
int PRESCstReaderCollator_readInstance(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                       void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                       int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                       int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                       int32_t queryConditionIndex, uint32_t *readConditionState,
                                       uint32_t *queryConditionState, REDAWorker *worker);
int PRESCstReaderCollator_takeInstance(PRESCstReaderCollator *me, int32_t *successReason, int32_t *failReason,
                                       void ***dataArray, int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                       int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                       int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                       int32_t queryConditionIndex, uint32_t *readConditionState,
                                       uint32_t *queryConditionState, REDAWorker *worker);
// The handle is where the search starts and not the instance wanted: the samples come from the
// next instance that has matching ones. An unknown instance is thus no error here, and failReason
// is absent.
int PRESCstReaderCollator_readNextInstance(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                                           int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                           int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                           int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                           int32_t queryConditionIndex, uint32_t *readConditionState,
                                           uint32_t *queryConditionState, REDAWorker *worker);
int PRESCstReaderCollator_takeNextInstance(PRESCstReaderCollator *me, int32_t *successReason, void ***dataArray,
                                           int32_t *dataCount, void ***infoArray, int32_t *infoCount,
                                           int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                           int32_t sampleStateMask, int32_t viewStateMask, int32_t instanceStateMask,
                                           int32_t queryConditionIndex, uint32_t *readConditionState,
                                           uint32_t *queryConditionState, REDAWorker *worker);
// Takes one sample into storage of the caller, so no arrays are lent and no finish follows.
// validSample has to be looked at before data, as a pseudo-sample fills in the info alone.
int PRESCstReaderCollator_readOrTakeNextSample(PRESCstReaderCollator *me, int *validSample, void *data,
                                               PRESSampleInfo *info, int take, uint32_t *readConditionState,
                                               uint32_t *queryConditionState, REDAWorker *worker);
int PRESCstReaderCollator_readNextSample(PRESCstReaderCollator *me, int *validSample, void *data, PRESSampleInfo *info,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker);
int PRESCstReaderCollator_takeNextSample(PRESCstReaderCollator *me, int *validSample, void *data, PRESSampleInfo *info,
                                         uint32_t *readConditionState, uint32_t *queryConditionState,
                                         REDAWorker *worker);
// Gets the two arrays for a result as a pair. If the second cannot be had, the first must go back,
// so that a failure leaves nothing lent.
int PRESCstReaderCollator_getSampleArrays(PRESCstReaderCollator *me, void ***infoArray, void ***dataArray);
void PRESCstReaderCollator_loanedSampleInfoFromSample(PRESSampleInfo *loanedSampleInfo,
                                                      const PRESCstReaderCollatorSample *sample);
// Ends the loans of one result. Samples that were taken or removed meanwhile are released here if
// this was their last loan, which can also let their instance go; that explains the condition
// states in the parameters.
void PRESCstReaderCollator_finish(PRESCstReaderCollator *me, void **dataArray, int32_t dataCount, void **infoArray,
                                  int32_t infoCount, uint32_t *readConditionState, uint32_t *queryConditionState,
                                  REDAWorker *worker);

// ---------------------------------------------------------------------------------------------
// Instance and remote-writer removal
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_removeInstance(PRESCstReaderCollator *me, PRESCstReaderCollatorKeyedEntry *instanceEntry,
                                         int forceFullRemoval);
// giveBack separates taking the entry out of the table from returning its buffer.
// _lastFoundInstance has to be cleared if it points at the entry, or the next lookup would return
// a released one.
int PRESCstReaderCollator_removeInstanceEntry(PRESCstReaderCollator *me, const MIGRtpsKeyHash *keyHash,
                                              int giveBack);
// Removes the instance of the key hash when it holds no sample (none visible, none waiting as a
// not-alive sample, none on loan), whatever its state and its writers: the instance of a remote
// entity that its owner no longer knows. 1 when it went; 0 with failReason
// PRES_RETCODE_NO_INSTANCE when the collator has no such instance, PRES_RETCODE_PRECONDITION_NOT_MET
// when it still holds samples (it stays, and its samples' return applies the usual verdict), or
// PRES_RETCODE_ERROR after a logged failure.
int PRESCstReaderCollator_purgeInstance(PRESCstReaderCollator *me, int *failReason, const MIGRtpsKeyHash *keyHash);
// Withdraws the pseudo-sample, for example when the instance becomes alive again before it was
// read. The instance's notAliveEntry is cleared and the counts follow; a sample on loan has to
// wait for its return.
void PRESCstReaderCollator_removeNotAliveSample(PRESCstReaderCollator *me,
                                                PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                uint32_t *queryConditionState);
// A stateless reader's unregistration: the instance's writer without a queue (anonymousWriterGuid)
// unregisters it; with no writer with a queue alive on it, it becomes NOT_ALIVE_NO_WRITERS as for
// a queued writer's unregistration. 1 when the instance moved.
int PRESCstReaderCollator_unregisterAnonymousWriterInstance(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                            const MIGRtpsGuid *writerGuid,
                                                            const QEXNtpTime *sourceTimestamp,
                                                            const QEXNtpTime *receptionTimestamp,
                                                            const QEXNtpTime *now, uint32_t *readConditionState,
                                                            uint32_t *queryConditionState,
                                                            const PRESSampleSignature *signature);
// Takes one writer out of the instance. If it was the owner, ownership is settled anew, and if it
// was the last one alive the instance moves to NOT_ALIVE_NO_WRITERS unless it is disposed already.
int PRESCstReaderCollator_removeRemoteWriterInstance(PRESCstReaderCollator *me,
                                                     PRESCstReaderCollatorRegisteredInstance *instanceEntry,
                                                     PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                     const QEXNtpTime *sourceTimestamp,
                                                     const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                     uint32_t *readConditionState, uint32_t *queryConditionState,
                                                     const PRESSampleSignature *signature);
// Ends the queue for good, in contrast to inactivation. Uncommitted entries, the links in the
// instances and the list nodes have to go first, since they lead back to the queue. stateChange
// tells whether its instances are to change state.
int PRESCstReaderCollator_returnRemoteWriterQueue(PRESCstReaderCollator *me,
                                                  PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                  uint32_t *readConditionState, uint32_t *queryConditionState,
                                                  const QEXNtpTime *receptionTimestamp, const QEXNtpTime *now,
                                                  int stateChange);
int PRESCstReaderCollator_returnAllRemoteWriterQueues(PRESCstReaderCollator *me);
// Takes sampleCount from the caller, because the queue's counts are in samples and not in entries:
// a batch entry with five samples lowers them by 5.
void PRESCstReaderCollator_removeEntryFromRemoteWriterQueue(PRESCstReaderCollator *me,
                                                            PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
                                                            PRESCstReaderCollatorEntry *entry, int32_t sampleCount);

// ---------------------------------------------------------------------------------------------
// Virtual samples and application acknowledgement
// ---------------------------------------------------------------------------------------------
int PRESCstReaderCollator_acknowledgeVirtualSample(PRESCstReaderCollator *me, int *modified,
                                                   PRESReaderQueueVirtualWriter *virtualWriter,
                                                   const MIGRtpsGuid *virtualWriterGuid,
                                                   const REDASequenceNumber *virtualSn,
                                                   const PRESAckResponseData *responseData, int persistNow);
// Both ends belong to the range: 5 to 8 acknowledges four numbers. One call for a range lets the
// announcement be scheduled once and not for each number.
int PRESCstReaderCollator_acknowledgeVirtualSamples(PRESCstReaderCollator *me,
                                                    PRESReaderQueueVirtualWriter *virtualWriter,
                                                    const MIGRtpsGuid *virtualWriterGuid,
                                                    const REDASequenceNumber *firstSn, const REDASequenceNumber *lastSn,
                                                    const PRESAckResponseData *responseData);
int PRESCstReaderCollator_acknowledgeAllReadSamples(PRESCstReaderCollator *me, const PRESAckResponseData *responseData);
// The confirmation comes from the writer, after which the acknowledged part and its response data
// need not be sent again. What was acknowledged since the announcement is not covered and has to
// stay.
int PRESCstReaderCollator_confirmAcknowledgement(PRESCstReaderCollator *me, const MIGRtpsGuid *remoteWriterGuid,
                                                 MIGRtpsAppAck *appAckConf, const QEXNtpTime *now);
// A virtual writer can be served by several remote writers, and each of them has to learn of the
// acknowledgement. The number given is added to the unreported count of their queues.
void PRESCstReaderCollator_assertAckedRemoteWritersFromVirtualWriter(PRESCstReaderCollator *me,
                                                                     PRESReaderQueueVirtualWriter *virtualWriter,
                                                                     uint32_t newlyAcknowledged);
int PRESCstReaderCollator_addCollatorEntryToVirtualQueue(
    PRESCstReaderCollator *me, PRESCstReaderCollatorRemoteWriterQueue *remoteWriterQueue,
    PRESCstReaderCollatorEntry *entry, int *dropped, int *dataAvailable, int32_t *lostCount, int32_t *lostReason,
    int32_t *rejectedCount, int32_t *rejectedReason, PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, uint32_t *readConditionState, uint32_t *queryConditionState);
// Commits the parked samples of one virtual writer in the order of their virtual numbers and stops
// at the first that must wait. With 1 committed and 3 parked, 3 stays until 2 arrives or is known
// not to come.
int PRESCstReaderCollator_commitVirtualWriter(PRESCstReaderCollator *me, PRESReaderQueueVirtualWriter *virtualWriter,
                                              int *needsRetry, int32_t *lostCount, int32_t *lostReason,
                                              int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                              const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                              uint32_t *readConditionState, uint32_t *queryConditionState);
// A virtual sample can have entries in several readers, which committalInfoList covers. The access
// scope tells how far the order reaches: within an instance, the topic or the group.
int PRESCstReaderCollator_commitVirtualSample(PRESCstReaderCollator *me, PRESReaderQueueVirtualSample *virtualSample,
                                              REDAInlineList *committalInfoList, int *needsRetry, int32_t *lostCount,
                                              int32_t *lostReason, int32_t *rejectedCount, int32_t *rejectedReason,
                                              PRESTypePluginInstanceHandle *rejectedInstanceKeyHash,
                                              const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                              uint32_t *readConditionState, uint32_t *queryConditionState,
                                              int32_t accessScope);

// The reader queue's commit of a virtual sample of its own entries (the unkeyed store's).
int PRESPsReaderQueue_commitVirtualSample(PRESPsReaderQueue *queue, PRESReaderQueueVirtualSample *virtualSample,
                                          REDAInlineList *committalInfoList, int32_t *lostCount, int32_t *lostReason,
                                          int32_t *rejectedCount, int32_t *rejectedReason,
                                          const QEXNtpTime *timestamp, const QEXNtpTime *now,
                                          uint32_t *readConditionState, uint32_t *queryConditionState,
                                          int32_t accessScope);
