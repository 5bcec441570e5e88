// The debug listing "debugstr.txt": the writer every listing line goes
// through, the offset lines of the class readers, and the listings of the
// compound field types.
#include <cstdarg>

#include "translator/importers/strata/strata_import.h"

// Writes the text listing, and nothing at all when stra.debug holds no file. Strata_Debug is the
// one place here that touches the file, so the functions for compound types only format fields and
// pass them on, from key frame to shader record to vector or matrix. The labels and their order
// make up the listing's format, and the functions keep no state of their own besides the shared
// file pointer.
void Strata_Debug(const char* format, ...) {
  if (!stra.debug) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stra.debug, format, ap);
  va_end(ap);
}

// The test is repeated here so that the stream is not asked for its offset when there is no
// listing. The cast matches %d, which takes an int whatever type Offset returns.
void Strata_Offset_Line(Strata_Stream& s, const char* class_name) {
  if (stra.debug) Strata_Debug("%s: offset %d\n", class_name, static_cast<int>(s.Offset()));
}

void Output_Vector2d(const Vector2d& v) { Strata_Debug("%f %f\n", double(v.x), double(v.y)); }

void Output_Vector3d(const Vector3d& v) { Strata_Debug("%f %f %f\n", double(v.x), double(v.y), double(v.z)); }

void Output_Matrix512(const Matrix512& m) {
  // Leaving early saves twenty calls that would each find no file: sixteen values and four line
  // ends.
  if (!stra.debug) return;
  for (int row = 0; row < 4; ++row) {
    // The sixteen values are stored row after row, so row 2, column 1 is m[9].
    for (int col = 0; col < 4; ++col) Strata_Debug("%f ", double(m.m[row * 4 + col]));
    Strata_Debug("\n");
  }
}

void Output_MappingParameters(const MappingParameters& m) {
  Strata_Debug("horizontalRepetitions: %d\n", m.horizontalRepetitions);
  Strata_Debug("verticalRepetitions: %d\n", m.verticalRepetitions);
  Strata_Debug("depthRepetitions: %d\n", m.depthRepetitions);
  Strata_Debug("horizontalScale: %f\n", double(m.horizontalScale));
  Strata_Debug("verticalScale: %f\n", double(m.verticalScale));
  Strata_Debug("depthScale: %f\n", double(m.depthScale));
  Strata_Debug("style: %d\n", m.style);
  Strata_Debug("tiling: %d\n", m.tiling);
}

void Output_CameraState(const CameraState& c) {
  Strata_Debug("time: %d\n", c.time);
  Strata_Debug("version: %d\n", c.version);
  Strata_Debug("viewstate.focalLength: %f\n", double(c.focalLength));
  Strata_Debug("viewstate.scale: %f\n", double(c.scale));
  Strata_Debug("viewCenter: h:%d v:%d\n", c.viewCenter.h, c.viewCenter.v);
  // The label has no line end of its own because Output_Vector3d finishes the line.
  Strata_Debug("viewFrom: ");
  Output_Vector3d(c.viewFrom);
  Strata_Debug("viewTowards: ");
  Output_Vector3d(c.viewTowards);
  Strata_Debug("viewUp: ");
  Output_Vector3d(c.viewUp);
  Strata_Debug("viewID: %d\n", c.viewID);
  Strata_Debug("orientation: %d\n", c.orientation);
  const Rect& r = c.windowBounds;
  // The casts print the low 16 bits of each edge as a signed number, so a stored 0xFFF6 is listed
  // as -10.
  Strata_Debug("windowBounds: top:%d left:%d bottom:%d right:%d\n", static_cast<std::int16_t>(r.top),
               static_cast<std::int16_t>(r.left), static_cast<std::int16_t>(r.bottom),
               static_cast<std::int16_t>(r.right));
  Strata_Debug("windowRenderer: %d\n", c.windowRenderer);
  Strata_Debug("apertureRadius: %f\n", double(c.apertureRadius));
  Strata_Debug("depthOfField: %f\n", double(c.depthOfField));
}

void Output_ShaderRecord(const ShaderRecord& r) {
  Strata_Debug("theShader: %d\n", r.theShader);
  Strata_Debug("theShaderOrigin: ");
  Output_Vector3d(r.theShaderOrigin);
  Strata_Debug("theShaderTransform: \n");
  Output_Matrix512(r.theShaderTransform);
  Strata_Debug("hasMappingRecord: %d\n", r.hasMappingRecord);
  Strata_Debug("filled: %d\n", r.filled);
  Strata_Debug("defaults:");
  // The mapping values are listed only when the record says it has them.
  if (r.hasMappingRecord) Output_MappingParameters(r.defaults);
}

void Output_KeyFrame(const KeyFrame& k) {
  Strata_Debug("Time: %d\n", k.Time);
  Strata_Debug("Origin: ");
  Output_Vector3d(k.Origin);
  Strata_Debug("Transform: \n");
  Output_Matrix512(k.Transform);
  Strata_Debug("easeIn: %f\n", double(k.easeIn));
  Strata_Debug("easeOut: %f\n", double(k.easeOut));
  Strata_Debug("weight: %f\n", double(k.weight));
  Strata_Debug("ContinuityOrder: %d\n", k.ContinuityOrder);
  Strata_Debug("isAlive: %d\n", k.isAlive);
  Strata_Debug("doLinearInterpolate: %d\n", k.doLinearInterpolate);
  // The count is taken from the vector, so it agrees with the records listed below it, which are
  // numbered from 0.
  Strata_Debug("numShaderRecords: %d\n", static_cast<int>(k.shaders.size()));
  for (std::size_t i = 0; i < k.shaders.size(); ++i) {
    Strata_Debug("Shader Record %d: \n", static_cast<int>(i));
    Output_ShaderRecord(k.shaders[i]);
  }
}
