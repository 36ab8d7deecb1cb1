// The crypto tokens a history kept in a database holds for its writer: lent to the driver, and
// freed by the return of the last loan (they stay stored in the history's WH row).
#include "history/odbc_history.h"
#include "history/odbc_history_internal.h"
#include "platform/heap.h"

int32_t WriterHistoryOdbcPlugin_getCryptoTokens(ZOVA_WriterHistory_Plugin *self, void *tokens_out,
                                                ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_getCryptoTokens";
  (void)self;
  WHODBC_PRECONDITION(METHOD, tokens_out == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  // The driver's record receives the history's length and buffer; the buffer stays the history's.
  REDABuffer *cryptoTokens = static_cast<REDABuffer *>(tokens_out);
  *cryptoTokens = REDABuffer{0, nullptr};
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  *cryptoTokens = me->property.encodedCryptoTokens;
  ++me->cryptoTokensLoanCount;
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}

int32_t WriterHistoryOdbcPlugin_returnCryptoTokens(ZOVA_WriterHistory_Plugin *self,
                                                   ZOVA_WriterHistory_Handle *history_in) {
  const char *const METHOD = "WriterHistoryOdbcPlugin_returnCryptoTokens";
  (void)self;
  WHODBC_PRECONDITION(METHOD, history_in == ((void *)0), return ZOVA_WRITERHISTORY_RETCODE_PRECONDITION);
  WriterHistoryOdbcHistory *me = static_cast<WriterHistoryOdbcHistory *>(history_in);
  if (WriterHistoryOdbc_refuseInErrorState(me, METHOD)) {
    return ZOVA_WRITERHISTORY_RETCODE_FAILURE;
  }
  if (me->cryptoTokensLoanCount > 0) {
    --me->cryptoTokensLoanCount;
  }
  REDABuffer &tokens = me->property.encodedCryptoTokens;
  if (me->cryptoTokensLoanCount == 0 && tokens.pointer != nullptr) {
    QEXOsapiHeap_freeBufferAligned(tokens.pointer);
    tokens = REDABuffer{0, nullptr};
  }
  return ZOVA_WRITERHISTORY_RETCODE_OK;
}
