// Lattice records and their tagged binary chunk.
#include "dbdk/dk_lattice.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_tokens.h"

// Creates, frees, writes and reads chains of lattice records. In the binary chunk a 16-bit tag
// comes before its values and tag 0 ends the chunk. The reader gathers values in one local record,
// and tag 4, the points, copies that record into a new lattice at the tail of the model's chain.
// Counts and box must therefore come before the points, which is the order the writer keeps. The
// points and flags arrays belong to their lattice and are freed with it.
DK_Lattice* DK_latticeAllocate() { return static_cast<DK_Lattice*>(dk_calloc(1, sizeof(DK_Lattice))); }

void DK_latticeDispose(DK_Lattice** lattice) {
  if (!lattice) return;
  for (DK_Lattice* l = *lattice; l;) {
    DK_Lattice* next = l->next;
    std::free(l->points);
    std::free(l->pointFlags);
    std::free(l);
    l = next;
  }
  *lattice = nullptr;
}

namespace {

// Widened before multiplying: counts of 2000 x 2000 x 2000 give 8,000,000,000, which a 32-bit int
// can't hold.
long long lat_points_of(const short* n) {
  return static_cast<long long>(n[0]) * static_cast<long long>(n[1]) * static_cast<long long>(n[2]);
}

}  // namespace

int DK_latticeBinaryWrite(DK_Stream* s, int count, const DK_Lattice* lattice) {
  if (!s || count <= 0 || !lattice) return 0;
  int i = 0;
  for (const DK_Lattice* l = lattice; l && i < count; l = l->next, ++i) {
    dk_writeI16(s, 1);
    dk_writeI16(s, static_cast<std::int16_t>(l->active));
    dk_writeI16(s, 2);
    for (short k : l->nbKeys) dk_writeI16(s, k);
    dk_writeI16(s, 3);
    for (int k : l->interpolation) dk_writeI16(s, static_cast<std::int16_t>(k));
    dk_writeI16(s, 6);
    si_vectorBinaryWrite(s, l->minimum);
    dk_writeI16(s, 7);
    si_vectorBinaryWrite(s, l->maximum);
    dk_writeI16(s, 8);
    si_vectorBinaryWrite(s, l->scaling);
    const long long n = lat_points_of(l->nbKeys);
    // Points the record doesn't hold aren't written: no tag 4 then.
    if (n > 0 && l->points) {
      dk_writeI16(s, 4);
      for (long long p = 0; p < n; ++p) si_vectorBinaryWrite(s, l->points[p]);
    }
  }
  dk_writeI16(s, 0);
  return 1;
}

int DK_latticeBinaryRead(DK_Stream* s, DK_Model* model, int treeFlag) {
  if (!s) return 0;
  // Carries over from one lattice to the next: a tag that is absent leaves the previous value in
  // place.
  DK_Lattice current{};
  const bool tree = static_cast<short>(treeFlag) != 0;
  DK_Lattice** chain = model ? (tree ? &model->treeLattices : &model->nodeLattices) : nullptr;
  short* chainCount = model ? (tree ? &model->nbTreeLattices : &model->nbNodeLattices) : nullptr;
  // The address of the link to fill next, so an empty chain needs no special case; without a model
  // it stays null and nothing is kept.
  DK_Lattice** tail = chain;
  while (tail && *tail) tail = &(*tail)->next;
  for (;;) {
    std::int16_t tag = 0;
    if (!dk_readI16(s, &tag) || tag == 0) break;
    std::int16_t v[3] = {0, 0, 0};
    switch (tag) {
      case 1:
        if (dk_readI16(s, v)) current.active = v[0];
        break;
      case 2:
        for (short& k : current.nbKeys)
          if (dk_readI16(s, v)) k = v[0];
        break;
      case 3:
        for (int& k : current.interpolation)
          if (dk_readI16(s, v)) k = v[0];
        break;
      case 6: si_vectorBinaryRead(s, current.minimum); break;
      case 7: si_vectorBinaryRead(s, current.maximum); break;
      case 8: si_vectorBinaryRead(s, current.scaling); break;
      case 4: {
        const long long n = lat_points_of(current.nbKeys);
        // No control points means no payload after the tag, so there is nothing to skip.
        if (n <= 0) break;
        // The points must be in the file before anything is made for them.
        if (!dk_fits(s, n, 12)) {
          s->hitEnd = true;
          return 1;
        }
        // The byte count is passed as an int, so n must not exceed INT_MAX / 12. A 2 x 2 x 2
        // lattice asks for 96 bytes of points and 16 of flags.
        const bool keep = chain && n <= INT_MAX / 12;
        DK_Lattice* l = keep ? DK_latticeAllocate() : nullptr;
        auto* points = keep ? static_cast<float(*)[3]>(SI_malloc(static_cast<int>(n * 12))) : nullptr;
        auto* flags = keep ? static_cast<short*>(SI_malloc(static_cast<int>(n * 2))) : nullptr;
        if (l && points && flags) {
          for (long long p = 0; p < n; ++p) {
            points[p][0] = points[p][1] = points[p][2] = 0.0f;
            si_vectorBinaryRead(s, points[p]);
          }
          std::memset(flags, 0, static_cast<std::size_t>(n) * sizeof(short));
          *l = current;
          l->points = points;
          l->pointFlags = flags;
          l->next = nullptr;
          *tail = l;
          tail = &l->next;
          ++*chainCount;
        } else {
          // Reached without a model too. The payload is skipped, or the next tag would be read
          // from the middle of the points.
          std::printf("DK_LatticeBinaryRead: cannot allocate lattice or null ptr, skipping.");
          std::free(l);
          std::free(points);
          std::free(flags);
          dk_skip(s, static_cast<std::size_t>(n) * 12);
        }
        break;
      }
      default: break;  // no value
    }
    if (dk_ended(s)) break;
  }
  return 1;
}
