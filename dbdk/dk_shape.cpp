// Shape files: header, model prototype, geometry tag, base geometry and shapes.
#include "dbdk/dk_shape.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_prototype.h"

// Null marks a type that has no shape body. The writer then stops after the prototype, and the
// reader clears the model's shapes without reading.
const char* DK_shapeTagOf(int type) {
  switch (type) {
    case DK_MODEL_PATCH: return "PTCH";
    case DK_MODEL_FACE: return "FACE";
    case DK_MODEL_MESH: return "MESH";
    case DK_MODEL_SPLINE: return "SPLN";
    case DK_MODEL_NURBS_CRV: return "NCRV";
    case DK_MODEL_NURBS_SRF: return "NSRF";
    default: return nullptr;
  }
}

// Writes the header, the prototype, the type's tag, the base geometry if there is one, the shape
// count and the shapes. DK_fdmodelReadShapeBinaryFile follows the same order, so the two have to
// change together.
int DK_modelWriteShapeBinaryStream(DK_Stream* s, const DK_Model* m) {
  if (!s || !m) return 0;
  DK_newheaderWriteBinary(s, DK_MAGIC_SHAPE, nullptr);
  DK_Prototype* proto = nullptr;
  const DK_Prototype_Guard guard{&proto};  // a shortage that unwinds too
  if (!DK_prototypeInitModel(&proto, 1)) return 0;
  DK_prototypeWrite(s, proto);
  int ok = 1;
  if (const char* tag = DK_shapeTagOf(m->type)) {
    dk_writeTag(s, tag);
    if (m->definition) {
      // A negative number where the count would stand announces a base geometry; -2 says that the
      // shape value comes before it.
      dk_writeI16(s, -2);
      dk_writeI16(s, m->shapeValue);
      DK_geometryWriteBinary(s, m->type, m->definition, proto);
    }
    // The count is a signed 16-bit number, so 40000 shapes are written as 32767. A larger count
    // would wrap to a negative one, which the reader takes for the base geometry mark.
    const int n = m->shapes && m->nbShapes > 0 ? (m->nbShapes > 32767 ? 32767 : m->nbShapes) : 0;
    dk_writeI16(s, static_cast<std::int16_t>(n));
    for (int i = 0; i < n && ok; ++i) ok = DK_geometryWriteBinary(s, m->type, m->shapes[i], proto);
  }
  return ok && s->pos < s->writeLimit ? 1 : 0;
}

// In piped mode the shape goes to SI_pipe and the name is not used. Otherwise the file is built in
// memory first, so a failed write never reaches the disk.
int DK_modelWriteShapeBinaryFile(const char* baseName, const DK_Model* m) {
  if (!baseName || !m) return 0;
  if (SI_pipedFiles && SI_pipe) return DK_modelWriteShapeBinaryStream(SI_pipe, m);
  DK_Stream s;
  if (!DK_modelWriteShapeBinaryStream(&s, m)) return 0;
  return DK_streamSave(s, (std::string(baseName) + ".shp").c_str()) ? 1 : 0;
}

namespace {

// Packs four characters with the first in the highest byte: "PTCH" gives 0x50544348.
std::int32_t shp_tag_value(const char* t) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(t[i]);
  return static_cast<std::int32_t>(v);
}

// Needs the type the shapes were made with and the old nbShapes, which it leaves for the caller to
// set.
void shp_release_shapes(DK_Model* m) {
  for (int i = 0; m->shapes && i < m->nbShapes; ++i) DK_geometryDispose(m->type, &m->shapes[i]);
  std::free(m->shapes);
  m->shapes = nullptr;
}

// The shape weight curves are one per shape: their arrays follow the count.
bool shp_resize_shape_curves(DK_Model* m, int n) {
  // A model without weight curves needs no arrays. If either array exists, both are rebuilt with n
  // slots.
  if (!m->shapeFcurves && !m->activeShapeFcurves) return true;
  const int old = m->nbShapes > 0 ? m->nbShapes : 0;
  DK_Fcurve** curves = n > 0 ? static_cast<DK_Fcurve**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_Fcurve*))) : nullptr;
  DK_ActFcurve* slots =
      n > 0 ? static_cast<DK_ActFcurve*>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_ActFcurve))) : nullptr;
  // Both arrays are obtained before the model is touched, so a shortage leaves its curves as they
  // were.
  if (n > 0 && (!curves || !slots)) {
    std::free(curves);
    std::free(slots);
    return false;
  }
  // Going from 3 shapes to 2 moves curves 0 and 1 and disposes of curve 2; going from 3 to 4
  // leaves slot 3 zeroed.
  for (int i = 0; i < old; ++i) {
    if (i < n) {
      if (m->shapeFcurves) curves[i] = m->shapeFcurves[i];
      if (m->activeShapeFcurves) slots[i] = m->activeShapeFcurves[i];
    } else {
      if (m->shapeFcurves) DK_fcurveDispose(&m->shapeFcurves[i]);
      if (m->activeShapeFcurves) DK_fcurveDispose(&m->activeShapeFcurves[i].fcurve);
    }
  }
  // Only the old arrays go: the curves kept now belong to the new ones.
  std::free(m->shapeFcurves);
  std::free(m->activeShapeFcurves);
  m->shapeFcurves = curves;
  m->activeShapeFcurves = slots;
  return true;
}

}  // namespace

int DK_fdmodelReadShapeBinaryFile(DK_Stream* s, DK_Model* m) {
  if (!s || !m) return 0;
  const char* want = DK_shapeTagOf(m->type);
  if (!want) {
    // Runs before nbShapes is cleared, since it takes the old number of curves from there.
    shp_resize_shape_curves(m, 0);
    shp_release_shapes(m);
    m->nbShapes = 0;
    return 1;
  }
  std::int32_t tag = DK_headerReadBinary(s, nullptr, nullptr);
  DK_Prototype* proto = nullptr;
  const DK_Prototype_Guard guard{&proto};  // a shortage that unwinds too
  if (tag == DK_tag("PROT")) {
    proto = DK_prototypeRead(s);
    // Cleared first, so a failed read can't leave a tag that matches.
    tag = 0;
    dk_readI32(s, &tag);
  }
  // Bodies of another type would be read as this type's: compare first.
  if (dk_ended(s) || tag != shp_tag_value(want)) {
    return 0;
  }
  // Everything is read aside and taken into the model only when the whole
  // file could be followed.
  std::int16_t count = 0;
  dk_readI16(s, &count);
  bool haveBase = false, haveValue = false;
  std::int16_t value = 0;
  void* base = nullptr;
  // A count of 0 or more means the file has no base geometry, and the model keeps its own. After a
  // base, the real count follows.
  if (count < 0) {
    if (count == -2) haveValue = dk_readI16(s, &value);
    base = DK_geometryReadBinary(s, m->type, proto);
    haveBase = true;
    count = 0;
    dk_readI16(s, &count);
  }
  std::vector<void*> shapes;
  // A count that can't fit in the rest of the stream reads nothing; the size comparison below then
  // rejects the file.
  if (count > 0 && dk_fits(s, count, 1)) {
    for (int i = 0; i < count && !dk_ended(s); ++i) shapes.push_back(DK_geometryReadBinary(s, m->type, proto));
  }
  const bool whole = !s->failed && !s->hitEnd && static_cast<int>(shapes.size()) == (count > 0 ? count : 0);
  void** array = nullptr;
  if (whole && !shapes.empty()) {
    array = static_cast<void**>(dk_calloc(shapes.size(), sizeof(void*)));
    if (array) std::memcpy(array, shapes.data(), shapes.size() * sizeof(void*));
  }
  // The curve resize stands last because it changes the model: it runs only when everything else
  // has succeeded.
  if (!whole || (!shapes.empty() && !array) || !shp_resize_shape_curves(m, static_cast<int>(shapes.size()))) {
    DK_geometryDispose(m->type, &base);
    for (void*& g : shapes) DK_geometryDispose(m->type, &g);
    std::free(array);
    return 0;
  }
  if (haveBase) {
    DK_geometryDispose(m->type, &m->definition);
    m->definition = base;
    if (haveValue) m->shapeValue = value;
  }
  // The old shapes are released while nbShapes still counts them; the new count is set afterwards.
  shp_release_shapes(m);
  m->shapes = array;
  m->nbShapes = static_cast<int>(shapes.size());
  return 1;
}

int DK_modelReadShapeBinaryFile(DK_Model* m) {
  if (!m || !m->shapeName) return 0;
  DK_Stream s;
  if (!DK_streamLoad((std::string(m->shapeName) + ".shp").c_str(), &s)) return 0;
  return DK_fdmodelReadShapeBinaryFile(&s, m);
}
