/*
 * Forwards the CDR digest calls to the OS layer and hashes the written part of a stream by running
 * init, update and final on a local state, which leaves the stream unchanged.
 */
#include "cdr/md5.h"

void QEXCdrMD5_init(QEXCdrMD5State *state) { QEXOsapiMD5_init(state); }

void QEXCdrMD5_update(QEXCdrMD5State *state, const void *data, int32_t length) {
  QEXOsapiMD5_update(state, data, length);
}

void QEXCdrMD5_final(QEXCdrMD5State *state, unsigned char digest[16]) { QEXOsapiMD5_final(state, digest); }

void QEXCdrMD5_transform(QEXCdrMD5State *state, const unsigned char block[64]) {
  QEXOsapiMD5_transform(state, block);
}

void QEXCdrStream_computeMD5(const QEXCdrStream *me, unsigned char digest[16]) {
  QEXCdrMD5State state;
  QEXCdrMD5_init(&state);
  QEXCdrMD5_update(&state, me->_buffer, static_cast<int32_t>(me->_currentPosition - me->_buffer));
  QEXCdrMD5_final(&state, digest);
}
