// The reader's side of explicit application acknowledgement: everything read so far, one sample,
// or every sample of one virtual writer up to and including a given one. The reader checks its
// acknowledgment mode and hands the call to its store (the unkeyed reader queue or the keyed
// collator), which keeps the acknowledgement state per virtual writer. failReason (may be null)
// is 0x020D1014 when the arguments fail their check and 0x020D1001 after that.
#pragma once

#include "containers/sequence_number.h"
#include "presentation/values/value_types.h"
#include "rtps/guid.h"

struct PRESPsReader;
struct REDAWorker;

int PRESPsReader_acknowledgeAll(PRESPsReader *me, int *failReason, const PRESSequenceOctet *responseData,
                                REDAWorker *worker);
int PRESPsReader_acknowledgeSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                   const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                   REDAWorker *worker);
int PRESPsReader_acknowledgeUpThroughSample(PRESPsReader *me, int *failReason, const MIGRtpsGuid *virtualWriterGuid,
                                            const REDASequenceNumber *sn, const PRESSequenceOctet *responseData,
                                            REDAWorker *worker);
