// Patches: records, the binary body, the ASCII block.
#include "dbdk/dk_patch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_element_io.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"

// Creates, frees, writes and reads patch records in a binary and an ASCII form. A record owns two
// heap arrays, points and tags, each sized by upoint × vpoint, and most care here goes into
// keeping those lengths and the counts in step. Both readers start from DK_patchAllocate, so a
// field the input leaves out keeps its default. The binary pair follows the field ids of a
// prototype list, so a body must be read with the list it was written by; the ASCII pair goes by
// keywords instead. DK_patchDispose releases whatever either reader returns.
DK_Patch* DK_patchAllocate() {
  // Zeroed memory makes both array pointers null and both counts 0, so a fresh patch can be
  // disposed of or written at once.
  auto* p = static_cast<DK_Patch*>(dk_calloc(1, sizeof(DK_Patch)));
  if (!p) return nullptr;
  p->ustep = p->vstep = 3;
  p->ucurve = p->vcurve = 1;
  p->spacial = p->curv_u = p->curv_v = 5.0f;
  p->recMin = 1;
  p->recMax = 10;
  p->approx_type = 1;
  return p;
}

// Frees the arrays before the record that points to them, then clears the caller's pointer, so a
// second call with the same variable does nothing.
void DK_patchDispose(DK_Patch** patch) {
  if (!patch || !*patch) return;
  std::free((*patch)->controlPoints);
  std::free((*patch)->taggedPoints);
  std::free(*patch);
  *patch = nullptr;
}

// The product is formed in size_t, so two large int counts don't overflow int before the
// allocation. The caller owns the array.
float (*DK_patchAllocatePoints(int u, int v))[3] {
  if (u <= 0 || v <= 0) return nullptr;
  return static_cast<float(*)[3]>(dk_calloc(static_cast<std::size_t>(u) * static_cast<std::size_t>(v), sizeof(float[3])));
}

namespace {

// The points a patch's arrays hold: none for a non-positive count.
long long patch_points(const DK_Patch* p) {
  // Both counts are tested on their own because two negative ones would multiply to a positive
  // length: -2 × -3 would claim 6 points.
  return p->upoint > 0 && p->vpoint > 0 ? static_cast<long long>(p->upoint) * p->vpoint : 0;
}

}  // namespace

// Writes bare values in list order with no ids between them. Without a list for patches nothing is
// written and the result is 0, since a reader would have no way to tell the values apart.
int DK_patchWriteBinary(DK_Stream* s, const DK_Patch* p, const DK_Prototype* prototype) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_PATCH, &count);
  if (!s || !p || !list) return 0;
  auto i16 = [&](int v) { dk_writeI16(s, static_cast<std::int16_t>(v)); };
  auto f32 = [&](float v) { dk_writeF32(s, v); };
  const long long n = patch_points(p);
  for (int i = 0; i < count; ++i) {
    const std::int16_t id = list[i];
    switch (id) {
      // Zeros end or pad the list and have no value in the body.
      case 0: break;
      case 1: i16(p->utype); break;
      case 2: i16(p->vtype); break;
      case 3: {
        // The counts say what follows: without points, none.
        const bool have = p->controlPoints && n > 0;
        // A patch with counts but no array is written as 0 × 0; its real counts would make the
        // reader take the following fields for points.
        i16(have ? p->upoint : 0);
        i16(have ? p->vpoint : 0);
        if (have) SI_Vector_fwrite(p->controlPoints, 12, static_cast<std::size_t>(n), s);
        break;
      }
      case 4: i16(p->uclose); break;
      case 5: i16(p->vclose); break;
      case 6: f32(p->utension); break;
      case 7: f32(p->vtension); break;
      case 8: i16(p->ustep); break;
      case 9: i16(p->vstep); break;
      case 10: i16(p->ucurve); break;
      case 11: i16(p->vcurve); break;
      case 12: i16(p->ubottom); break;
      case 13: i16(p->utop); break;
      case 14: i16(p->vbottom); break;
      case 15: i16(p->vtop); break;
      case 16: i16(p->field16); break;
      case 17: i16(p->approx_type); break;
      case 18: i16(p->viewDep ? 1 : 0); break;
      case 19: f32(p->spacial); break;
      case 20: f32(p->curv_u); break;
      case 21: f32(p->curv_v); break;
      case 22: i16(p->recMin); break;
      case 23: i16(p->recMax); break;
      case 24: i16(p->recursion ? 1 : 0); break;
      // The tags carry no count of their own: the reader expects as many as field 3 announced. A
      // patch without a tag array therefore still writes a 0 for each point.
      case 25: {
        // As many tags as the points written.
        const long long t = p->controlPoints ? n : 0;
        for (long long k = 0; k < t; ++k) i16(p->taggedPoints ? p->taggedPoints[k] : 0);
        break;
      }
      default:
        if (dk_verbose()) std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyPatch", 605, id);
    }
  }
  return 1;
}

// Returns a patch even when the stream is null or fails part way, holding what was read up to
// then; the caller has to look at the stream for the error. Null means the record itself could not
// be allocated.
DK_Patch* DK_patchReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  DK_Patch* p = DK_patchAllocate();
  if (!p || !s) return p;
  // A failed read leaves the field as it was, so the default from DK_patchAllocate survives a
  // truncated body.
  auto i16 = [&](short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  };
  // With flag set any non-zero number becomes 1, so a stored 7 reads as 1; without it the number
  // is kept, as the spline types need.
  auto i16int = [&](int* v, bool flag) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = flag ? x != 0 : x;
  };
  auto f32 = [&](float* v) { dk_readF32(s, v); };
  // Stays 0 until both arrays exist, which keeps field 25 from storing tags through a null pointer
  // or beyond the array.
  long long have = 0;  // the length of both arrays
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_PATCH);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      case 1: i16int(&p->utype, false); break;
      case 2: i16int(&p->vtype, false); break;
      case 3: {
        std::int16_t u = 0, v = 0;
        // This break leaves the switch only; the walk's next call decides whether the record is
        // over.
        if (!dk_readI16(s, &u) || !dk_readI16(s, &v)) break;
        // A second field 3 replaces the first. Pointers and length are cleared before the new
        // counts are judged, so the early exits below leave no pointer to freed memory.
        std::free(p->controlPoints);
        std::free(p->taggedPoints);
        p->controlPoints = nullptr;
        p->taggedPoints = nullptr;
        have = 0;
        const long long n = u > 0 && v > 0 ? static_cast<long long>(u) * v : 0;
        // Asked before allocating, so damaged counts can't demand a huge array: 100 × 200 points
        // need 20000 × 12 = 240000 bytes still to come.
        if (n > 0 && !dk_fits(s, n, 12)) {
          s->hitEnd = true;
          // The counts go back to 0 so that they don't promise points that were never read.
          p->upoint = p->vpoint = 0;
          break;
        }
        p->upoint = u, p->vpoint = v;
        if (n == 0) break;
        p->controlPoints = DK_patchAllocatePoints(u, v);
        p->taggedPoints = static_cast<short*>(dk_calloc(static_cast<std::size_t>(n), sizeof(short)));
        // If just one allocation worked, its array stays in the patch for DK_patchDispose to free,
        // and have stays 0.
        if (!p->controlPoints || !p->taggedPoints) {
          dk_fail(s);
          break;
        }
        have = n;
        SI_Vector_fread(p->controlPoints, 12, static_cast<std::size_t>(n), s);
        break;
      }
      case 4: i16(&p->uclose); break;
      case 5: i16(&p->vclose); break;
      case 6: f32(&p->utension); break;
      case 7: f32(&p->vtension); break;
      case 8: i16(&p->ustep); break;
      case 9: i16(&p->vstep); break;
      case 10: i16(&p->ucurve); break;
      case 11: i16(&p->vcurve); break;
      case 12: i16(&p->ubottom); break;
      case 13: i16(&p->utop); break;
      case 14: i16(&p->vbottom); break;
      case 15: i16(&p->vtop); break;
      case 16: i16(&p->field16); break;
      case 17: i16(&p->approx_type); break;
      case 18: i16int(&p->viewDep, true); break;
      case 19: f32(&p->spacial); break;
      case 20: f32(&p->curv_u); break;
      case 21: f32(&p->curv_v); break;
      case 22: i16(&p->recMin); break;
      case 23: i16(&p->recMax); break;
      case 24: i16int(&p->recursion, true); break;
      // If the stream ends early, the tags not reached keep the 0 they were allocated with.
      case 25:
        // Tags for the points read so far: none before field 3.
        for (long long k = 0; k < have && !dk_ended(s); ++k) i16(&p->taggedPoints[k]);
        break;
      default:
        // An unknown field has to be stepped over to find the next one; when that can't be done
        // the position is lost and the stream fails.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  return p;
}

// ---------------------------------------------------------------- ASCII

int DK_patchWriteAscii(DK_Stream* s, const DK_Patch* p, const char* indentation) {
  if (!s || !p) return 0;
  const char* i = indentation ? indentation : "";
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  // Writes the settings of one direction, with c as the first letter of each keyword. Closure, top
  // and bottom are words without a value, present when non-zero, so a uclose of 5 comes back as 1.
  // Mind the argument order: top comes before bottom, and swapped shorts would compile unnoticed.
  auto direction = [&](char c, int type, short points, short close, float tension, short step, short curve, short top,
                       short bottom) {
    dk_printf(s, "%s  %ctype     %s\n", i, c, dk_tableName(DK_SplineTypeName, DK_SPLINE_TYPES, type, 0, "patch type"));
    dk_printf(s, "%s  %cpoint    %hd\n", i, c, points);
    if (close) dk_printf(s, "%s  %cclose\n", i, c);
    dk_printf(s, "%s  %ctension  %*.*f\n", i, c, w, d, f(tension));
    dk_printf(s, "%s  %cstep     %hd\n", i, c, step);
    dk_printf(s, "%s  %ccurve    %hd\n", i, c, curve);
    if (top) dk_printf(s, "%s  %ctop\n", i, c);
    if (bottom) dk_printf(s, "%s  %cbottom\n", i, c);
  };
  dk_printf(s, "\n%spatch\n", i);
  dk_printf(s, "%s{\n", i);
  direction('u', p->utype, p->upoint, p->uclose, p->utension, p->ustep, p->ucurve, p->utop, p->ubottom);
  dk_printf(s, "\n");
  direction('v', p->vtype, p->vpoint, p->vclose, p->vtension, p->vstep, p->vcurve, p->vtop, p->vbottom);
  // The loops treat a negative count as 0, although the upoint and vpoint lines print it
  // unchanged.
  const short nu = p->upoint > 0 ? p->upoint : 0, nv = p->vpoint > 0 ? p->vpoint : 0;
  dk_printf(s, "\n%s  controlPoints\n", i);
  dk_printf(s, "%s  {\n", i);
  static const float zero[3] = {0, 0, 0};
  for (short u = 0; u < nu; ++u) {
    if (u > 0) dk_printf(s, "\n");
    for (short v = 0; v < nv; ++v) {
      // v runs fastest: with 4 × 5 points, (2,3) is entry 2 × 5 + 3 = 13. Without an array each
      // point is still listed, as zeros, so the number of lines matches the counts.
      const float* q = p->controlPoints ? p->controlPoints[static_cast<long long>(u) * nv + v] : zero;
      dk_printf(s, "%s    [%1hd,%1hd]  position  %*.*f  %*.*f  %*.*f\n", i, u, v, w, d, f(q[0]), w, d, f(q[1]), w, d,
                f(q[2]));
    }
  }
  dk_printf(s, "%s  }\n", i);
  dk_printf(s, "%s approx_type   %hd\n", i, p->approx_type);
  dk_printf(s, "%s viewDep\t%d\n", i, p->viewDep);
  dk_printf(s, "%s spacial\t%*.*f\n", i, w, d, f(p->spacial));
  dk_printf(s, "%s curv_u\t%*.*f\n", i, w, d, f(p->curv_u));
  dk_printf(s, "%s curv_v\t%*.*f\n", i, w, d, f(p->curv_v));
  dk_printf(s, "%s recMin\t%hd\n", i, p->recMin);
  dk_printf(s, "%s recMax\t%hd\n", i, p->recMax);
  dk_printf(s, "%s recursion\t%d\n", i, p->recursion);
  dk_printf(s, "\n%s  taggedPoints\n", i);
  dk_printf(s, "%s  {\n", i);
  for (short u = 0; u < nu; ++u) {
    if (u > 0) dk_printf(s, "\n");
    for (short v = 0; v < nv; ++v) {
      // Tags count only beside control points, the same rule as in the binary writer.
      const short t = p->taggedPoints && p->controlPoints ? p->taggedPoints[static_cast<long long>(u) * nv + v] : 0;
      dk_printf(s, "%s    [%1hd,%1hd]  tagged  %hd \n", i, u, v, t);
    }
  }
  dk_printf(s, "%s  }\n", i);
  dk_printf(s, "%s}\n", i);
  return 1;
}

// Takes keywords in whatever order they come and ignores unknown ones. Counts may even follow the
// blocks they size, which is why the array lengths are tracked apart from upoint and vpoint.
DK_Patch* DK_patchReadAscii(DK_Stream* s) {
  DK_Patch* p = DK_patchAllocate();
  if (!p || !s) return p;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(p, DK_patchDispose, [&](DK_Patch*) {
    DK_WordReader r(s);
    if (!r.next() || r.word != "{") return;
    long long points = 0;  // the length of controlPoints
    long long tags = 0;    // the length of taggedPoints
    // Arrays of upoint × vpoint entries, as far as the text could describe
    // them (a point line is longer than 8 bytes).
    auto wanted = [&]() -> long long {
      const long long n = patch_points(p);
      if (!dk_textCanHold(s, n, 8)) {
        dk_fail(s);
        return 0;
      }
      return n;
    };
    while (r.next() && r.word != "}") {
      // Copied because reading a value moves the reader on and replaces r.word, while w is still
      // compared afterwards.
      const std::string w = r.word;
      if (w == "utype") p->utype = r.next() ? DK_splineGetTypeByName(r.word.c_str()) : 0;
      else if (w == "vtype") p->vtype = r.next() ? DK_splineGetTypeByName(r.word.c_str()) : 0;
      else if (w == "upoint" || w == "vpoint") {
        const short n = r.int16();
        // Taken before the new count is stored, to tell whether the total changed. In a block from
        // DK_patchWriteAscii both counts precede the arrays, so no resizing happens there.
        const long long before = patch_points(p);
        (w == "upoint" ? p->upoint : p->vpoint) = n;
        // A count after the point blocks resizes them (entries kept in array order).
        if (patch_points(p) != before && (points || tags)) {
          // Entries keep their flat position, not their grid position. Growing 2 × 3 to 2 × 4
          // copies 6 entries and leaves 2 zeroed, and the point once at (1,0), entry 3, is now at
          // (0,3).
          const long long m = wanted();
          if (p->controlPoints) {
            auto* fresh = m > 0 ? static_cast<float(*)[3]>(dk_calloc(static_cast<std::size_t>(m), sizeof(float[3]))) : nullptr;
            if (fresh) std::memcpy(fresh, p->controlPoints, sizeof(float[3]) * static_cast<std::size_t>(points < m ? points : m));
            std::free(p->controlPoints);
            p->controlPoints = fresh;
            points = fresh ? m : 0;
          }
          // Handled with its own length, since a text may give one block without the other.
          if (p->taggedPoints) {
            auto* fresh = m > 0 ? static_cast<short*>(dk_calloc(static_cast<std::size_t>(m), sizeof(short))) : nullptr;
            if (fresh) std::memcpy(fresh, p->taggedPoints, sizeof(short) * static_cast<std::size_t>(tags < m ? tags : m));
            std::free(p->taggedPoints);
            p->taggedPoints = fresh;
            tags = fresh ? m : 0;
          }
        }
      } else if (w == "ustep") p->ustep = r.int16();
      else if (w == "vstep") p->vstep = r.int16();
      else if (w == "ucurve") p->ucurve = r.int16();
      else if (w == "vcurve") p->vcurve = r.int16();
      else if (w == "approx_type") p->approx_type = r.int16();
      else if (w == "recMin") p->recMin = r.int16();
      else if (w == "recMax") p->recMax = r.int16();
      else if (w == "uclose") p->uclose = 1;
      else if (w == "vclose") p->vclose = 1;
      else if (w == "ubottom") p->ubottom = 1;
      else if (w == "vbottom") p->vbottom = 1;
      else if (w == "utop") p->utop = 1;
      else if (w == "vtop") p->vtop = 1;
      else if (w == "utension") p->utension = r.real();
      else if (w == "vtension") p->vtension = r.real();
      else if (w == "spacial") p->spacial = r.real();
      else if (w == "curv_u") p->curv_u = r.real();
      else if (w == "curv_v") p->curv_v = r.real();
      else if (w == "viewDep") p->viewDep = r.int32() != 0;
      else if (w == "recursion") p->recursion = r.int32() != 0;
      else if (w == "controlPoints") {
        std::free(p->controlPoints);
        const long long n = wanted();
        p->controlPoints = n ? static_cast<float(*)[3]>(dk_calloc(static_cast<std::size_t>(n), sizeof(float[3]))) : nullptr;
        points = p->controlPoints ? n : 0;
        // Ends the outer loop when the text runs out; the length check after it still runs.
        if (!r.next()) break;
        if (r.word != "{") {
          // A keyword without a block: the word is handed back so the outer loop can treat it as
          // the next keyword, and the array stays zeroed.
          r.hold();
          continue;
        }
        // Starts at -1 because each "[u,v]" word advances it before its position is read. The
        // indexes in the brackets aren't used; entries are placed in the order they appear.
        long long at = -1;
        float scratch[3];
        while (r.next() && r.word != "}") {
          if (r.word[0] == '[') {
            ++at;
          } else if (r.word == "position") {
            // Surplus points, or a position before the first bracket, go to scratch: their three
            // numbers must still be consumed.
            float* q = at >= 0 && at < points ? p->controlPoints[at] : scratch;
            for (int k = 0; k < 3; ++k) q[k] = r.real();
          }
        }
      } else if (w == "taggedPoints") {
        std::free(p->taggedPoints);
        const long long n = wanted();
        p->taggedPoints = n ? static_cast<short*>(dk_calloc(static_cast<std::size_t>(n), sizeof(short))) : nullptr;
        tags = p->taggedPoints ? n : 0;
        if (!r.next()) break;
        if (r.word != "{") {
          r.hold();
          continue;
        }
        // Here the "tagged" words are counted rather than the brackets, so the index starts at 0
        // and moves on after each value.
        long long at = 0;
        while (r.next() && r.word != "}") {
          if (r.word != "tagged") continue;
          const short v = r.int16();
          if (at < tags) p->taggedPoints[at] = v;
          ++at;
        }
      }
    }
    // Arrays hold upoint × vpoint entries or don't exist.
    const long long n = patch_points(p);
    if (points != n) std::free(p->controlPoints), p->controlPoints = nullptr;
    if (tags != n) std::free(p->taggedPoints), p->taggedPoints = nullptr;
  });
}
