// The unkeyed reader queue's time- and rule-driven removal of visible samples, and the two rules
// that decide between its remote writers: the deadline and exclusive ownership (one owner for the
// whole queue, the topic having no key). pruneAndUpdate and checkDeadline, which the service
// calls, are declared with the queue's other operations in
// presentation/reader/reader_queue_operations.h. All run under the reader's exclusive area.
#pragma once

#include "presentation/reader/reader_queue_operations.h"

struct PRESPsReaderQueue;
struct PRESPsReaderQueueRemoteWriterQueue;

// 1 when the writer of that queue should own the queue's single instance (or already does).
int PRESPsReaderQueue_shouldBeOwner(PRESPsReaderQueue *me, PRESPsReaderQueueRemoteWriterQueue *remoteWriterQueue);
// Elects the owner again among the active writer queues (without the present owner when
// excludeOwner is set).
void PRESPsReaderQueue_recalculateOwnership(PRESPsReaderQueue *me, int excludeOwner);
