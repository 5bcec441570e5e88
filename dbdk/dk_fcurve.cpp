// Function curve records, copy, disposal and the tagged binary chunk.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

// Creates, copies and frees function curves with their keys, and stores them as a tagged binary
// chunk. Curve and keys are both written as 16-bit tags, each followed by its value, until a tag 0
// closes them; the keys sit inside the curve's chunk behind tag 7. That tag carries no count, so
// the count must have been written earlier. Code that replaces a key array also calls
// DK_fcurveKeysChanged, which drops what was remembered about the old one.
DK_Fcurve* DK_fcurveAllocate() { return static_cast<DK_Fcurve*>(dk_calloc(1, sizeof(DK_Fcurve))); }

DK_FcurveKey* DK_fcvkeyAllocate(int n) {
  if (n <= 0) return nullptr;
  // Rounded up to a multiple of 8, so 10 keys get room for 16; the spare ones are zeroed.
  const std::size_t capacity = (static_cast<std::size_t>(n) + 7) / 8 * 8;
  auto* keys = static_cast<DK_FcurveKey*>(dk_calloc(capacity, sizeof(DK_FcurveKey)));
  // Just the first key is marked as having no spline; the others keep index 0.
  if (keys) keys[0].splineIndex = -1;
  return keys;
}

void DK_fcvkeyDispose(DK_FcurveKey** keys) {
  if (!keys || !*keys) return;
  std::free(*keys);
  *keys = nullptr;
}

void DK_fcurveDispose(DK_Fcurve** curve) {
  if (!curve || !*curve) return;
  std::free((*curve)->keys);
  std::free(*curve);
  *curve = nullptr;
}

void DK_fcurveArrayDispose(DK_Fcurve** curves, int n) {
  if (!curves) return;
  // Frees the curves and nulls their slots; the array itself stays with the caller.
  for (int i = 0; i < n; ++i) DK_fcurveDispose(&curves[i]);
}

void DK_actFcurveArrayDispose(DK_ActFcurve* slots, int n) {
  if (!slots) return;
  for (int i = 0; i < n; ++i) DK_fcurveDispose(&slots[i].fcurve);
}

void DK_fcurveKeysChanged(const DK_Fcurve* curve) {
  // The field can be cleared through a const curve, so it holds no part of the curve's value. A
  // new array may get the address of a freed one, and a stale pointer would then seem to match.
  if (curve) curve->orderCheckedKeys = nullptr;
}

void DK_fcurveCopy(const DK_Fcurve* source, DK_Fcurve** destination) {
  if (!source || !destination) return;
  if (!*destination && !(*destination = DK_fcurveAllocate())) return;
  DK_Fcurve* d = *destination;
  const int n = source->keys && source->nbKeys > 0 ? source->nbKeys : 0;
  if (n > 0) {
    // An array with the same count is reused; otherwise it is replaced.
    if (!d->keys || d->nbKeys != n) {
      DK_fcvkeyDispose(&d->keys);
      d->keys = DK_fcvkeyAllocate(n);
    }
    if (d->keys) std::memcpy(d->keys, source->keys, static_cast<std::size_t>(n) * sizeof(DK_FcurveKey));
  } else {
    DK_fcvkeyDispose(&d->keys);
  }
  d->type = source->type;
  // If the allocation failed the count becomes 0, so it never promises keys that aren't there.
  d->nbKeys = d->keys ? static_cast<short>(n) : 0;
  d->preExtrapolation = source->preExtrapolation;
  d->postExtrapolation = source->postExtrapolation;
  d->flags = source->flags;
  d->interpolation = source->interpolation;
  DK_fcurveKeysChanged(d);
}

// ------------------------------------------------------------ binary chunk

int DK_fcvkeyBinaryWrite(DK_Stream* s, const DK_FcurveKey* key) {
  // A key takes 38 bytes: four floats and three shorts, each behind a 2-byte tag, and the closing
  // tag. A DK_KEY_KEYPATH key adds tag 8 with its spline index, making 42.
  if (!key) return 0;
  dk_writeI16(s, 1), dk_writeF32(s, key->time);
  dk_writeI16(s, 2), dk_writeF32(s, key->value);
  dk_writeI16(s, 3), dk_writeF32(s, key->leftSlope);
  dk_writeI16(s, 4), dk_writeF32(s, key->rightSlope);
  dk_writeI16(s, 5), dk_writeI16(s, key->interpolation);
  dk_writeI16(s, 6), dk_writeI16(s, key->flag);
  if (key->keyType == DK_KEY_KEYPATH) dk_writeI16(s, 8), dk_writeI16(s, key->splineIndex);
  dk_writeI16(s, 7), dk_writeI16(s, key->keyType);
  dk_writeI16(s, 0);
  return 1;
}

int DK_fcurveBinaryWrite(DK_Stream* s, const DK_Fcurve* curve) {
  if (!curve) return 0;
  // The keys written are always the ones the count says.
  const int n = curve->keys && curve->nbKeys > 0 ? curve->nbKeys : 0;
  dk_writeI16(s, 1), dk_writeI16(s, curve->type);
  // Output up to 2.62 gets the 16-bit count under tag 2, later output a 32-bit count under tag 8;
  // the reader takes either.
  if (SI_versionOutput <= 2.62f)
    dk_writeI16(s, 2), dk_writeI16(s, static_cast<std::int16_t>(n));
  else
    dk_writeI16(s, 8), dk_writeI32(s, n);
  dk_writeI16(s, 3), dk_writeI16(s, curve->preExtrapolation);
  dk_writeI16(s, 4), dk_writeI16(s, curve->postExtrapolation);
  dk_writeI16(s, 5), dk_writeI16(s, curve->flags);
  dk_writeI16(s, 6), dk_writeI16(s, curve->interpolation);
  dk_writeI16(s, 7);
  for (int i = 0; i < n; ++i) DK_fcvkeyBinaryWrite(s, &curve->keys[i]);
  dk_writeI16(s, 0);
  return 1;
}

int DK_fcvkeyBinaryRead(DK_Stream* s, DK_FcurveKey* key) {
  // With no key given the values go into a scratch record, so the stream still moves past the
  // whole key.
  DK_FcurveKey scratch{};
  DK_FcurveKey* k = key ? key : &scratch;
  std::int16_t tag = 0;
  // The end of the file ends the key as its tag 0 would.
  while (dk_readI16(s, &tag) && tag != 0) {
    switch (tag) {
      case 1: dk_readF32(s, &k->time); break;
      case 2: dk_readF32(s, &k->value); break;
      case 3: dk_readF32(s, &k->leftSlope); break;
      case 4: dk_readF32(s, &k->rightSlope); break;
      case 5: dk_readI16(s, &k->interpolation); break;
      case 6: dk_readI16(s, &k->flag); break;
      case 7: dk_readI16(s, &k->keyType); break;
      case 8: dk_readI16(s, &k->splineIndex); break;
      default: break;  // passed over, no value bytes
    }
  }
  return 1;
}

namespace {

// A key record takes at least its closing tag.
constexpr std::size_t kLeastKeyBytes = 2;

void drop_keys(DK_Stream* s, long long n) {
  // Stopping at the end of the stream keeps a huge count in a short file from looping on.
  for (long long i = 0; i < n && !dk_ended(s); ++i) DK_fcvkeyBinaryRead(s, nullptr);
}

}  // namespace

int DK_fcurveBinaryRead(DK_Stream* s, DK_Fcurve** curve, int /*flag*/) {
  DK_Fcurve* c = nullptr;
  if (curve) {
    // The caller's old curve is freed before anything is read. With no curve to fill, the chunk is
    // still consumed to its end.
    DK_fcurveDispose(curve);
    c = *curve = DK_fcurveAllocate();
  }
  long long remembered = 0;
  bool keysRead = false;
  std::int16_t tag = 0;
  while (dk_readI16(s, &tag) && tag != 0) {
    std::int16_t v16 = 0;
    std::int32_t v32 = 0;
    switch (tag) {
      case 1:
      case 3:
      case 4:
      case 5:
      case 6:
        // The value is read before the curve is checked, so the next tag is found even when
        // nothing is stored.
        if (!dk_readI16(s, &v16) || !c) break;
        (tag == 1 ? c->type : tag == 3 ? c->preExtrapolation : tag == 4 ? c->postExtrapolation
                                       : tag == 5 ? c->flags : c->interpolation) = v16;
        break;
      case 2:
      case 8: {
        long long n = 0;
        if (tag == 2 ? !dk_readI16(s, &v16) : !dk_readI32(s, &v32)) break;
        n = tag == 2 ? v16 : v32;
        // A count after the keys would leave the count and the array out of
        // step: it is ignored. A count the 16-bit field can't hold is cut.
        if (keysRead) break;
        // Keeps the full count beside the one cut to 16 bits: for 40000 keys nbKeys is 32767, and
        // the other 7233 must still be passed over after tag 7.
        remembered = n < 0 ? 0 : n;
        if (c) c->nbKeys = static_cast<short>(remembered > 32767 ? 32767 : remembered);
        break;
      }
      case 7: {
        const long long n = c ? c->nbKeys : remembered;
        if (c) {
          DK_fcvkeyDispose(&c->keys);
          const bool fits = dk_fits(s, n, kLeastKeyBytes);
          c->keys = fits ? DK_fcvkeyAllocate(static_cast<int>(n)) : nullptr;
          // Zero when the array was refused or couldn't be allocated; all the keys are then
          // dropped and the curve ends up empty.
          const int held = c->keys ? static_cast<int>(n) : 0;
          for (int i = 0; i < held && !dk_ended(s); ++i) DK_fcvkeyBinaryRead(s, &c->keys[i]);
          // Keys the array can't hold are read and dropped.
          drop_keys(s, remembered - held);
          c->nbKeys = static_cast<short>(held);
          DK_fcurveKeysChanged(c);
        } else {
          drop_keys(s, n);
        }
        keysRead = true;
        break;
      }
      default: break;  // passed over, no value bytes
    }
  }
  // A count whose keys never came (a chunk cut short) is no count.
  if (c && !c->keys) c->nbKeys = 0;
  // A count whose keys never came (a chunk cut short) is no count.
  if (c && !c->keys) c->nbKeys = 0;
  return 1;
}
