/*
 * Checks that a channel's operation record is complete, going through a small table of presence
 * flags and names, and defines the two messages for samples that cannot be transformed or whose
 * loan cannot be returned.
 */
#include "presentation/service/channels/builtin_channel_forwarder.h"

#include "presentation/participant/participant_table_access.h"
#include "presentation/pres_log.h"

const QEXLogMessage PRES_PS_SERVICE_BUILTIN_CHANNEL_TRANSFORM_FAILURE_s = {QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D0),
                                                                        "failed to transform %s sample\n"};
const QEXLogMessage PRES_PS_SERVICE_BUILTIN_CHANNEL_RETURN_LOAN_FAILURE_s = {
    QEXLog_makeId(QEXLog_MODULE_PRES, 4, 0x0D1), "failed to return loan for %s sample\n"};

int PRESPsServiceBuiltinChannelForwarder_isValid(const PRESPsServiceBuiltinChannelForwarder *forwarder) {
  const char *const METHOD = "PRESPsServiceBuiltinChannelForwarder_isValid";
  // This check has to come before the table below, whose initialiser reads six fields through the
  // pointer.
  PRES_precondition(PRESLog_SUBMODULE_PS_SERVICE, METHOD, forwarder == nullptr, "forwarder == (0)", return 0);
  // Every missing operation is named, so one call reports them all.
  const struct {
    bool present;
    const char *name;
  } operations[] = {
      {forwarder->createSample != nullptr, "createSample function"},
      {forwarder->deleteSample != nullptr, "deleteSample function"},
      {forwarder->transformSampleToPres != nullptr, "transformSampleToPres function"},
      {forwarder->returnPresSampleLoan != nullptr, "returnPresSampleLoan function"},
      {forwarder->transformSampleFromPres != nullptr, "transformSampleFromPres function"},
      {forwarder->returnSampleLoan != nullptr, "returnSampleLoan function"},
  };
  // Starts at 1 and can only be cleared. The loop does not stop at a gap: a record lacking
  // deleteSample and returnSampleLoan logs two lines and returns 0.
  int valid = 1;
  for (const auto &operation : operations) {
    if (!operation.present) {
      PRES_logError(PRESLog_SUBMODULE_PS_SERVICE, METHOD, &PRESLog_GET_FAILURE_s, operation.name);
      valid = 0;
    }
  }
  return valid;
}
