// MD5 digests over CDR data: the OS layer's digest under the CDR layer's names, and the digest of a
// stream's bytes. Key hashes of keys longer than 16 bytes, group and query GUIDs and profile
// recognition all digest through here.
#pragma once

#include <cstdint>

#include "cdr/stream.h"
#include "platform/md5.h"

typedef QEXOsapiMD5State QEXCdrMD5State;

void QEXCdrMD5_init(QEXCdrMD5State *state);
void QEXCdrMD5_update(QEXCdrMD5State *state, const void *data, int32_t length);
void QEXCdrMD5_final(QEXCdrMD5State *state, unsigned char digest[16]);
void QEXCdrMD5_transform(QEXCdrMD5State *state, const unsigned char block[64]);

// The digest of the stream's bytes from its window's start up to the current position.
void QEXCdrStream_computeMD5(const QEXCdrStream *me, unsigned char digest[16]);
