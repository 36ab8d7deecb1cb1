// Rebuilding a database-kept writer history from the rows an earlier run left behind.
//
// The creation of a history runs these once, after its tables, statements, caches and WH row exist
// and only when the rows existed before and the "restore" attribute is 1: the crypto tokens of the
// WH row, the instances (keyed histories), then the samples. Afterwards the history looks like one
// that has just written its stored samples and had all of them acknowledged: the next sequence
// number follows the stored ones, every stored sample is reclaimable as soon as the durable
// subscriptions allow, an unfinished coherent set is gone and the samples above the writer's limits
// are pruned (each deletion committed at once).
//
// Every operation takes the history first and returns 1 for success, 0 for failure (after closing
// its cursors and rolling the open transaction back).
#pragma once

#include <cstdint>

struct WriterHistoryOdbcHistory;

// The largest stored crypto-token length a restore accepts: the length is allocated before the
// tokens are read, so a damaged row must not ask for the heap.
constexpr int32_t WRITERHISTORY_ODBC_CRYPTO_TOKENS_MAX_LENGTH = 1 << 20;

// Reads the WH row's crypto tokens into the history's property (none when the stored length is 0).
// A stored length below 0 or above the maximum, or a token column longer than that length, fails.
int WriterHistoryOdbcRestore_restoreCryptoTokens(WriterHistoryOdbcHistory *hnd_in);

// Keyed histories only: refuses stored instance-scope order under a writer's topic scope, counts the
// instances (more than the writer's maximum fails), restarts their deadlines and zeroes their dispose
// and alive times.
int WriterHistoryOdbcRestore_restoreInstances(WriterHistoryOdbcHistory *hnd_in);

// Rebuilds the sample bookkeeping: acknowledgement reset, sequence numbers, the unfinished coherent
// set dropped, pruning to depth and limits, the pending end-of-coherent-set sample, the virtual
// writers, and in the in-memory state mode the per-sample entries and instance lists.
int WriterHistoryOdbcRestore_restoreSamples(WriterHistoryOdbcHistory *hnd_in);

// Deletes the oldest stored samples (the durably acknowledged ones first with keepIfPossibleFirst)
// until the sample count is not above maxSamples.
int WriterHistoryOdbcRestore_pruneSamples(WriterHistoryOdbcHistory *hnd_in, int32_t maxSamples_in,
                                          int keepIfPossibleFirst_in);

// Keyed histories only: deletes the oldest samples of every instance holding more than
// maxInstanceSamples (negative: no limit), the durably acknowledged ones first with keepIfPossibleFirst.
int WriterHistoryOdbcRestore_pruneInstanceSamples(WriterHistoryOdbcHistory *hnd_in, int32_t maxInstanceSamples_in,
                                                  int keepIfPossibleFirst_in);
