// The write road of a writer that does not batch: one application (or built-in channel) sample
// into the writer history and on to the protocol writers; the hand-over of one history sample to
// the best-effort, reliable or anonymous writer service; the auto-throttle spin; and the write of
// a stored sample as a reply to a topic query.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "platform/ntp_time.h"
#include "presentation/pres_log.h"
#include "presentation/service/status/endpoint_status.h"
#include "presentation/values/value_types.h"
#include "presentation/writer/ps_writer.h"

struct COMMENDFilterStatusEx;
struct MIGGeneratorSample;
struct QEXClock;
struct PRESPsService;
struct PRESPsServiceWriterRW;
struct REDACursor;
struct REDAWorker;
struct ZOVA_WriterHistory_Sample;

// Result codes of the write road beside the common ones of presentation/pres_log.h.
constexpr int32_t PRES_WRITE_RETCODE_NO_INSTANCE = 0x020D1009;          // bad parameter
constexpr int32_t PRES_WRITE_RETCODE_CLOCK_TIME_ORDER = 0x020D100C;     // the writer's clock gave the time
constexpr int32_t PRES_WRITE_RETCODE_GIVEN_ORDER = 0x020D100D;          // the application gave time or identity
constexpr int32_t PRES_WRITE_RETCODE_SN_ORDER_NO_IDENTITY = 0x020D1016; // no identity in hand

// The group number one attempt to store a sample has taken. Under the GROUP access scope the
// number is taken right before each attempt, under the group's record (the group's writers share
// its exclusive area), and given back when the attempt stores nothing
// (PRESPsWriterGroupClaim_giveBack, or the claim's destruction without PRESPsWriterGroupClaim_keep),
// before anything that may wait and let another writer of the group number its samples: a sample
// takes its number once it has room, so the group's numbers follow the order the samples are stored
// in and a failed or timed-out write leaves no gap. A number that another write of the group has
// taken since stays taken (the group's counter is not moved back past it).
struct ZOVA_WriterHistory_OriginalWriterInfo;
struct PRESPsWriterGroupClaim {
  ZOVA_WriterHistory_OriginalWriterInfo *group = nullptr;  // the record numbered; null: none taken
  REDASequenceNumber before{};                             // its number before the attempt
  REDASequenceNumber taken{};                              // its number after
  bool kept = false;

  PRESPsWriterGroupClaim() = default;
  PRESPsWriterGroupClaim(const PRESPsWriterGroupClaim &) = delete;
  PRESPsWriterGroupClaim &operator=(const PRESPsWriterGroupClaim &) = delete;
  ~PRESPsWriterGroupClaim();
};
// The sample was stored under the number: it stays taken.
inline void PRESPsWriterGroupClaim_keep(PRESPsWriterGroupClaim *claim) { claim->kept = true; }
// The attempt stored nothing: its number goes back now, unless kept or already given back.
void PRESPsWriterGroupClaim_giveBack(PRESPsWriterGroupClaim *claim);

// The identity a sample of the writer is added with. Under the GROUP access scope (unless the
// writer is exempt) every sample, batched or not, advances the publisher's number in the group's
// original-writer record its history driver holds: a sample without identity, or with a zero-GUID
// identity, takes that record (a zero-GUID identity with an explicit number first moves the
// publisher's counter to it) and is given groupIdentity; an identity naming a writer stays as it is.
// claim (may be null: the number is taken for good) records the number taken.
const PRESOriginalWriterInfo *PRESPsWriter_settleGroupIdentity(PRESPsServiceWriterRW *rw,
                                                               const PRESOriginalWriterInfo *identity,
                                                               PRESOriginalWriterInfo *groupIdentity,
                                                               PRESPsWriterGroupClaim *claim);
// Whether the writer's samples take the group's numbers (GROUP access scope, not exempt): each of
// them then carries an identity, its own or the group's.
bool PRESPsWriter_numbersInGroup(const PRESPsServiceWriterRW *rw);

// Writes one sample. failReason (may be null) is set to PRES_RETCODE_ERROR on entry and to the
// reason of a failure; it is not cleared on success. directedReaderHandle (may be null) names the
// one reader the sample is for; identity (may be null) is the identity the application gave.
// 1 on success (also when the sample's lifespan had already expired and nothing was sent).
int PRESPsWriter_writeInternal(PRESPsWriter *writer, int32_t *failReason, int32_t endianness,
                               const PRESInstanceHandle *directedReaderHandle, const PRESOriginalWriterInfo *identity,
                               const void *instanceData, PRESPsWriterWriteParams *writeParams, REDAWorker *worker);

// Hands the history sample at result index `index` of the writer's last add to its protocol
// writers: the anonymous writer service, or the best-effort one and then, for a reliable writer,
// the reliable one. firstUnackedSnOut receives what the reliable writer reports.
int PRESPsWriter_writeCommend(PRESPsService *service, REDASequenceNumber *firstUnackedSnOut,
                              PRESPsServiceWriterRW *rwWriter, int32_t index, int passFilterStatus,
                              const QEXNtpTime *blockTime, const QEXNtpTime *now, REDAWorker *worker);

// Before each attempt to add to the writer's history or to flush its batch: a reliable writer's
// non-reclaimable counts (the history's and the fullest session's; zero for another writer) into
// oldCounts, and on the first attempt (*spun still false) the auto-throttle's spin.
void PRESPsWriter_prepareHistoryAttempt(PRESPsService *service, PRESPsServiceWriterRW *rw, int32_t oldCounts[2],
                                        bool *spun, const QEXNtpTime *now);
// After the attempt: a reliable writer's reliable-queue status from the counts before and after.
void PRESPsWriter_checkHistoryAttempt(PRESPsService *service, PRESPsServiceWriterRW *rw, const int32_t oldCounts[2],
                                      REDAWorker *worker);

// The auto-throttle: adjusts the writer's spin time from the fullest session's unacknowledged
// count against the reliable queue size and busy-waits that long (spinPerMicrosecond loop
// iterations per microsecond).
void PRESPsWriter_spin(PRESPsServiceWriterRW *rwWriter, int32_t unackedCount, int64_t spinPerMicrosecond,
                       const QEXNtpTime *now);

// The hand-over of one lent sample to the writer's protocol writers of a session: the anonymous
// writer service (session 0 only), or the best-effort one and then, for a reliable writer, the
// reliable one with the inline QoS the best-effort one was given. removeSnOut receives what the
// best-effort writer removed; 0 after the logged failure ("anonw->write", "bew->write",
// "srw->write").
int PRESPsWriter_handOverSample(PRESPsService *service, REDASequenceNumber *firstUnackedSnOut,
                                PRESPsServiceWriterRW *rwWriter, MIGGeneratorSample *sample, int32_t sessionId,
                                const REDASequenceNumber *firstSn, const REDASequenceNumber *firstVirtualSn,
                                const QEXNtpTime *now, const QEXNtpTime *blockTime, COMMENDFilterStatusEx *filterStatus,
                                REDASequenceNumber *removeSnOut, const char *method, REDAWorker *worker);

// Writes a stored sample again as one sample of a topic-query reply; the caller holds the
// writer's record open for modification through writerCursor.
int PRESPsWriter_writeHistoricalWithCursor(PRESPsWriter *writer, int32_t *failReason, PRESPsServiceWriterRW *rwWriter,
                                           REDACursor *writerCursor, int32_t endianness,
                                           const PRESOctetGuid *topicQueryGuid,
                                           const PRESInstanceHandle *directedReaderHandle, int isLastSample,
                                           ZOVA_WriterHistory_Sample *existingSample, REDAWorker *worker);

// What is left of the writer's maximum blocking time at now for an operation that began at
// originalSendTime (an infinite one counts as no time spent): the maximum itself when it is
// infinite, zero once it is spent.
QEXNtpTime PRESPsWriter_remainingBlockTime(const QEXNtpTime &maxBlockingTime, const QEXNtpTime &originalSendTime,
                                           const QEXNtpTime &now);

// A directed write's reader: its handle is valid with 16 octets, which are the reader's GUID as
// four big-endian words.
bool PRESPsWriter_isValidDirectedHandle(const PRESInstanceHandle *handle);
MIGRtpsGuid PRESPsWriter_directedReaderGuid(const PRESInstanceHandle &handle);

// The writer's result arrays (the history samples of the last add, by result index, with their
// session ids), one entry per session: made on the first write and kept; 0 after "!create %s".
// Every road that adds to the history and hands the samples over with PRESPsWriter_writeCommend
// asserts them first; they go with the writer's loaned-sample pool.
int PRESPsWriter_assertResultArrays(PRESPsServiceWriterRW *rwWriter);
void PRESPsWriter_finalizeResultArrays(PRESPsServiceWriterRW *rwWriter);

// The writer's protocol sessions: one per protocol writer, at least one.
int32_t PRESPsWriter_sessionCount(const PRESPsServiceWriterRW *rw);

// Hands the samples of the writer's result arrays (the first sampleCount, each of the session its
// session id names) to the protocol writers in order, each loan returned after its hand-over, and
// counts each as written: its channel's last written number and the writer's highest virtual
// number rise to the sample's. An anonymous writer hands over one sample of session 0. false at the
// first failure (the samples left stay in the arrays for PRESPsWriter_finishHistorySamples).
bool PRESPsWriter_handOverHistorySamples(PRESPsService *service, PRESPsServiceWriterRW *rw, int32_t sampleCount,
                                         const QEXNtpTime &now, const QEXNtpTime &blockTime, const char *method,
                                         REDAWorker *worker);
// Returns every sample of the result arrays that was not handed over.
void PRESPsWriter_finishHistorySamples(PRESPsServiceWriterRW *rw, const QEXNtpTime &now, REDAWorker *worker);

// The service's clock now (zero without a clock), and whether a time is zero: what the roads of
// the writer read for their send times and blocking limits.
QEXNtpTime PRESPsWriter_readServiceClock(const PRESPsService *service);
// The service's reception clock (its own clock when it has none), and now on it (zero without a
// clock): what the instance roads and the publisher group stamp their operations with.
QEXClock *PRESPsWriter_receptionClock(const PRESPsService *service);
QEXNtpTime PRESPsWriter_readReceptionClock(const PRESPsService *service);

// A writer without positive acknowledgements paces itself after a write or a flush once its
// unacknowledged samples reach the threshold: whether that pause is due, and the pause itself,
// the clock read until the writer's per-sample spin time has passed (none when that time or the
// reading is infinite). The caller leaves the writer's record before the pause.
bool PRESPsWriter_positiveAckSpinDue(const PRESPsServiceWriterRW *rw);
void PRESPsWriter_spinPerSample(QEXClock *clock, const PRESPsServiceWriterRW *rw);
inline bool PRESPsWriter_isZeroTime(const QEXNtpTime &t) { return t.sec == 0 && t.frac == 0; }
