// The in-memory writer-history plug-in: its creator, its plug-in operations and the internal
// operations its parts share. Every operation runs on the caller's thread under the writer's
// exclusive area (see history/writer_history.h).
#pragma once

#include <cstdint>

#include "history/memory_history.h"
#include "history/session_manager.h"
#include "history/writer_history.h"

// Declares the operations that keep a writer's samples in memory and the internal steps that those
// operations are built from. A write names its instance by key hash, gets an entry for it, puts
// that entry into one or more sessions, and stores it in its instance and in the history.
// Acknowledgements then lower the non-reclaimable counts, which decides what the drop, prune and
// replacement steps may take out again. Operations that receive the opaque handle turn it into the
// history record, and that record carries the shared state into the internal steps. Iterations and
// loans need a closing call, and internal result codes have to be translated before a plug-in
// operation returns.
struct WriterHistoryVirtualSample;
struct WriterHistoryVirtualWriter;
struct WriterHistoryRemoteReader;

// Results that stay inside the in-memory history.
enum : int32_t {
  // These values start at 101, clear of the plug-in results named further down (0, 2 and 13), so
  // the two sets cannot be confused. A plug-in operation has to translate them before it returns;
  // addInstanceForWrite and dropFailureResult are the helpers for that step.
  WRITERHISTORY_MEMORY_NO_FREE_ENTRY = 101,
  // The general internal failure has its own number and is not the plug-in failure 2. Code that
  // tests an internal step for 2 would miss it, and code that passes 102 outward would give the
  // caller a value meant for this history alone.
  WRITERHISTORY_MEMORY_FAILURE = 102,
  WRITERHISTORY_MEMORY_LOANED_ENTRY = 103,
  WRITERHISTORY_MEMORY_UNREGISTERED_NOT_ACKED = 104,
  WRITERHISTORY_MEMORY_NO_UNREGISTERED = 105,
  WRITERHISTORY_MEMORY_NO_REPLACEABLE_INSTANCE = 106,
  WRITERHISTORY_MEMORY_REPLACEMENT_NOT_POSSIBLE = 107,
};

// Creates the plug-in record (class id 1); 0, or 2 when it cannot be allocated.
int32_t ZOVA_WriterHistory_MemoryPlugin_create(ZOVA_WriterHistory_Plugin **plugin_out);

// Plug-in operations (slots).
int32_t WriterHistoryMemoryPlugin_destroy(ZOVA_WriterHistory_Plugin *self);
// The real and the virtual writer GUID have the same type and stand side by side, real one first,
// so a swapped pair still compiles. No other operation here is handed a clock, so a history gets
// its time source at creation; WriterHistoryMemory_now falls back on the history's clock when a
// caller gives no time.
int32_t WriterHistoryMemoryPlugin_createHistory(ZOVA_WriterHistory_Plugin *self,
                                                ZOVA_WriterHistory_Handle **history_out,
                                                const ZOVA_WriterHistory_Property *property_in,
                                                const ZOVA_WriterHistory_Listener *historyListener_in,
                                                const MIGRtpsGuid *dwGuid_in, const MIGRtpsGuid *dwVirtualGuid_in,
                                                const ZOVA_WriterHistory_AttributeSeq *attributes, QEXClock *clock_in,
                                                REDAExclusiveArea *ea_in);
// Ends one history, while WriterHistoryMemoryPlugin_destroy ends the plug-in record itself. This
// call still needs that record as self, so histories have to be destroyed before the plug-in is.
int32_t WriterHistoryMemoryPlugin_destroyHistory(ZOVA_WriterHistory_Plugin *self,
                                                 ZOVA_WriterHistory_Handle *history_in);
// The statistics are copied out through stats_out, which comes before the handle. Operations here
// generally place their results ahead of the history they work on, and the return value stays free
// for the result code.
int32_t WriterHistoryMemoryPlugin_getStatistics(ZOVA_WriterHistory_Plugin *self,
                                                ZOVA_WriterHistory_Statistics *stats_out,
                                                ZOVA_WriterHistory_Handle *history_in);
// Takes a whole statistics structure, as there is no setter for a single field. To change one
// value and keep the others, call getStatistics first, edit the copy and pass it back here.
int32_t WriterHistoryMemoryPlugin_setStatistics(ZOVA_WriterHistory_Plugin *self,
                                                const ZOVA_WriterHistory_Statistics *stats_in,
                                                ZOVA_WriterHistory_Handle *history_in);
// Hands out a buffer for one encapsulation and a requested size. The caller has to remember the
// encapsulation id, because returnSerializationBuffer asks for it again.
int32_t WriterHistoryMemoryPlugin_getSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                         ZOVA_WriterHistory_Handle *history_in,
                                                         uint16_t encapsulationId, int32_t size);
// The counterpart of getSerializationBuffer. It takes no size, so the buffer and the encapsulation
// id are what tell it where the memory belongs; pass the id that was used to get the buffer.
int32_t WriterHistoryMemoryPlugin_returnSerializationBuffer(ZOVA_WriterHistory_Plugin *self, REDABuffer *buffer,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            uint16_t encapsulationId);
// This one takes an encapsulation index, not the encapsulation id that the serialization buffer
// calls take. An id would convert to int32_t without a compiler error, so check which of the two a
// caller holds. It returns nothing, so a caller cannot learn of a failure.
void WriterHistoryMemoryPlugin_returnKeyBuffer(WriterHistoryMemory *wh, char *buffer, int32_t encapsulationIndex);

// Adding samples.
int32_t WriterHistoryMemoryPlugin_addSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out, ZOVA_WriterHistory_Sample **sample_out,
    int32_t *sessionId_out, REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_SampleKind kind_in,
    const MIGRtpsKeyHash *instanceKeyHash_in, const QEXNtpTime *sourceTimestamp_in, void *serializationOption,
    const void *userData_in, const REDABuffer *cookie_in, const COMMENDFilterStatusEx *filterStatus_in,
    const MIGRtpsGuid *readerGuid_in, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo_in,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo_in, const QEXNtpTime *now_in,
    int32_t sampleValue_in, int32_t autoRegister_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams);
// Unlike addSample, this takes no kind, key hash or original-writer arguments, so those can only
// come from sample_in. That pointer is not const, so the caller should not count on the sample
// staying unchanged. There is also no sample count among the outputs: one sample goes in and one
// pointer comes back.
int32_t WriterHistoryMemoryPlugin_addHistoricalSample(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
    REDASequenceNumber *firstAvailableSn_out, REDASequenceNumber *firstAvailableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *timestamp_in,
    void *serializationOption, const MIGRtpsGuid *readerGuid_in, const QEXNtpTime *now_in, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams);
// Asks about a list of sessions given as a count and an array of ids, a pair that many queries
// below share. The count comes before the array, and the array must hold at least that many ids.
int32_t WriterHistoryMemoryPlugin_getNextSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                            ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                            const int32_t *sessionId_in);

// Entries.
int32_t WriterHistoryMemoryPlugin_getEntry(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemoryEntry **entryOut, int32_t *sampleCount,
    ZOVA_WriterHistory_Sample **samples, WriterHistoryMemory *wh, int32_t sessionIdCount, const int32_t *sessionIds,
    ZOVA_WriterHistory_SampleKind kind, WriterHistoryMemoryInstanceEntry *instance, void *serializationOption,
    const void *userData, const REDABuffer *cookie, const MIGRtpsGuid *readerGuid,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, int32_t sampleValue, void *statusExtension,
    const ZOVA_WriterHistory_WriteParams *writeParams);
// The single-session step beside addEntryToSessions. The extra arguments, such as needsData,
// serializedData, refCount, shareData and shareFrom, concern how this session's sample gets its
// data, so they have to be settled before each call. The reference count is passed by pointer and
// can be updated here, while shareFrom is const and its sample cannot be changed through it.
int32_t WriterHistoryMemoryPlugin_addEntryToSession(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample, WriterHistoryMemory *wh, int32_t sessionId,
    WriterHistoryMemoryEntry *entry, void *serializationOption, int needsData, const void *userData,
    ZOVA_WriterHistory_SerializedData *serializedData, const REDABuffer *cookie, int32_t *refCount, int shareData,
    WriterHistoryMemoryInstanceEntry *instance, const QEXNtpTime *timestamp, const QEXNtpTime *now,
    const MIGRtpsGuid *readerGuid, const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    int32_t sampleValue, void *statusExtension, const REDASequenceNumber *coherentSetFirstSn,
    const ZOVA_WriterHistory_WriteParams *writeParams, const ZOVA_WriterHistory_Sample *shareFrom);
// Takes a list of sessions where addEntryToSession takes one, and none of that function's
// data-sharing arguments, so sharing between sessions has to be decided inside. sampleCount is a
// pointer, which lets the number of session samples produced travel back along with the samples.
int32_t WriterHistoryMemoryPlugin_addEntryToSessions(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount, ZOVA_WriterHistory_Sample **sample, WriterHistoryMemory *wh,
    int32_t sessionIdCount, const int32_t *sessionId, WriterHistoryMemoryEntry *entry, void *serializationOption,
    const void *userData, const REDABuffer *cookie, WriterHistoryMemoryInstanceEntry *instance,
    const QEXNtpTime *timestamp, const QEXNtpTime *now, const MIGRtpsGuid *readerGuid,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
    const ZOVA_WriterHistory_OriginalWriterInfo *relatedOriginalWriterInfo, const COMMENDFilterStatusEx *filterStatus,
    int32_t sampleValue, void *statusExtension, const ZOVA_WriterHistory_WriteParams *writeParams);
// There is no instance argument, so the instance has to be reachable from the entry itself. Link
// the entry to its instance before this call.
int32_t WriterHistoryMemoryPlugin_addEntryToInstance(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryEntry *sampleEntry);
// Takes the instance explicitly, in contrast to addEntryToInstance. storeEntry has the same
// arguments plus a method name for its log messages, and it also counts the samples as
// non-reclaimable, so a write that goes through storeEntry must not count them a second time.
int32_t WriterHistoryMemoryPlugin_addSampleToWH(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                WriterHistoryMemoryEntry *entry,
                                                WriterHistoryMemoryInstanceEntry *instance,
                                                const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo);
// Ties a session sample to its entry and returns the new record instead of a result code. The
// caller therefore has to check the pointer, not compare a number with 0.
SessionSampleInfo *WriterHistoryMemoryEntry_addSessionSampleInfo(WriterHistoryMemory *wh,
                                                                 WriterHistoryMemoryEntry *entry,
                                                                 ZOVA_WriterHistory_Sample *sessionSample);
// Needs the history as well as the entry, just as adding a record does, whereas the lookups below
// manage with the entry alone.
void WriterHistoryMemoryEntry_clearSessionSampleInfos(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry);
// The session id is the whole search key and one record comes back, so an entry can usefully hold
// one record per session. A second record for the same session could not be told apart by this
// lookup.
SessionSampleInfo *WriterHistoryMemoryEntry_findSessionSampleInfo(WriterHistoryMemoryEntry *entry, int32_t sessionId);
SessionSampleInfo *WriterHistoryMemoryEntry_getFirstSessionSampleInfo(WriterHistoryMemoryEntry *entry);
// Prepares the list that the add, find and clear functions work on, so it has to run on a new
// entry before any of them.
void WriterHistoryMemoryEntry_initializeSessionSampleInfoList(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry);
// Works from the entry alone, without the history. An entry with a sample still lent out has its
// own internal result, WRITERHISTORY_MEMORY_LOANED_ENTRY, so that a removal can tell this case
// from a real failure.
int WriterHistoryMemoryEntry_isLoaned(WriterHistoryMemoryEntry *entry);
// Takes the history too, because the answer can depend on more than the entry holds. The result is
// a plain yes or no, not a result code, so 0 here means "not acknowledged" and not success.
int WriterHistoryMemoryEntry_isFullyAcked(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry);
// Works on a whole instance at once. It has no reusable-sample count among its arguments, unlike
// ackSample, so a caller that has to report such a count must get it another way.
int32_t WriterHistoryMemoryPlugin_ackInstanceSamples(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryInstanceEntry *instance);

// Removal and replacement.
int32_t WriterHistoryMemoryPlugin_dropSamples(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                              ZOVA_WriterHistory_BatchSampleGroup *group, WriterHistoryMemory *wh,
                                              int32_t count, WriterHistoryMemoryInstanceEntry *instanceEntry,
                                              const QEXNtpTime *now);
// Has the same argument list as dropSamples. The outcome comes in two parts: the return value says
// how the call went and spaceAvailable says whether there is room now. Read both before going on
// with a write.
int32_t WriterHistoryMemoryPlugin_dropSingleInstanceSamples(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                                            ZOVA_WriterHistory_BatchSampleGroup *group,
                                                            WriterHistoryMemory *wh, int32_t count,
                                                            WriterHistoryMemoryInstanceEntry *instanceEntry,
                                                            const QEXNtpTime *now);
// Delivers the chosen instance through instanceOut. Finding no candidate is an expected outcome
// with its own internal results, so it must be handled apart from a general failure, and
// instanceOut should be used only after success.
int32_t WriterHistoryMemoryPlugin_getInstanceToReplace(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                       WriterHistoryMemoryInstanceEntry **instanceOut);
// removeInstance and notify are neighbouring flags of the same type, with removeInstance first, so
// a swapped pair compiles and does something else. memoryReturned is separate from the result
// code: a call can succeed and still have to tell the caller whether memory came back.
int32_t WriterHistoryMemoryPlugin_removeEntry(ZOVA_WriterHistory_Plugin *self, int32_t *memoryReturned,
                                              WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                              int32_t removeInstance, int32_t notify);
// Mirrors the arguments of removeEntry, including the order of the two flags. Keep both signatures
// in step when one of them changes.
int32_t WriterHistoryMemoryPlugin_removeSingleInstanceEntry(ZOVA_WriterHistory_Plugin *self, int32_t *memoryReturned,
                                                            WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                            int32_t removeInstance, int32_t notify);
// Removes part of an entry, which matters for entries that hold several samples, such as a batch.
// samplesToRemove says how many go, and sampleInfo names the virtual sample concerned. Removing
// the entry itself is the task of removeEntry.
int32_t WriterHistoryMemoryPlugin_removeSampleFromEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryEntry *entry, int32_t samplesToRemove,
                                                        WriterHistoryMemoryVirtualSample *sampleInfo);
// Takes the entry out of its sessions without naming one. The two functions below do this for a
// single session and differ in how that session is named.
int32_t WriterHistoryMemoryPlugin_removeEntryFromSessions(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                          WriterHistoryMemoryEntry *entry);
// Names the session through its session sample. removeEntryFromSessionI is the variant for callers
// that already hold the SessionSampleInfo, for instance from findSessionSampleInfo.
int32_t WriterHistoryMemoryPlugin_removeEntryFromSession(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                         WriterHistoryMemoryEntry *entry,
                                                         ZOVA_WriterHistory_Sample *sessionSample);
// Takes the record that links the entry to the session. Once the entry has left that session, do
// not go on using the info pointer or read its successor from it.
int32_t WriterHistoryMemoryPlugin_removeEntryFromSessionI(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                          WriterHistoryMemoryEntry *entry, SessionSampleInfo *info);
// The last step for an entry: it goes back to the history's storage. Take it out of its sessions
// and its instance first, because after this call no list may still point to it.
int32_t WriterHistoryMemoryPlugin_returnEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                              WriterHistoryMemoryEntry *entry);

// Acknowledgement and reclaim.
int32_t WriterHistoryMemoryPlugin_changeFirstReclaimableSn(
    ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out, REDASequenceNumber *firstNonReclaimableVirtualSn_out,
    ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in, const MIGRtpsGuid *remoteReaderGuid, int32_t skip,
    const REDASequenceNumber *firstNonReclaimableSn_in, const QEXNtpTime *now_in);
// A sample can be named here by pointer or by session id with sequence number, as both are in the
// signature. samplesReusable_out reports what became reusable, and the return value stays a result
// code.
int32_t WriterHistoryMemoryPlugin_makeReclaimable(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                  ZOVA_WriterHistory_Handle *history_in,
                                                  ZOVA_WriterHistory_Sample *sample_in, int32_t sessionId_in,
                                                  const REDASequenceNumber *sn_in, const QEXNtpTime *now_in);
int32_t WriterHistoryMemoryPlugin_getNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self, int32_t *count_out,
                                                                ZOVA_WriterHistory_Handle *history_in,
                                                                int32_t sessionCount_in, const int32_t *sessionId_in);
// A separate count from the one above: a sample can be acknowledged at protocol level and still
// wait for its application acknowledgement. Do not use one of the two counts in place of the
// other.
int32_t WriterHistoryMemoryPlugin_getAppAckNonReclaimableSamplesCount(ZOVA_WriterHistory_Plugin *self,
                                                                      int32_t *count_out,
                                                                      ZOVA_WriterHistory_Handle *history_in,
                                                                      int32_t sessionCount_in,
                                                                      const int32_t *sessionId_in);
// Acknowledges a single virtual sample inside an entry, so an entry with several samples may need
// several calls before it is fully acknowledged.
int32_t WriterHistoryMemoryPlugin_ackSample(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                            WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                            WriterHistoryMemoryVirtualSample *sample, const QEXNtpTime *now);
// Every increase has to be matched later by decreases that add up to the same count. For example,
// an entry stored with 4 samples adds 4, and undoing that store must take back 4, not 1 for the
// entry.
void WriterHistoryMemoryPlugin_increaseNonReclaimableCount(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                           WriterHistoryMemoryInstanceEntry *instance, int32_t count);
// There is no instance argument here, in contrast to the increase, so the instance has to be found
// through the entry. Call this while the entry is still linked to its instance; afterwards the
// instance's count could not be corrected.
void WriterHistoryMemoryPlugin_decreaseNonReclaimableCount(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                           int32_t count);
// A yes-or-no test for entries whose kind is one of the three that WriterHistoryMemory_isNotAlive
// accepts. It reports and does not reclaim, which is the task of the next function.
int WriterHistoryMemory_canNotAliveEntryBeReclaim(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry);
// Returns nothing, so a caller that needs to know whether something was reclaimed has to look at
// the counts before and after.
void WriterHistoryMemory_reclaimNotAliveEntriesIfPossible(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                          int32_t count);
// Marks a session sample protocol-acknowledged (once).
void WriterHistoryMemoryPlugin_markSessionSampleAcked(WriterHistoryMemory *wh, ZOVA_WriterHistory_Sample *sample);

// Lookup, iteration and loans.
int32_t WriterHistoryMemoryPlugin_findSample(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out, REDASequenceNumber *firstRelevantSn_out,
    REDASequenceNumber *nextRelevantSn_out, REDASequenceNumber *firstRelevantVirtualSn_out,
    REDASequenceNumber *nextRelevantVirtualSn_out, ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
    const REDASequenceNumber *requestSn_in, const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now_in);
// The iteration position is kept in the history and not by the caller, since nextSample gets just
// the handle and the session id. A session can therefore have one iteration at a time, and
// endPreviousIteration_in tells what to do about one that is still open. The order is begin, next
// as often as needed, then end.
int32_t WriterHistoryMemoryPlugin_beginSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in,
                                                       const REDASequenceNumber *firstSn,
                                                       int32_t endPreviousIteration_in);
// Needs an iteration begun for the same session. Running out of samples is a normal outcome, so
// check sample_out as well as the return value.
int32_t WriterHistoryMemoryPlugin_nextSample(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Sample **sample_out,
                                             ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
// Closes what beginSampleIteration opened in this session. Call it on early exits too, or the next
// begin meets an iteration that is still open.
int32_t WriterHistoryMemoryPlugin_endSampleIteration(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
// Gives back one sample that was handed out. As long as the loan lasts, the entry behind the
// sample cannot be reused, and sampleReusable_out tells whether this return changed that. Do not
// touch the sample after the call.
int32_t WriterHistoryMemoryPlugin_returnSampleLoan(ZOVA_WriterHistory_Plugin *self, int32_t *sampleReusable_out,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   ZOVA_WriterHistory_Sample *sample_in, const QEXNtpTime *now_in);
// Reports two positions, one in session numbering and one in virtual numbering. The two series
// advance separately, so a value from one must not be compared with a value from the other.
int32_t WriterHistoryMemoryPlugin_getFirstAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                      REDASequenceNumber *virtualSn_out,
                                                      ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                      const int32_t *sessionId_in);
// Unlike getFirstAvailableSn, it has no virtual output, so the end of the virtual range cannot be
// had from this call as a second result.
int32_t WriterHistoryMemoryPlugin_getLastAvailableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                     ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                     const int32_t *sessionId_in);
// Also returns a keep duration, because acknowledgement is not the sole condition for reclaiming:
// a sample may have to stay for a minimum time as well.
int32_t WriterHistoryMemoryPlugin_getFirstNonReclaimableSn(ZOVA_WriterHistory_Plugin *self, REDASequenceNumber *sn_out,
                                                           QEXNtpTime *keepDuration_out,
                                                           ZOVA_WriterHistory_Handle *history_in,
                                                           int32_t sessionCount_in, const int32_t *sessionId_in);
int32_t WriterHistoryMemoryPlugin_getSessionSampleCount(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionId_in);
// Slot 34: nothing to set up; the attributes and the context are not used.
int32_t WriterHistoryMemoryPlugin_initialize(ZOVA_WriterHistory_Plugin *self,
                                             const ZOVA_WriterHistory_AttributeSeq *attributes_in,
                                             const ZOVA_WriterHistory_PluginContext *context_in);
// Works from samples that the caller already holds, such as those an add has just produced, and
// not from session ids. sampleCount must match the number of pointers in the array.
int32_t WriterHistoryMemoryPlugin_getFirstAvailableSnFromSamples(ZOVA_WriterHistory_Plugin *self,
                                                                 REDASequenceNumber *firstAvailableSn,
                                                                 REDASequenceNumber *firstAvailableVirtualSn,
                                                                 WriterHistoryMemory *wh, int32_t sampleCount,
                                                                 ZOVA_WriterHistory_Sample **sample);
// There is no output argument, so the count itself is the return value, in contrast to
// getSessionSampleCount. Comparing it with 0 tests for "no live session", not for success.
// getLifespanExpiredSampleCount below has the same form.
int32_t WriterHistoryMemoryPlugin_getLiveSessionCount(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh);
// Has the signature that C library sorting and searching expect of a comparison function, with
// untyped pointers and an int result. The compiler cannot check what the pointers refer to, so
// both sides must point to the element type this function casts to.
int WriterHistoryMemoryPlugin_compareVirtualWriterInfo(const void *left, const void *right);

// Lifespan and keep duration.
int32_t WriterHistoryMemoryPlugin_getLifespanExpiredSampleCount(ZOVA_WriterHistory_Plugin *self,
                                                                WriterHistoryMemory *wh,
                                                                WriterHistoryMemoryEntry *entry, const QEXNtpTime *now);
// samplesReusable_out reports how much was gained, and stopAtFirst limits the work for callers
// that need room for just one sample. With that flag set, expired samples may remain afterwards.
int32_t WriterHistoryMemoryPlugin_pruneLifespanExpiredSamples(ZOVA_WriterHistory_Plugin *self,
                                                              int32_t *samplesReusable_out,
                                                              ZOVA_WriterHistory_Handle *history_in,
                                                              const QEXNtpTime *now_in, int32_t stopAtFirst);
// Takes the current time along with the duration, because samples already stored have an age that
// a new lifespan has to be measured against.
int32_t WriterHistoryMemoryPlugin_setLifespan(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                              const QEXNtpTime *lifespanDuration_in, const QEXNtpTime *now_in);
// Has the same inputs and outputs as checkSampleKeepDuration but takes the history record itself,
// so it can be called from inside the history, where the handle has already been converted.
int32_t WriterHistoryMemoryPlugin_pruneSampleKeepDurationExpiredSamples(
    ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out, REDASequenceNumber *sn_out,
    QEXNtpTime *nextExpirationTime_out, WriterHistoryMemory *wh, int32_t sessionCount_in, const int32_t *sessionId_in,
    const QEXNtpTime *expiration_time_in);
// The plug-in side of the keep-duration check. nextExpirationTime_out tells the caller when the
// check is worth repeating, which saves polling in between.
int32_t WriterHistoryMemoryPlugin_checkSampleKeepDuration(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                          REDASequenceNumber *sn_out,
                                                          QEXNtpTime *nextExpirationTime_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          int32_t sessionCount_in, const int32_t *sessionId_in,
                                                          const QEXNtpTime *expiration_time_in);
// The minimum comes before the maximum. Both are pointers to the same time type, so a swapped pair
// compiles; the minimum must not exceed the maximum.
int32_t WriterHistoryMemoryPlugin_setSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Handle *history_in,
                                                        const QEXNtpTime *minKeepDuration_in,
                                                        const QEXNtpTime *maxKeepDuration_in);
// Applies to one session, whereas setSampleKeepDuration has no session argument and sets the
// bounds for the history as a whole.
int32_t WriterHistoryMemoryPlugin_scaleSampleKeepDuration(ZOVA_WriterHistory_Plugin *self,
                                                          ZOVA_WriterHistory_Handle *history_in, int32_t sessionId,
                                                          const QEXNtpTime *keepDuration_in);
// ackRequired and enable are neighbouring int32_t flags, so pass them in exactly this order. The
// setting is made for a list of sessions, and others in the same history can be in a different
// mode.
int32_t WriterHistoryMemoryPlugin_setSampleKeepDurationMode(ZOVA_WriterHistory_Plugin *self,
                                                            ZOVA_WriterHistory_Handle *history_in,
                                                            int32_t sessionCount_in, const int32_t *sessionId_in,
                                                            int32_t ackRequired, int32_t enable);

// Instances.
int32_t WriterHistoryMemoryPlugin_addInstance(ZOVA_WriterHistory_Plugin *self,
                                              WriterHistoryMemoryInstanceEntry **instance, WriterHistoryMemory *wh,
                                              const MIGRtpsKeyHash *instanceKeyHash, const void *userData,
                                              const REDABuffer *serializedKeys, const QEXNtpTime *now);
// Finds the internal record without lending it, so it is meant for use within one operation. Do
// not keep the pointer across a step that can remove or replace instances.
int32_t WriterHistoryMemoryPlugin_findInstanceEntry(ZOVA_WriterHistory_Plugin *self,
                                                    WriterHistoryMemoryInstanceEntry **instanceEntry,
                                                    WriterHistoryMemory *wh, const MIGRtpsKeyHash *instanceKeyHash);
// Names the instance by key hash and not by record. If the hash is stored inside the record being
// removed, it must not be read again after the call.
int32_t WriterHistoryMemoryPlugin_removeInstanceEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                      const MIGRtpsKeyHash *keyHash);
// The instance argument is a key hash here, not a record as elsewhere. useDelay says whether the
// purge delay counts, and dropAll whether to go on after the first one; they are neighbouring
// flags of the same type, so keep the order. spaceAvailable reports whether room was made.
int32_t WriterHistoryMemoryPlugin_dropFullyAckedUnregisteredInstance(ZOVA_WriterHistory_Plugin *self,
                                                                     int32_t *spaceAvailable, WriterHistoryMemory *wh,
                                                                     const MIGRtpsKeyHash *instance,
                                                                     const QEXNtpTime *now, int32_t useDelay,
                                                                     int32_t dropAll);
// Has neither a key hash nor a dropAll flag, unlike the function above, so a caller cannot aim it
// at a single instance.
int32_t WriterHistoryMemoryPlugin_dropFullyAckedDisposedInstances(ZOVA_WriterHistory_Plugin *self,
                                                                  int32_t *spaceAvailable, WriterHistoryMemory *wh,
                                                                  const QEXNtpTime *now, int32_t useDelay);
// Takes the record directly, so the caller has to look the instance up first and must not use the
// pointer after a successful drop.
int32_t WriterHistoryMemoryPlugin_dropInstanceEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                    int32_t count, WriterHistoryMemoryInstanceEntry *instanceEntry);
// sourceTimestamp comes before now_in, and the two need not agree: one is the writer's time for
// the event and the other the time at which it is processed.
int32_t WriterHistoryMemoryPlugin_registerInstance(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in,
                                                   const MIGRtpsKeyHash *instanceKeyHash_in, const void *userData,
                                                   const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in);
// Unregistering does not by itself free the record. It can still have samples waiting for
// acknowledgement, and dropFullyAckedUnregisteredInstance takes it out once they are done.
int32_t WriterHistoryMemoryPlugin_unregisterInstance(ZOVA_WriterHistory_Plugin *self,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsKeyHash *instanceKeyHash_in,
                                                     const QEXNtpTime *sourceTimestamp, const QEXNtpTime *now_in);
// Returns the instance as the plug-in interface sees it, on loan unless noLoan is set. Each loan
// has to be ended with returnInstanceLoan, and with noLoan set there is nothing to return.
int32_t WriterHistoryMemoryPlugin_findInstance(ZOVA_WriterHistory_Plugin *self,
                                               ZOVA_WriterHistory_Instance **instance_out,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               const MIGRtpsKeyHash *instanceKeyHash_in, int32_t noLoan);
// An instance removed while it is lent stays allocated and is freed later by
// releaseRemovedInstances, so the borrower's pointer remains valid until this call. The function
// name lacks the "Memory" part that its neighbours carry, as does assertAppAck, so a search by the
// usual prefix does not find it.
int32_t WriterHistoryPlugin_returnInstanceLoan(ZOVA_WriterHistory_Plugin *self, int32_t *instanceReusable_out,
                                               ZOVA_WriterHistory_Handle *history_in,
                                               ZOVA_WriterHistory_Instance *instance_in);
// Goes by key hash alone and has no output for room gained, so it serves an explicit request and
// not the search for space during a write.
int32_t WriterHistoryMemoryPlugin_purgeInstance(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                const MIGRtpsKeyHash *instanceKeyHash_in);
// This delay is what the useDelay flag of dropFullyAckedUnregisteredInstance refers to. The delay
// for disposed instances is set separately below.
int32_t WriterHistoryMemoryPlugin_setAutopurgeInstanceOnUnregisterDelay(
    ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
    const QEXNtpTime *purgeInstanceOnUnregisterDelay_in);
int32_t WriterHistoryMemoryPlugin_setAutopurgeInstanceOnDisposeDelay(ZOVA_WriterHistory_Plugin *self,
                                                                     ZOVA_WriterHistory_Handle *history_in,
                                                                     const QEXNtpTime *purgeInstanceOnDisposeDelay_in);
// Gives an instance record and everything it holds back (destroy_history and the removal).
void WriterHistoryMemoryPlugin_releaseInstanceRecord(WriterHistoryMemory *wh,
                                                     WriterHistoryMemoryInstanceEntry *instance, int32_t *result);
// Frees the instances removed while they were lent.
void WriterHistoryMemoryPlugin_releaseRemovedInstances(WriterHistoryMemory *wh, int32_t *result);
// Batches and coherent sets.
int32_t WriterHistoryMemoryPlugin_beginCoherentChanges(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in);
// Hands out the open batch so that a writer can go on filling it. flushBatch later closes it and
// reports the finished samples.
int32_t WriterHistoryMemoryPlugin_getBatchInProgressFcn(ZOVA_WriterHistory_Plugin *self,
                                                        ZOVA_WriterHistory_Sample **batch_out,
                                                        ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                                        const int32_t *sessionId_in, void *serializationOption,
                                                        const MIGRtpsGuid *readerGuid, int32_t inCoherentSet,
                                                        const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);
// The group counterpart of addEntryToSessions. It takes no user data, cookie or timestamps, so
// whatever the group needs of these must already be in the entry.
int32_t WriterHistoryMemoryPlugin_addBatchSampleGroupEntryToSessions(ZOVA_WriterHistory_Plugin *self,
                                                                     WriterHistoryMemory *wh, int32_t sessionIdCount,
                                                                     const int32_t *sessionId,
                                                                     WriterHistoryMemoryEntry *entry,
                                                                     void *groupSampleInfo);
// samplesToRemove can be less than the size of the group, so the group may live on with the rest.
// Its counts must then match what is left: taking 2 from a group of 5 leaves 3.
int32_t WriterHistoryMemoryPlugin_removeSamplesFromGroup(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                         ZOVA_WriterHistory_BatchSampleGroup *batchGroup,
                                                         int32_t samplesToRemove);
// Takes one timestamp and also a pointer named timestamps, side by side and of the same type. The
// order matters and the compiler cannot check it.
int32_t WriterHistoryMemoryPlugin_getBatchSampleGroupEntry(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemoryEntry **entry, WriterHistoryMemory *wh, int32_t sessionIdCount,
    const int32_t *sessionIds, int32_t n, ZOVA_WriterHistory_SampleKind kind, const MIGRtpsKeyHash *keyHash,
    const QEXNtpTime *timestamp, const QEXNtpTime *timestamps, const ZOVA_WriterHistory_OriginalWriterInfo *owi);
// Reports room through spaceAvailable, like dropSamples. When no room was made, dropFailureResult
// turns the internal result into the one the plug-in returns.
int32_t WriterHistoryMemoryPlugin_dropBatch(ZOVA_WriterHistory_Plugin *self, int32_t *spaceAvailable,
                                            WriterHistoryMemory *wh, const QEXNtpTime *now, int32_t sessionId);
// identity (may be null) is the original writer information the writer gave the marker: when it
// names the history's own virtual writer, the marker takes its virtual number.
int32_t WriterHistoryMemoryPlugin_addEndCoherentChangeSample(
    ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount, ZOVA_WriterHistory_Sample **sample,
    REDASequenceNumber *firstAvailableSn, REDASequenceNumber *firstAvailableVirtualSn, WriterHistoryMemory *wh,
    const COMMENDFilterStatusEx *filterStatus, void *groupSampleInfo, const QEXNtpTime *timestamp,
    const QEXNtpTime *now, int32_t sampleValue, const ZOVA_WriterHistory_OriginalWriterInfo *identity);
// Fills a group structure that belongs to the caller instead of returning a pointer to one, so
// group_out must point to real storage.
int32_t WriterHistoryMemoryPlugin_addBatchSampleGroup(ZOVA_WriterHistory_Plugin *self,
                                                      ZOVA_WriterHistory_BatchSampleGroup *group_out,
                                                      ZOVA_WriterHistory_Handle *history_in,
                                                      const QEXNtpTime *timestamp_in, const QEXNtpTime *now_in);
// Its outputs are those of addSample: a count, the samples, their session ids and the first
// available numbers. A caller can therefore treat a flushed batch like a fresh write.
int32_t WriterHistoryMemoryPlugin_flushBatch(ZOVA_WriterHistory_Plugin *self, int32_t *sampleCount_out,
                                             ZOVA_WriterHistory_Sample **sample_out, int32_t *sessionId_out,
                                             REDASequenceNumber *firstAvailableSn_out,
                                             REDASequenceNumber *firstAvailableVirtualSn_out,
                                             ZOVA_WriterHistory_Handle *history_in, int32_t sessionCount_in,
                                             const int32_t *sessionId_in);

// Application acknowledgement and durable subscriptions.
int WriterHistoryMemoryPlugin_createAckManagers(WriterHistoryMemory *wh, const MIGRtpsGuid *dwGuid);
// Undoes createAckManagers. It returns nothing, so a failure in it cannot reach the caller.
void WriterHistoryMemoryPlugin_deleteAckManagers(WriterHistoryMemory *wh);
// Works on a whole entry, while the removal below works on one virtual sample. An entry with 3
// virtual samples is thus one call when added but 3 calls when its samples are removed one by one.
int32_t WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnAddSample(
    ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
    const ZOVA_WriterHistory_OriginalWriterInfo *originalIdentities);
int32_t WriterHistoryMemoryPlugin_updateVirtualWriterInfoListOnRemoveSample(
    WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vSampleInfo);
// Takes a virtual sample out of the virtual-writer list (both its records) and out of the
// virtual-writer information list.
void WriterHistoryMemoryPlugin_forgetVirtualSample(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vs);
// Must follow WriterHistoryMemoryVirtualSample_initialize, which leaves a new sample acknowledged
// in every sense. If this step were left out, the sample would count as acknowledged before any
// reader had seen it.
int32_t WriterHistoryMemoryPlugin_initializeAckState(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                                     WriterHistoryMemoryVirtualSample *vSampleInfo);
void WriterHistoryMemory_markVirtualSampleAppAck(WriterHistoryMemory *wh, WriterHistoryMemoryVirtualSample *vs);
// application and force are two neighbouring flags, in that order. Changing the state can free
// samples, so the reusable count is an output here as well.
int32_t WriterHistoryMemoryPlugin_changeNonProtocolAckState(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                            int32_t application, int32_t force,
                                                            int32_t *samplesReusable_out, const QEXNtpTime *now_in);
// Names the reader by two GUIDs of the same type, real before virtual, an order that
// removeRemoteReader and assertRemoteReader keep too. The acknowledgement comes per virtual
// writer, and its pointer is not const, so the caller should not rely on it staying unchanged.
int32_t WriterHistoryPlugin_assertAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                         ZOVA_WriterHistory_Handle *history_in, MIGRtpsAppAckPerVirtualWriter *vwAppAck,
                                         const MIGRtpsGuid *remoteReaderGuid,
                                         const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t sessionId,
                                         const QEXNtpTime *now, REDAWorker *worker);
// Removing a reader can free samples that were waiting for it alone, which is why a removal
// reports a reusable count.
int32_t WriterHistoryMemoryPlugin_removeRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsGuid *remoteReaderGuid,
                                                     const MIGRtpsGuid *remoteReaderVirtualGuid, int32_t isAppAck,
                                                     int32_t sessionId);
// isAppAck, sessionId and isActive are all int32_t and stand in a row, so a call with two of them
// swapped compiles. Pass them in the declared order.
int32_t WriterHistoryMemoryPlugin_assertRemoteReader(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                     ZOVA_WriterHistory_Handle *history_in,
                                                     const MIGRtpsGuid *remoteReaderGuid,
                                                     const MIGRtpsGuid *remoteReaderVirtualGuid, const char *durSubName,
                                                     int32_t isAppAck, int32_t sessionId, int32_t isActive);
// Takes the full list of subscriptions as an array and its length. The set can shrink as well as
// grow, and samples held for a subscription that is gone may become reusable, hence the count.
int32_t WriterHistoryMemoryPlugin_setDurableSubscriptions(ZOVA_WriterHistory_Plugin *self, int32_t *samplesReusable_out,
                                                          ZOVA_WriterHistory_Handle *history_in,
                                                          const ZOVA_WriterHistory_DurableSubscription *groups,
                                                          int32_t length);
// Delivers a pointer through durSub_out and not a copy in the caller's storage, so use it before
// another operation changes the subscriptions.
int32_t WriterHistoryMemoryPlugin_getDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                             WriterHistoryDurableSubscription **durSub_out,
                                                             ZOVA_WriterHistory_Handle *history_in,
                                                             const char *durSubName_in);
// Takes the same structure that getDurableSubscriptionInfo delivers, so a change is made by
// getting the record, altering it and passing it back.
int32_t WriterHistoryMemoryPlugin_setDurableSubscriptionInfo(ZOVA_WriterHistory_Plugin *self,
                                                             ZOVA_WriterHistory_Handle *history_in,
                                                             WriterHistoryDurableSubscription *durSub_in);
// Delivers the list through a pointer, with no count among the outputs.
int32_t WriterHistoryMemoryPlugin_getVirtualWriterInfoList(ZOVA_WriterHistory_Plugin *self,
                                                           MIGRtpsWriterInfo **writerInfo_out,
                                                           ZOVA_WriterHistory_Handle *history_in, int32_t sessionId);
// The session sequence number of a sample of the writer's own virtual writer (unknown when none).
int32_t WriterHistoryMemoryPlugin_virtualSnToSessionSn(WriterHistoryMemory *wh, REDASequenceNumber *sessionSn,
                                                       const REDASequenceNumber *virtualSn,
                                                       WriterHistoryVirtualSample *vSample, int32_t sessionId);
// The last virtual sequence number of a virtual writer protocol-acknowledged in a session.
int32_t WriterHistoryMemoryPlugin_getLastProtocolAckVirtualSn(WriterHistoryMemory *wh, REDASequenceNumber *virtualSn,
                                                              WriterHistoryVirtualWriter *virtualWriter,
                                                              int32_t sessionId);
// A durable-subscription reader's protocol acknowledgement in the writer's own virtual writer.
int32_t WriterHistoryMemoryPlugin_applyDurableReaderProtocolAck(WriterHistoryMemory *wh,
                                                                WriterHistoryRemoteReader *reader,
                                                                const REDASequenceNumber *firstUnacked,
                                                                const char *method);
// find_sample for one reader: what it already acknowledged is neither handed out nor relevant.
void WriterHistoryMemoryPlugin_adjustRelevanceForReader(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                        ZOVA_WriterHistory_Sample **sample,
                                                        REDASequenceNumber *nextRelevantSn,
                                                        const REDASequenceNumber *firstRelevantVirtualSn,
                                                        REDASequenceNumber *nextRelevantVirtualSn, int32_t sessionId,
                                                        const MIGRtpsGuid *remoteReaderGuid, const QEXNtpTime *now);
// The answer is in isAppAck_out, and the return value says just whether the question could be
// answered. Reading the return value as the answer would turn success, 0, into "not acknowledged".
int32_t WriterHistoryMemoryPlugin_isSampleAppAck(ZOVA_WriterHistory_Plugin *self, int32_t *isAppAck_out,
                                                 ZOVA_WriterHistory_Handle *history_in,
                                                 const ZOVA_WriterHistory_OriginalWriterInfo *identity);

// Instance iteration and deadline.
int32_t WriterHistoryMemoryPlugin_beginInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                         ZOVA_WriterHistory_Handle *history_in,
                                                         const MIGRtpsKeyHash *startKeyHash,
                                                         int32_t endPreviousIteration_in);
// Takes no session id, unlike nextSample, because instances belong to the history as a whole. The
// history can therefore hold one instance iteration at a time, opened by beginInstanceIteration.
int32_t WriterHistoryMemoryPlugin_nextInstance(ZOVA_WriterHistory_Plugin *self,
                                               ZOVA_WriterHistory_Instance **instance_out,
                                               ZOVA_WriterHistory_Handle *history_in);
// Closes the iteration even when the caller stops before the last instance; without it the next
// begin finds one still open.
int32_t WriterHistoryMemoryPlugin_endInstanceIteration(ZOVA_WriterHistory_Plugin *self,
                                                       ZOVA_WriterHistory_Handle *history_in);
int32_t WriterHistoryMemoryPlugin_setDeadlineFcn(ZOVA_WriterHistory_Plugin *self, ZOVA_WriterHistory_Handle *history_in,
                                                 const QEXNtpTime *deadlinePeriod_in);
// Checks one instance and reports whether it missed its deadline and when the next one falls due.
// checkDeadlineFcn reports the same facts summed up for the history.
int32_t WriterHistoryMemoryPlugin_checkInstanceDeadline(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineOcurred,
                                                        QEXNtpTime *nextDeadline, WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryInstanceEntry *instanceEntry,
                                                        const QEXNtpTime *now);
// Sums up over the instances: how many missed, the key of the last one that did, and the earliest
// next deadline. With next deadlines at 7 and 4 seconds, the minimum to wait for is 4. If the
// missed count is 0, the key hash tells nothing.
int32_t WriterHistoryMemoryPlugin_checkDeadlineFcn(ZOVA_WriterHistory_Plugin *self, int32_t *deadlineMissedCount_out,
                                                   MIGRtpsKeyHash *lastInstanceKeyHash_out,
                                                   QEXNtpTime *minNextDeadline_out,
                                                   ZOVA_WriterHistory_Handle *history_in, const QEXNtpTime *now_in);
// The instance state change of a stored sample of the given kind.
void WriterHistoryMemoryPlugin_applyInstanceStateChange(WriterHistoryMemory *wh,
                                                        WriterHistoryMemoryInstanceEntry *instance,
                                                        ZOVA_WriterHistory_SampleKind kind,
                                                        const MIGRtpsGuid *readerGuid, const QEXNtpTime *now);
// Takes an instance off the state lists and, when it still is there, out of its empty list.
void WriterHistoryMemoryPlugin_appendEmptyInstance(WriterHistoryMemory *wh, WriterHistoryMemoryInstanceEntry *instance);

// Logging helpers shared by the in-memory history's files.
#define WHM_PRECONDITION(METHOD, COND, ACTION) \
  QEXLog_precondition(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, METHOD, COND, ACTION)
// Fixes the module and the submodule, so a log line is always attributed to the in-memory history.
// The macro does not fill in the function name, so the caller passes it as METHOD.
#define WHM_PRECONDITION_NO_TEXT(METHOD, COND, ACTION) \
  QEXLog_preconditionNoText(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, METHOD, COND, ACTION)
// Needs at least one argument after METHOD, since with an empty list the comma before __VA_ARGS__
// would remain and the call would not compile.
#define WHM_ERROR(METHOD, ...) \
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, QEXLog_LEVEL_ERROR, METHOD, __VA_ARGS__)
// Differs from WHM_ERROR in the level alone, so the same rule about at least one further argument
// holds.
#define WHM_WARN(METHOD, ...) \
  QEXLog_emit(WriterHistoryLog_g_module, WriterHistoryLog_SUBMODULE_MEMORY, QEXLog_LEVEL_WARNING, METHOD, __VA_ARGS__)

// The one place where the opaque handle becomes the concrete record. It must be given a handle of
// a history that this plug-in created.
inline WriterHistoryMemory *WriterHistoryMemory_fromHandle(ZOVA_WriterHistory_Handle *h) {
  // static_cast does no check at run time. A null handle stays null, so a caller has to test for
  // it before using the result, and a handle of another history type would be misread without any
  // sign of it.
  return static_cast<WriterHistoryMemory *>(h);
}
// Tells the kinds that end an instance's life, or its registration, from the others. Both single
// kinds and the combined one count, so a caller need not test them separately.
inline bool WriterHistoryMemory_isNotAlive(ZOVA_WriterHistory_SampleKind kind) {
  // The kinds are compared for equality and not as bits, so the combined kind needs its own test.
  // A new kind of this sort has to be added here, or it would be treated as alive.
  return kind == ZOVA_WRITERHISTORY_UNREGISTER_SAMPLE || kind == ZOVA_WRITERHISTORY_DISPOSE_SAMPLE ||
         kind == ZOVA_WRITERHISTORY_DISPOSE_UNREGISTER_SAMPLE;
}
// Every id is -1 (the virtual space) or a session of the history.
inline bool WriterHistoryMemory_areSessionIdsValid(WriterHistoryMemory *wh, int32_t count, const int32_t *ids) {
  // With a count of 0 or less the loop does not run, the array is not read and the answer is true.
  // A null array is therefore acceptable together with a count of 0.
  for (int32_t i = 0; i < count; ++i) {
    // The number of sessions is cast to a signed type so that an id of -1 compares as a negative
    // number; against an unsigned value of the same width it would become a very large one and be
    // refused. With 3 sessions, -1, 0, 1 and 2 pass, while -2 and 3 fail.
    if (ids[i] < -1 || ids[i] >= static_cast<int32_t>(wh->_sessionManager->numberOfSessions)) {
      return false;
    }
  }
  // Reached when no id was refused. Duplicates are not looked for, so a list such as 0, 0 passes,
  // and a caller that needs distinct ids has to check that itself.
  return true;
}
// A new entry: zeroed, its nodes and lists empty, owned by itself.
void WriterHistoryMemoryEntry_initialize(WriterHistoryMemory *wh, WriterHistoryMemoryEntry *entry,
                                         ZOVA_WriterHistory_SampleKind kind);
// A new virtual sample of an entry, acknowledged in every sense until the acknowledgement state is set.
void WriterHistoryMemoryVirtualSample_initialize(WriterHistoryMemoryVirtualSample *vs, WriterHistoryMemoryEntry *entry,
                                                 const REDASequenceNumber &virtualSn, const QEXNtpTime &timestamp);
// Creates the instance of a write (sample, registration or batch group) and turns the result into
// the plug-in result, logging it as the writes do.
int32_t WriterHistoryMemoryPlugin_addInstanceForWrite(ZOVA_WriterHistory_Plugin *self,
                                                      WriterHistoryMemoryInstanceEntry **instance,
                                                      WriterHistoryMemory *wh, const MIGRtpsKeyHash *key,
                                                      const void *userData, const REDABuffer *serializedKeys,
                                                      const QEXNtpTime *now, const char *method);
// Stores a new entry and counts its samples non-reclaimable at once (so an undo takes back
// exactly that); 0, 13 (the instance is full) or 2.
int32_t WriterHistoryMemoryPlugin_storeEntry(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                             WriterHistoryMemoryEntry *entry,
                                             WriterHistoryMemoryInstanceEntry *instance,
                                             const ZOVA_WriterHistory_OriginalWriterInfo *originalWriterInfo,
                                             const char *method);
// Removes the end-of-set marker when it is the oldest entry, stored, fully acknowledged and not lent.
int32_t WriterHistoryMemoryPlugin_removeLeadingMarker(ZOVA_WriterHistory_Plugin *self, WriterHistoryMemory *wh,
                                                      const char *method);
// The plug-in result of a drop that made no room (dropSamples, dropBatch).
int32_t WriterHistoryMemoryPlugin_dropFailureResult(int32_t dropResult, const char *method);
// Ends the loans an operation handed out before it failed.
void WriterHistoryMemoryPlugin_endLoans(int32_t count, ZOVA_WriterHistory_Sample **samples);
// An acknowledged session sample becomes reclaimable: its session and its entries count it.
void WriterHistoryMemoryPlugin_releaseAckedSample(WriterHistoryMemory *wh, ZOVA_WriterHistory_Sample *sample);
// The current time: the given one, else the history's clock.
QEXNtpTime WriterHistoryMemory_now(WriterHistoryMemory *wh, const QEXNtpTime *now_in);
