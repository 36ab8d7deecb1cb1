// A data reader's read and take: every call goes to the reader's own sample store first, then to
// the store of each of its topic queries in creation order, gathering what they lend into one
// pair of arrays; afterwards the reader's condition states and its data-available status follow
// what was read. The lent arrays and samples go back through PRESPsReader_finish. Also the
// instance look-up, a sample's key and the reader's own instance handle.
#pragma once

#include <cstdint>

struct PRESCondition;
struct PRESPsReader;
struct PRESPsServiceReaderRW;
struct PRESSampleInfo;
struct PRESTypePluginInstanceHandle;
struct REDAWorker;

// The plain forms: every store (stream kinds 0xFF), no query or index condition. maxSamples -1
// stands for the reader's maximum samples per read. failReason receives the store's result code.
int PRESPsReader_read(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                      PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples, uint32_t sampleStateMask,
                      uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
int PRESPsReader_take(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                      PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples, uint32_t sampleStateMask,
                      uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
// One instance: storeFailReason receives the store's code, failReason the operation's own
// (0x020D1009 when no store holds the instance).
int PRESPsReader_readInstance(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                              int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                              const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                              uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
int PRESPsReader_takeInstance(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                              int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                              const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                              uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
// The first instance after handle that has qualifying samples.
int PRESPsReader_readNextInstance(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                  PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                  const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                                  uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
int PRESPsReader_takeNextInstance(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                  PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t maxSamples,
                                  const PRESTypePluginInstanceHandle *handle, uint32_t sampleStateMask,
                                  uint32_t viewStateMask, uint32_t instanceStateMask, REDAWorker *worker);
// The next not-read sample copied into the caller's data and info; validSample 0 when none.
int PRESPsReader_readNextSample(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                REDAWorker *worker);
int PRESPsReader_takeNextSample(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                REDAWorker *worker);

// The forms the plain ones and the condition-based reads share: streamKindMask bit 0 selects the
// reader's own store, bit 1 its topic queries' stores; queryConditionIndex -1 for none.
int PRESPsReader_readOrTakeI(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                             PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take, int32_t maxSamples,
                             uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                             uint32_t streamKindMask, int32_t queryConditionIndex, PRESCondition *indexCondition,
                             REDAWorker *worker);
int PRESPsReader_readOrTakeInstanceI(PRESPsReader *me, int *storeFailReason, int *failReason, void ***dataArray,
                                     int32_t *dataCount, PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take,
                                     int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                     uint32_t sampleStateMask, uint32_t viewStateMask, uint32_t instanceStateMask,
                                     uint32_t streamKindMask, int32_t queryConditionIndex, REDAWorker *worker);
int PRESPsReader_readOrTakeNextInstanceI(PRESPsReader *me, int *failReason, void ***dataArray, int32_t *dataCount,
                                         PRESSampleInfo ***infoArray, int32_t *infoCount, int32_t take,
                                         int32_t maxSamples, const PRESTypePluginInstanceHandle *handle,
                                         uint32_t sampleStateMask, uint32_t viewStateMask,
                                         uint32_t instanceStateMask, uint32_t streamKindMask,
                                         int32_t queryConditionIndex, REDAWorker *worker);
int PRESPsReader_readOrTakeNextSampleI(PRESPsReader *me, int *validSample, void *data, PRESSampleInfo *info,
                                       int32_t take, REDAWorker *worker);

// The smallest instance handle after currentHandle over the keyed reader's own collator and its
// topic queries' collators, or the nil handle.
void PRESPsReader_getNextInstanceHandle(PRESPsServiceReaderRW *rwReader, PRESTypePluginInstanceHandle *handle,
                                        const PRESTypePluginInstanceHandle *currentHandle);

// Copies the first count lent samples into caller memory, dst advancing by stride octets; the
// first copy that fails ends it with 0, the earlier copies left in place.
int PRESPsReader_copyToSampleArray(PRESPsReader *me, void *dst, void **dataArray, int32_t stride, int32_t count,
                                   REDAWorker *worker);

// Returns a loan: every store releases its samples and the arrays go back to the pool. With
// retryRejected set, a collator that holds samples it refused for lack of room has them committed
// again by the reader's retry-commit event.
void PRESPsReader_finish(PRESPsReader *me, void **dataArray, int32_t dataCount, PRESSampleInfo **infoArray,
                         int32_t infoCount, int32_t retryRejected, REDAWorker *worker);

// The instance of the key, or the nil handle.
void PRESPsReader_lookupInstance(PRESPsReader *me, const void *keyHolder, PRESTypePluginInstanceHandle *handle,
                                 REDAWorker *worker);
// Fills keyHolder with the key of the instance; 0x020D1009 when no such instance.
int PRESPsReader_getReaderKey(PRESPsReader *me, int *failReason, void *keyHolder,
                              const PRESTypePluginInstanceHandle *instanceHandle, REDAWorker *worker);
// Removes the instance of the handle from the reader's keyed store when it holds no sample, whatever
// its state and writers: the instance of a remote entity that the reader's owner has let go (a
// built-in reader of discovery data must not keep one per departed or refused peer). 1 when it
// went; 0 with failReason 0x020D1009 when the store has no such instance, 0x020D1007 when it
// still holds samples (it stays), or an error after the logged failure.
int PRESPsReader_purgeInstance(PRESPsReader *me, int *failReason, const PRESTypePluginInstanceHandle *instanceHandle,
                               REDAWorker *worker);
// The reader's own handle: its GUID's four words, each most significant octet first.
void PRESPsReader_getInstanceHandle(const PRESPsReader *me, PRESTypePluginInstanceHandle *handle);
