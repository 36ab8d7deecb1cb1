// Which locators of a remote participant's readers and writers answered its peer's pings: each
// locator of their records gets loss probability 0.0 (reachable) or 1.0, and an endpoint whose
// marks changed is handed to matching again.
#pragma once

#include <cstdint>

#include "containers/worker.h"
#include "netio/locator.h"
#include "rtps/guid.h"

struct PRESPsService;

// Rewrites lossProbabilityArray[i] for locatorArray[i] (count entries): 0.0 when the reachable
// list holds the locator (encapsulations ignored), else 1.0; changed (may be null) tells whether
// any value moved. 1, or 0 for a null array or list.
int PRESPsService_updateLossProbability(const QEXNetioLocator *locatorArray, float *lossProbabilityArray,
                                        int32_t count, int *changed, QEXNetioDestinationList *reachableLocators);
// The remote readers (writers) of the participant of participantGuid. 1 / 0.
int PRESPsService_updateRemoteReadersLocatorsLossProbability(PRESPsService *self,
                                                             const MIGRtpsGuidPrefix *participantGuid,
                                                             QEXNetioDestinationList *reachableLocatorList,
                                                             REDAWorker *worker);
int PRESPsService_updateRemoteWritersLocatorLossProbability(PRESPsService *self,
                                                            const MIGRtpsGuidPrefix *participantGuid,
                                                            QEXNetioDestinationList *reachableLocatorList,
                                                            REDAWorker *worker);
