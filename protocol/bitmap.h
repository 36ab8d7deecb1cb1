// The receive window of a reliable reader for one remote writer: which sequence numbers from the
// lead on have arrived, one bit per number, most significant bit of word 0 first (the order of the
// wire's bitmaps). Unlike a wire bitmap the window may be longer than 256 bits: its words come from
// a fixed-size buffer pool shared by the reader's remote writers, so asserting a writer allocates
// nothing. The window is cut into wire bitmaps of at most 256 bits for acknowledgements.
#pragma once

#include <cstdint>

#include "containers/sequence_number.h"
#include "rtps/bitmap.h"

struct REDAFastBufferPool;

struct COMMENDBitmap {
  REDASequenceNumber lead;  // number of bit 0
  int32_t bitCount;         // bits 0 .. bitCount - 1 stand for lead .. lead + bitCount - 1
  uint32_t *bits;           // wordCapacity words from the pool
  int32_t wordCapacity;     // fixed at init; bitCount never exceeds 32 x wordCapacity
  int32_t iteratorWord;     // next word to hand out as a wire bitmap, -1 when none
  REDASequenceNumber iteratorLead;  // number of that word's first bit
};

// Takes the word buffer from the pool (contents as the pool hands them out).
int COMMENDBitmap_init(COMMENDBitmap *me, int32_t wordCapacity, REDAFastBufferPool *bitmapPool);
void COMMENDBitmap_finalize(COMMENDBitmap *me, REDAFastBufferPool *bitmapPool);
// Clears every word and sets the window. A bit count above the words' capacity is cut to it (with
// a warning), a negative one to 0, so that no later operation writes past the buffer.
void COMMENDBitmap_reset(COMMENDBitmap *me, const REDASequenceNumber *newLead, int32_t newBitCount);
int COMMENDBitmap_getBit(const COMMENDBitmap *me, int *bit, const REDASequenceNumber *id);
int COMMENDBitmap_setBit(COMMENDBitmap *me, const REDASequenceNumber *id, int value);
// 1 with the number of the first bit of that value; 0 with lead + bitCount when there is none.
int COMMENDBitmap_getFirstBit(const COMMENDBitmap *me, REDASequenceNumber *position, int value);
// The clear bits from lead through endSn (clipped to the window); -1 on bad arguments.
int32_t COMMENDBitmap_getZeroCount(const COMMENDBitmap *me, const REDASequenceNumber *endSn);
// Sets every bit that the source sets inside the window.
void COMMENDBitmap_merge(COMMENDBitmap *me, const MIGRtpsBitmap *source);
// Moves the window start forward; 0 (nothing changed) when sequenceNumber is below lead.
int COMMENDBitmap_shift(COMMENDBitmap *me, const REDASequenceNumber *sequenceNumber);
// The window's first count bits (at most 256) as a wire bitmap; bits past the window are 0.
void COMMENDBitmap_copyToRtps(const COMMENDBitmap *src, MIGRtpsBitmap *dst, int32_t bitCount);
// The window cut into wire bitmaps of at most 256 bits: the first piece, then the next ones.
void COMMENDBitmap_getFirstRtpsBitmap(COMMENDBitmap *me, MIGRtpsBitmap *out);
int COMMENDBitmap_getNextRtpsBitmap(COMMENDBitmap *me, MIGRtpsBitmap *out);
