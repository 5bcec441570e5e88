// Global options: one table of every option and member (its answer on a
// fresh scene, a setting, its answer afterwards), and the checks, range
// errors and list rules of Lx_Option and Lx_Inquire_Option.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_test_support.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/scene/collision_services.h"
#include "toolkit/scene/geometry_services.h"
#include "toolkit/scene/mesh_record.h"
#include "toolkit/scene/option_groups.h"

using namespace scene_test;

namespace {

// What an inquiry writes through its result address.
struct Answer {
  // Selects which fields below hold the answer. The comparison and the text look only at those
  // fields, so the rest may keep their zero defaults.
  enum Kind { token, integer, real, pair, colour, triple, pointer } kind;
  LdToken t = nullptr;
  // An integer uses the first element, a pair the first two and a triple all three. The floats
  // below work the same way for a real and a colour.
  std::int32_t i[3] = {0, 0, 0};
  float f[3] = {0, 0, 0};
  const void* p = nullptr;
};
// These builders fill Answer by position, in the order kind, t, i, f, p, so the fields must keep
// that order. Empty braces skip an array: F(2.5f) leaves i at zeros and puts 2.5 in f[0].
Answer T(LdToken t) { return {Answer::token, t}; }
Answer N(std::int32_t v) { return {Answer::integer, nullptr, {v}}; }
Answer F(float v) { return {Answer::real, nullptr, {}, {v}}; }
Answer P(std::int32_t a, std::int32_t b) { return {Answer::pair, nullptr, {a, b}}; }
Answer N3(std::int32_t a, std::int32_t b, std::int32_t c) { return {Answer::triple, nullptr, {a, b, c}}; }
Answer C(float r, float g, float b) { return {Answer::colour, nullptr, {}, {r, g, b}}; }
Answer Ptr(const void* p) { return {Answer::pointer, nullptr, {}, {}, p}; }

std::string text(const Answer& a) {
  switch (a.kind) {
    case Answer::token: return a.t ? LX_Token_Text(a.t) : "(null)";
    case Answer::integer: return std::to_string(a.i[0]);
    case Answer::real: return std::to_string(a.f[0]);
    case Answer::pair: return std::to_string(a.i[0]) + "," + std::to_string(a.i[1]);
    case Answer::triple: return std::to_string(a.i[0]) + "," + std::to_string(a.i[1]) + "," + std::to_string(a.i[2]);
    case Answer::colour:
      return std::to_string(a.f[0]) + " " + std::to_string(a.f[1]) + " " + std::to_string(a.f[2]);
    case Answer::pointer: return a.p ? "pointer" : "null";
  }
  // Reached only when kind holds none of the enumerators; it gives the function a return value on
  // that path too.
  return "";
}

// The answer read back from the buffer in the shape of want.
Answer read(const Answer& want, const unsigned char* buf) {
  // Starting from a copy carries over the kind and the unused fields. The bytes for this kind then
  // replace the expected value, so nothing of it is left in the part that is compared.
  Answer got = want;
  // The sizes are what the inquiry is expected to write: 4 bytes for each integer or float, so 8
  // for a pair and 12 for a triple or a colour, and a whole pointer for a token or an address.
  // memcpy reads the raw bytes without casting the buffer to another type.
  switch (want.kind) {
    case Answer::token: std::memcpy(&got.t, buf, sizeof got.t); break;
    case Answer::integer: std::memcpy(got.i, buf, 4); break;
    case Answer::pair: std::memcpy(got.i, buf, 8); break;
    case Answer::triple: std::memcpy(got.i, buf, 12); break;
    case Answer::real: std::memcpy(got.f, buf, 4); break;
    case Answer::colour: std::memcpy(got.f, buf, 12); break;
    case Answer::pointer: std::memcpy(&got.p, buf, sizeof got.p); break;
  }
  return got;
}

// Fixture that builds option lists from C++ values and runs them through the list forms of the two
// calls. Numbers travel in a list as addresses, so the helpers below store a value in the fixture
// and return where it lives, while tokens go into the list directly. Inquiries write to one shared
// buffer that is decoded afterwards.
class Options : public SceneTest {
 protected:
  // Values live here for the lists that point at them.
  std::deque<std::int32_t> ints_;
  // A deque does not move its elements when it grows at the end, so addresses handed out earlier
  // stay good while a test adds more values. A plain vector could reallocate and leave the earlier
  // lists pointing at freed memory.
  std::deque<float> floats_;
  // The list receives the address of the inner vector's data. That vector is never resized after
  // it is stored, so the address holds until the fixture is destroyed.
  std::deque<std::vector<std::int32_t>> arrays_;
  std::deque<std::vector<float>> float_arrays_;
  // One result buffer for every inquiry made through ask, aligned and large enough for each shape
  // that Answer can describe. When a list names it twice, the later answer overwrites the earlier
  // one.
  alignas(16) unsigned char result_[64] = {};

  // Every call stores a new element, so two equal numbers in one list still have separate
  // addresses. The value lives until the end of the test, which lets table rows be built first and
  // used later.
  const void* I(std::int32_t v) { return &ints_.emplace_back(v); }
  const void* Fv(float v) { return &floats_.emplace_back(v); }
  const void* A(std::vector<std::int32_t> v) { return arrays_.emplace_back(std::move(v)).data(); }
  const void* FA(std::vector<float> v) { return float_arrays_.emplace_back(std::move(v)).data(); }
  const void* R() { return result_; }

  // Returns the status of the call, where 0 is success. The words carry no Lt_CMDEND, unlike the
  // direct Lx_Option calls, because the end of the list closes it.
  int set(std::initializer_list<const void*> words) {
    LX_Arg_List list(words);
    return LX_Option_List(list);
  }
  int ask(std::initializer_list<const void*> words) {
    // The fill keeps an answer from an earlier inquiry from passing as a new one. A 4-byte integer
    // that is not written reads as 0xEEEEEEEE, which is -286331154 and matches no expected value.
    std::memset(result_, 0xEE, sizeof result_);
    LX_Arg_List list(words);
    return LX_Inquire_Option_List(list);
  }
  // The same inquiry for word lists kept in a vector, as the table rows do. A braced list picks
  // the overload above.
  int ask(const std::vector<const void*>& words) {
    std::memset(result_, 0xEE, sizeof result_);
    LX_Arg_List list{std::span<const void* const>(words)};
    return LX_Inquire_Option_List(list);
  }
  // The shape supplies the kind to decode; its values play no part in the answer, since the
  // decoded bytes replace them.
  Answer answer(const Answer& shape) const { return read(shape, result_); }
  float f_answer() const {
    float v;
    std::memcpy(&v, result_, 4);
    return v;
  }
  std::int32_t i_answer(int at = 0) const {
    std::int32_t v;
    std::memcpy(&v, result_ + 4 * at, 4);
    return v;
  }
  LdToken t_answer() const {
    LdToken t;
    std::memcpy(&t, result_, sizeof t);
    return t;
  }
  // Gives each table row a toolkit without the settings of the row before. The filter and ewa rows
  // show the need: both change the same override, and both first expect Lt_DISABLED. Capture is
  // started again after initialization so that the row's reports are collected.
  void fresh_toolkit() {
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture(capture);
  }
};

// Answers of different kinds are never equal. Tokens and pointers are compared by address and
// floats exactly, which works because the expected literals have the same single precision as the
// stored values. A value that was rounded or converted on the way would fail.
bool same(const Answer& a, const Answer& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Answer::token: return a.t == b.t;
    case Answer::integer: return a.i[0] == b.i[0];
    case Answer::pair: return a.i[0] == b.i[0] && a.i[1] == b.i[1];
    case Answer::triple: return a.i[0] == b.i[0] && a.i[1] == b.i[1] && a.i[2] == b.i[2];
    case Answer::real: return a.f[0] == b.f[0];
    case Answer::colour: return a.f[0] == b.f[0] && a.f[1] == b.f[1] && a.f[2] == b.f[2];
    case Answer::pointer: return a.p == b.p;
  }
  return false;
}

// Only the address of this function matters: the table stores it as the custom callback and
// expects the same address back.
int custom_renderer(void*) { return 0; }

// Every row runs the same cycle on a new toolkit: ask for the default, set a value, ask again. To
// cover a new option, add a row whose set value differs from the default, or the second inquiry
// proves nothing about the setting.
TEST_F(Options, EveryOptionAndMemberAnswersItsDefaultAndWhatWasSet) {
  struct Row {
    std::string name;
    std::vector<const void*> ask;  // the inquiry, with R() where the answer goes
    Answer fresh;
    std::vector<const void*> set;
    Answer after;
  };
  // The render level rows pass this address twice. The inquiry writes the mode first and the
  // requested member second, so the member is what remains in the buffer. This relies on answers
  // being written in list order.
  const void* r = R();
  // Builds the row for a plain on/off option and sets the opposite of its default. With
  // sw(Lt_QUIET, false) the row expects Lt_OFF, sets Lt_ON and expects Lt_ON. The row takes its
  // name from the token's own text.
  const auto sw = [&](LdToken t, bool fresh_on) {
    return Row{LX_Token_Text(t), {t, Lt_ENABLED, r}, T(fresh_on ? Lt_ON : Lt_OFF),
               {t, Lt_ENABLED, fresh_on ? Lt_OFF : Lt_ON}, T(fresh_on ? Lt_OFF : Lt_ON)};
  };
  // Some rows expect something other than what they set. The render params row sets 4, 5, 6 with
  // Lt_ZBUFFER and still reads three zeros. A time tolerance of 0 comes back as 1e-10. The step
  // size row must also turn on Lt_USERSPECIFIEDSTEPSIZE, since the step alone is not taken. The
  // rows for the iris maximum and the custom words set the matching mode in the same list.
  std::vector<Row> rows = {
      sw(Lt_ASSUMECOMPLEX, false), sw(Lt_BUMPMAPPING, true), sw(Lt_CLIPPING, false),
      sw(Lt_COMPUTEAUTOREFLECTMAPS, true), sw(Lt_FASTWIREFRAME, false), sw(Lt_LINECLIPPING, false),
      sw(Lt_PREVIEWMODE, false), sw(Lt_QUIET, false), sw(Lt_SAVETEMPMESHES, true), sw(Lt_SHADOWS, true),
      sw(Lt_SHOWBOUNDINGBOXES, false), sw(Lt_SHOWNURBBOUNDINGBOXES, false), sw(Lt_TRANSPARENCY, true),
      sw(Lt_USEPOSTAGESTAMP, false), sw(Lt_USETRIANG2, false), sw(Lt_VERBOSEPARSING, false),
      {"culling", {Lt_CULLING, r}, T(Lt_OFF), {Lt_CULLING, Lt_BACK}, T(Lt_BACK)},
      {"field", {Lt_FIELD, r}, T(Lt_OFF), {Lt_FIELD, Lt_LOWER}, T(Lt_LOWER)},
      {"shading", {Lt_SHADING, r}, T(Lt_SMOOTH), {Lt_SHADING, Lt_GOURAUD}, T(Lt_GOURAUD)},
      {"confirm overwrites", {Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"confirm shadow maps", {Lt_CONFIRM, Lt_SHADOWMAPS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_CONFIRM, Lt_SHADOWMAPS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"confirm reflection maps", {Lt_CONFIRM, Lt_AUTOREFLECTMAPS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_CONFIRM, Lt_AUTOREFLECTMAPS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"render count", {Lt_AUTOREFLECTMAPRENDERCOUNT, r}, N(1), {Lt_AUTOREFLECTMAPRENDERCOUNT, I(3)}, N(3)},
      {"resolution", {Lt_RESOLUTION, r}, P(-1, -1), {Lt_RESOLUTION, A({320, 200})}, P(320, 200)},
      {"antialias", {Lt_ANTIALIAS, Lt_ENABLED, r}, T(Lt_OFF), {Lt_ANTIALIAS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"oversample", {Lt_ANTIALIAS, Lt_OVERSAMPLE, r}, P(1, 4), {Lt_ANTIALIAS, Lt_OVERSAMPLE, A({3, 2})}, P(3, 2)},
      {"normals", {Lt_SHOWNORMALS, Lt_ENABLED, r}, T(Lt_OFF), {Lt_SHOWNORMALS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"normals scale", {Lt_SHOWNORMALS, Lt_SCALE, r}, F(1), {Lt_SHOWNORMALS, Lt_SCALE, Fv(2.5f)}, F(2.5f)},
      {"normals colour", {Lt_SHOWNORMALS, Lt_COLOR, r}, C(1, 1, 1),
       {Lt_SHOWNORMALS, Lt_COLOR, Lt_RGB, FA({0.5f, 0, 1})}, C(0.5f, 0, 1)},
      {"tangents", {Lt_SHOWTANGENTS, Lt_ENABLED, r}, T(Lt_OFF), {Lt_SHOWTANGENTS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"tangents scale", {Lt_SHOWTANGENTS, Lt_SCALE, r}, F(1), {Lt_SHOWTANGENTS, Lt_SCALE, Fv(0.25f)}, F(0.25f)},
      {"tangents colour", {Lt_SHOWTANGENTS, Lt_COLOR, r}, C(1, 1, 1),
       {Lt_SHOWTANGENTS, Lt_COLOR, Lt_RGB, FA({0, 1, 0})}, C(0, 1, 0)},
      {"texturing", {Lt_TEXTURE, Lt_ENABLED, r}, T(Lt_ON), {Lt_TEXTURE, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"compress", {Lt_TEXTURE, Lt_COMPRESSMIPMAP, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_TEXTURE, Lt_COMPRESSMIPMAP, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"preload", {Lt_TEXTURE, Lt_PRELOAD, Lt_ENABLED, r}, T(Lt_OFF), {Lt_TEXTURE, Lt_PRELOAD, Lt_ENABLED, Lt_ON},
       T(Lt_ON)},
      {"save mip", {Lt_TEXTURE, Lt_SAVEMIPMAP, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_TEXTURE, Lt_SAVEMIPMAP, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"filter", {Lt_TEXTURE, Lt_FILTEROVERRIDE, r}, T(Lt_DISABLED), {Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_MIPMAP},
       T(Lt_MIPMAP)},
      {"ewa", {Lt_TEXTURE, Lt_FILTEROVERRIDE, r}, T(Lt_DISABLED),
       {Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_EWA, Lt_EWACLAMP, I(7)}, T(Lt_EWA)},
      {"render level", {Lt_RENDERLEVEL, r}, T(Lt_ZSCANLINE), {Lt_RENDERLEVEL, Lt_PAINTERS}, T(Lt_PAINTERS)},
      {"render params", {Lt_RENDERLEVEL, r, Lt_PARAMS, r}, N3(0, 0, 0),
       {Lt_RENDERLEVEL, Lt_ZBUFFER, Lt_PARAMS, A({4, 5, 6})}, N3(0, 0, 0)},
      {"processing", {Lt_RENDERLEVEL, r, Lt_PROCESSINGMODE, r}, T(Lt_DEFERRED),
       {Lt_RENDERLEVEL, Lt_ZSCANLINE, Lt_PROCESSINGMODE, Lt_PREPROCESS}, T(Lt_PREPROCESS)},
      {"custom callback", {Lt_RENDERLEVEL, r, Lt_CUSTOMCBPTR, r}, Ptr(nullptr),
       {Lt_RENDERLEVEL, Lt_CUSTOM, Lt_CUSTOMCBPTR, reinterpret_cast<const void*>(&custom_renderer)},
       Ptr(reinterpret_cast<const void*>(&custom_renderer))},
      {"custom word 1", {Lt_RENDERLEVEL, r, Lt_CUSTOMPARAM1, r}, N(0),
       {Lt_RENDERLEVEL, Lt_CUSTOM, Lt_CUSTOMPARAM1, I(-5)}, N(-5)},
      {"custom word 2", {Lt_RENDERLEVEL, r, Lt_CUSTOMPARAM2, r}, N(0),
       {Lt_RENDERLEVEL, Lt_CUSTOM, Lt_CUSTOMPARAM2, I(9)}, N(9)},
      {"iris maximum", {Lt_RENDERLEVEL, r, Lt_MAXPOLYGONS, r}, N(10000),
       {Lt_RENDERLEVEL, Lt_IRISPIPE, Lt_MAXPOLYGONS, I(500)}, N(500)},
      {"cone", {Lt_SUBDIVISIONS, Lt_CONE, Lt_USUBDIV, r}, N(6), {Lt_SUBDIVISIONS, Lt_CONE, Lt_USUBDIV, I(9)}, N(9)},
      {"cylinder", {Lt_SUBDIVISIONS, Lt_CYLINDER, Lt_USUBDIV, r}, N(6),
       {Lt_SUBDIVISIONS, Lt_CYLINDER, Lt_USUBDIV, I(8)}, N(8)},
      {"disc", {Lt_SUBDIVISIONS, Lt_DISC, Lt_USUBDIV, r}, N(6), {Lt_SUBDIVISIONS, Lt_DISC, Lt_USUBDIV, I(5)}, N(5)},
      {"nurb patch u", {Lt_SUBDIVISIONS, Lt_NURBPATCH, Lt_USUBDIV, r}, N(7),
       {Lt_SUBDIVISIONS, Lt_NURBPATCH, Lt_USUBDIV, I(3)}, N(3)},
      {"nurb patch v", {Lt_SUBDIVISIONS, Lt_NURBPATCH, Lt_VSUBDIV, r}, N(7),
       {Lt_SUBDIVISIONS, Lt_NURBPATCH, Lt_VSUBDIV, I(4)}, N(4)},
      {"patch u", {Lt_SUBDIVISIONS, Lt_PATCH, Lt_USUBDIV, r}, N(6), {Lt_SUBDIVISIONS, Lt_PATCH, Lt_USUBDIV, I(10)},
       N(10)},
      {"patch v", {Lt_SUBDIVISIONS, Lt_PATCH, Lt_VSUBDIV, r}, N(6), {Lt_SUBDIVISIONS, Lt_PATCH, Lt_VSUBDIV, I(11)},
       N(11)},
      {"sphere u", {Lt_SUBDIVISIONS, Lt_SPHERE, Lt_USUBDIV, r}, N(6),
       {Lt_SUBDIVISIONS, Lt_SPHERE, Lt_USUBDIV, I(12)}, N(12)},
      {"sphere v", {Lt_SUBDIVISIONS, Lt_SPHERE, Lt_VSUBDIV, r}, N(6),
       {Lt_SUBDIVISIONS, Lt_SPHERE, Lt_VSUBDIV, I(13)}, N(13)},
      {"superquadric u", {Lt_SUBDIVISIONS, Lt_SUPERQUADRIC, Lt_USUBDIV, r}, N(15),
       {Lt_SUBDIVISIONS, Lt_SUPERQUADRIC, Lt_USUBDIV, I(16)}, N(16)},
      {"superquadric v", {Lt_SUBDIVISIONS, Lt_SUPERQUADRIC, Lt_VSUBDIV, r}, N(15),
       {Lt_SUBDIVISIONS, Lt_SUPERQUADRIC, Lt_VSUBDIV, I(17)}, N(17)},
      {"swept", {Lt_SUBDIVISIONS, Lt_SWEPTCYL, Lt_PATH, r}, N(1), {Lt_SUBDIVISIONS, Lt_SWEPTCYL, Lt_PATH, I(2)},
       N(2)},
      {"revolve path", {Lt_SUBDIVISIONS, Lt_REVOLVE, Lt_PATH, r}, N(10),
       {Lt_SUBDIVISIONS, Lt_REVOLVE, Lt_PATH, I(20)}, N(20)},
      {"revolve contour", {Lt_SUBDIVISIONS, Lt_REVOLVE, Lt_CONTOUR, r}, N(4),
       {Lt_SUBDIVISIONS, Lt_REVOLVE, Lt_CONTOUR, I(5)}, N(5)},
      {"gencyl path", {Lt_SUBDIVISIONS, Lt_GENCYL, Lt_PATH, r}, N(2), {Lt_SUBDIVISIONS, Lt_GENCYL, Lt_PATH, I(3)},
       N(3)},
      {"gencyl contour", {Lt_SUBDIVISIONS, Lt_GENCYL, Lt_CONTOUR, r}, N(2),
       {Lt_SUBDIVISIONS, Lt_GENCYL, Lt_CONTOUR, I(4)}, N(4)},
      {"triangles", {Lt_SUBDIVISIONS, Lt_TRIANGLES, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_SUBDIVISIONS, Lt_TRIANGLES, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"nurbs type", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_SUBDIVTYPE, r}, T(Lt_ADAPTIVE),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_SUBDIVTYPE, Lt_UNIFORM}, T(Lt_UNIFORM)},
      {"surface deviation", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, r}, F(0.003f),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, Fv(0.01f)}, F(0.01f)},
      {"curve deviation", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_CURVEDEV, r}, F(0.001f),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_CURVEDEV, Fv(0.02f)}, F(0.02f)},
      {"trim curves", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_ENATRIMCURVES, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_ENATRIMCURVES, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"trim polygon", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_DISPLAYTRIMCTRLPOLYGON, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_DISPLAYTRIMCTRLPOLYGON, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"trim curve", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_DISPLAYTRIMCURVE, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_DISPLAYTRIMCURVE, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"bad trims", {Lt_SUBDIVISIONS, Lt_NURBS, Lt_IGNOREBADLYTRIMMEDPATCHES, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_SUBDIVISIONS, Lt_NURBS, Lt_IGNOREBADLYTRIMMEDPATCHES, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"distance tolerance", {Lt_COLLISIONDETECTION, Lt_DISTANCETOLERANCE, r}, F(2e-6f),
       {Lt_COLLISIONDETECTION, Lt_DISTANCETOLERANCE, Fv(1e-3f)}, F(1e-3f)},
      {"time tolerance", {Lt_COLLISIONDETECTION, Lt_TIMETOLERANCE, r}, F(1e-10f),
       {Lt_COLLISIONDETECTION, Lt_TIMETOLERANCE, Fv(0)}, F(1e-10f)},
      {"sliding iterations", {Lt_COLLISIONDETECTION, Lt_MAXSLIDINGITERATIONS, r}, N(20),
       {Lt_COLLISIONDETECTION, Lt_MAXSLIDINGITERATIONS, I(5)}, N(5)},
      {"algorithm", {Lt_COLLISIONDETECTION, Lt_ALGORITHM, r}, T(Lt_AXISALIGNED),
       {Lt_COLLISIONDETECTION, Lt_ALGORITHM, Lt_SLIDINGBOX}, T(Lt_SLIDINGBOX)},
      {"step size", {Lt_COLLISIONDETECTION, Lt_OVERLAPPINGSTEPSIZE, r}, F(0.5f),
       {Lt_COLLISIONDETECTION, Lt_OVERLAPPINGSTEPSIZE, Fv(0.2f), Lt_USERSPECIFIEDSTEPSIZE, Lt_ENABLED, Lt_ON},
       F(0.2f)},
      {"user step", {Lt_COLLISIONDETECTION, Lt_USERSPECIFIEDSTEPSIZE, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_COLLISIONDETECTION, Lt_USERSPECIFIEDSTEPSIZE, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"sliding", {Lt_COLLISIONDETECTION, Lt_SLIDINGMODE, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_COLLISIONDETECTION, Lt_SLIDINGMODE, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"sliding tolerance", {Lt_COLLISIONDETECTION, Lt_SLIDINGTOLERANCE, r}, F(2e-5f),
       {Lt_COLLISIONDETECTION, Lt_SLIDINGTOLERANCE, Fv(1e-3f)}, F(1e-3f)},
      {"backup", {Lt_COLLISIONDETECTION, Lt_CONTBACKUPDETECTIONS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_COLLISIONDETECTION, Lt_CONTBACKUPDETECTIONS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"aa threshold", {Lt_RAYTRACE, Lt_AATHRESHOLD, r}, F(0.2f), {Lt_RAYTRACE, Lt_AATHRESHOLD, Fv(0.5f)}, F(0.5f)},
      {"ray contribution", {Lt_RAYTRACE, Lt_MINRAYCONTRIB, r}, F(0.1f), {Lt_RAYTRACE, Lt_MINRAYCONTRIB, Fv(0.3f)},
       F(0.3f)},
      {"ray distance", {Lt_RAYTRACE, Lt_MINRAYINTDIST, r}, F(1e-5f), {Lt_RAYTRACE, Lt_MINRAYINTDIST, Fv(1e-3f)},
       F(1e-3f)},
      {"trace shadows", {Lt_RAYTRACE, Lt_TRACESHADOWS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_RAYTRACE, Lt_TRACESHADOWS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"trace reflections", {Lt_RAYTRACE, Lt_TRACEREFLECTIONS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_RAYTRACE, Lt_TRACEREFLECTIONS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"trace refraction", {Lt_RAYTRACE, Lt_TRACEREFRACTION, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_RAYTRACE, Lt_TRACEREFRACTION, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"sub-grids", {Lt_RAYTRACE, Lt_ENAOBJSUBGRIDS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_RAYTRACE, Lt_ENAOBJSUBGRIDS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"hierarchical boxes", {Lt_RAYTRACE, Lt_ENAHIERBBOXES, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_RAYTRACE, Lt_ENAHIERBBOXES, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"scan plus rt", {Lt_RAYTRACE, Lt_ENASCANPLUSRT, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_RAYTRACE, Lt_ENASCANPLUSRT, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"all shadows", {Lt_RAYTRACE, Lt_TRACEALLSHADOWS, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_RAYTRACE, Lt_TRACEALLSHADOWS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"stats", {Lt_RAYTRACE, Lt_DISPLAYSTATS, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_RAYTRACE, Lt_DISPLAYSTATS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"sub-grid depth", {Lt_RAYTRACE, Lt_MAXOBJSUBGRIDDEPTH, r}, N(3), {Lt_RAYTRACE, Lt_MAXOBJSUBGRIDDEPTH, I(0)},
       N(0)},
      {"per voxel", {Lt_RAYTRACE, Lt_TRIANGPERVOXEL, r}, N(10), {Lt_RAYTRACE, Lt_TRIANGPERVOXEL, I(12)}, N(12)},
      {"spawned", {Lt_RAYTRACE, Lt_MAXSPAWNEDRAYS, r}, N(8), {Lt_RAYTRACE, Lt_MAXSPAWNEDRAYS, I(4)}, N(4)},
      {"aa recursion", {Lt_RAYTRACE, Lt_MAXAARECURSION, r}, N(2), {Lt_RAYTRACE, Lt_MAXAARECURSION, I(0)}, N(0)},
      {"attenuation", {Lt_SHADOWMAP, Lt_ATTENUATION, r}, F(0), {Lt_SHADOWMAP, Lt_ATTENUATION, Fv(0.5f)}, F(0.5f)},
      {"bias 0", {Lt_SHADOWMAP, Lt_BIAS0, r}, F(0.3f), {Lt_SHADOWMAP, Lt_BIAS0, Fv(0.6f)}, F(0.6f)},
      {"bias 1", {Lt_SHADOWMAP, Lt_BIAS1, r}, F(0.4f), {Lt_SHADOWMAP, Lt_BIAS1, Fv(0.7f)}, F(0.7f)},
      {"min size", {Lt_SHADOWMAP, Lt_MINSIZE, r}, F(2), {Lt_SHADOWMAP, Lt_MINSIZE, Fv(3)}, F(3)},
      {"res factor", {Lt_SHADOWMAP, Lt_RESFACTOR, r}, F(1), {Lt_SHADOWMAP, Lt_RESFACTOR, Fv(2)}, F(2)},
      {"fix2 delta", {Lt_SHADOWMAP, Lt_FIX2DELTAZ, r}, F(0.1f), {Lt_SHADOWMAP, Lt_FIX2DELTAZ, Fv(0.2f)}, F(0.2f)},
      {"map culling", {Lt_SHADOWMAP, Lt_CULLINGOVERRIDE, r}, T(Lt_OFF),
       {Lt_SHADOWMAP, Lt_CULLINGOVERRIDE, Lt_DISABLED}, T(Lt_DISABLED)},
      {"samples", {Lt_SHADOWMAP, Lt_NUMSAMPLES, r}, N(16), {Lt_SHADOWMAP, Lt_NUMSAMPLES, I(9)}, N(9)},
      {"min samples", {Lt_SHADOWMAP, Lt_MINSAMPLES, r}, N(3), {Lt_SHADOWMAP, Lt_MINSAMPLES, I(0)}, N(0)},
      {"map size", {Lt_SHADOWMAP, Lt_SHADOWMAPSIZE, r}, N(512), {Lt_SHADOWMAP, Lt_SHADOWMAPSIZE, I(1024)}, N(1024)},
      {"fix 1", {Lt_SHADOWMAP, Lt_FIX1, Lt_ENABLED, r}, T(Lt_OFF), {Lt_SHADOWMAP, Lt_FIX1, Lt_ENABLED, Lt_ON},
       T(Lt_ON)},
      {"fix 2", {Lt_SHADOWMAP, Lt_FIX2, Lt_ENABLED, r}, T(Lt_OFF), {Lt_SHADOWMAP, Lt_FIX2, Lt_ENABLED, Lt_ON},
       T(Lt_ON)},
      {"fix 3", {Lt_SHADOWMAP, Lt_FIX3, Lt_ENABLED, r}, T(Lt_OFF), {Lt_SHADOWMAP, Lt_FIX3, Lt_ENABLED, Lt_ON},
       T(Lt_ON)},
      {"cube resolution", {Lt_AUTOCUBENVMAP, Lt_IMAGERESOLUTION, r}, N(64),
       {Lt_AUTOCUBENVMAP, Lt_IMAGERESOLUTION, I(128)}, N(128)},
      {"reflect resolution", {Lt_AUTOREFLECTMAP, Lt_IMAGERESOLUTION, r}, N(512),
       {Lt_AUTOREFLECTMAP, Lt_IMAGERESOLUTION, I(256)}, N(256)},
      {"cube frames", {Lt_AUTOCUBENVMAP, Lt_FRAMECOUNT, r}, N(1), {Lt_AUTOCUBENVMAP, Lt_FRAMECOUNT, I(3)}, N(3)},
      {"cube culling", {Lt_AUTOCUBENVMAP, Lt_CULLINGOVERRIDE, r}, T(Lt_OFF),
       {Lt_AUTOCUBENVMAP, Lt_CULLINGOVERRIDE, Lt_BACK}, T(Lt_BACK)},
      {"cube shadows", {Lt_AUTOCUBENVMAP, Lt_SHADOWS, Lt_ENABLED, r}, T(Lt_ON),
       {Lt_AUTOCUBENVMAP, Lt_SHADOWS, Lt_ENABLED, Lt_OFF}, T(Lt_OFF)},
      {"reflect texture", {Lt_AUTOREFLECTMAP, Lt_TEXTUREOVERRIDE, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_AUTOREFLECTMAP, Lt_TEXTUREOVERRIDE, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"cube antialias", {Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"emitters", {Lt_AREALIGHTEMITTER, Lt_ENABLED, r}, T(Lt_OFF), {Lt_AREALIGHTEMITTER, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"emitter box", {Lt_AREALIGHTEMITTER, Lt_RALMINSAMPLES, Lt_BOX, r}, N(16),
       {Lt_AREALIGHTEMITTER, Lt_RALMINSAMPLES, Lt_BOX, I(32)}, N(32)},
      {"emitter intensity", {Lt_AREALIGHTEMITTER, Lt_RALMININTENSITY, r}, F(0.1f),
       {Lt_AREALIGHTEMITTER, Lt_RALMININTENSITY, Fv(0.2f)}, F(0.2f)},
      {"radiosity", {Lt_RECEPTORRADIOSITY, Lt_ENABLED, r}, T(Lt_OFF), {Lt_RECEPTORRADIOSITY, Lt_ENABLED, Lt_ON},
       T(Lt_ON)},
      {"uniform subdivision", {Lt_RECEPTORRADIOSITY, Lt_UNIFORMSUBDIV, Lt_ENABLED, r}, T(Lt_OFF),
       {Lt_RECEPTORRADIOSITY, Lt_UNIFORMSUBDIV, Lt_ENABLED, Lt_ON}, T(Lt_ON)},
      {"iterations", {Lt_RECEPTORRADIOSITY, Lt_NUMITERATIONS, r}, N(1), {Lt_RECEPTORRADIOSITY, Lt_NUMITERATIONS, I(4)},
       N(4)},
      {"decay", {Lt_RECEPTORRADIOSITY, Lt_GLOBALDECAY, r}, N(1), {Lt_RECEPTORRADIOSITY, Lt_GLOBALDECAY, I(0)}, N(0)},
      {"dropoff", {Lt_RECEPTORRADIOSITY, Lt_GLOBALDROPOFF, r}, N(2), {Lt_RECEPTORRADIOSITY, Lt_GLOBALDROPOFF, I(3)},
       N(3)},
      {"min intensity", {Lt_RECEPTORRADIOSITY, Lt_GENLIGHTMININTENSITYTHRESHOLD, r}, F(0.001f),
       {Lt_RECEPTORRADIOSITY, Lt_GENLIGHTMININTENSITYTHRESHOLD, Fv(0.01f)}, F(0.01f)},
      {"min grey", {Lt_RECEPTORRADIOSITY, Lt_GENLIGHTMINGRAYSCALETHRESHOLD, r}, F(0.001f),
       {Lt_RECEPTORRADIOSITY, Lt_GENLIGHTMINGRAYSCALETHRESHOLD, Fv(0.02f)}, F(0.02f)},
      {"survival", {Lt_RECEPTORRADIOSITY, Lt_SURVIVALPROB, r}, F(0.622960746f),
       {Lt_RECEPTORRADIOSITY, Lt_SURVIVALPROB, Fv(0.5f)}, F(0.5f)},
      {"shadow override", {Lt_RECEPTORRADIOSITY, Lt_GENERATEDLIGHTSSHADOWTYPEOVERRIDE, r}, T(Lt_OFF),
       {Lt_RECEPTORRADIOSITY, Lt_GENERATEDLIGHTSSHADOWTYPEOVERRIDE, Lt_SHADOWMAP}, T(Lt_SHADOWMAP)},
      {"recompute", {Lt_RECEPTORRADIOSITY, Lt_RECOMPUTERECEPTORRADIOSITYEVERYNTHFRAME, r}, N(1),
       {Lt_RECEPTORRADIOSITY, Lt_RECOMPUTERECEPTORRADIOSITYEVERYNTHFRAME, I(5)}, N(5)},
  };
  for (const Row& row : rows) {
    // Adds the row's name to any failure in this pass; the line number alone would be the same for
    // the whole table.
    SCOPED_TRACE(row.name);
    fresh_toolkit();
    // A failed ASSERT leaves the whole test, so the rows after it do not run, whereas a wrong
    // value below is recorded and the loop goes on. The captured report keys are printed to show
    // why the call was refused.
    ASSERT_EQ(ask(row.ask), 0) << keys();
    EXPECT_TRUE(same(answer(row.fresh), row.fresh)) << text(answer(row.fresh)) << " != " << text(row.fresh);
    // The set helper takes only a braced list, so the row's vector is wrapped here. The pointers
    // inside it still refer to values held by the fixture, which the toolkit reset does not touch.
    LX_Arg_List set_list{std::span<const void* const>(row.set)};
    ASSERT_EQ(LX_Option_List(set_list), 0) << keys();
    ASSERT_EQ(ask(row.ask), 0) << keys();
    EXPECT_TRUE(same(answer(row.after), row.after)) << text(answer(row.after)) << " != " << text(row.after);
    // A good setting and its two inquiries must report nothing. The verbose parsing row is exempt.
    // It is recognised by the text that LX_Token_Text gave as its name.
    if (row.name != "verboseparsing") EXPECT_EQ(keys(), "");
  }
}

// The table row writes this default as 0.622960746f, which rounds to the same float. This test
// pins the value itself.
TEST_F(Options, SurvivalProbabilityIsTheExactSinglePrecisionValue) {
  ASSERT_EQ(ask({Lt_RECEPTORRADIOSITY, Lt_SURVIVALPROB, R()}), 0);
  EXPECT_EQ(f_answer(), 0.622960746288299560546875f);
  // The decimal is exactly 10451547 / 2^24, so a float can hold it and widening to double adds no
  // error. The neighbouring floats are 2^-24 away and would fail.
  EXPECT_EQ(static_cast<double>(f_answer()), 0.622960746288299560546875);
}

TEST_F(Options, SubdivisionsWithoutAUsedMemberOrWithZeroAreReported) {
  // A cone has a count around it but no path count, so the list holds no member that the cone
  // uses. The call fails and the count stays at its default of 6.
  EXPECT_NE(set({Lt_SUBDIVISIONS, Lt_CONE, Lt_PATH, I(5)}), 0);
  EXPECT_EQ(count("ERR_SUBDIV_OPT"), 1);
  EXPECT_EQ(curr_scene->subdiv_cone, 6);
  // Naming the shape with no member at all gets the same report. The reports were not cleared, so
  // the count goes from 1 to 2.
  EXPECT_NE(set({Lt_SUBDIVISIONS, Lt_CONE}), 0);
  EXPECT_EQ(count("ERR_SUBDIV_OPT"), 2);

  // Cleared so that the keys below come from the next call alone.
  reports().clear();
  set({Lt_SUBDIVISIONS, Lt_PATCH, Lt_USUBDIV, I(0), Lt_VSUBDIV, I(8)});
  // The keys are joined with a space after each one, so this also proves that nothing else was
  // reported. The zero is refused by itself: u stays 6, while the v count that follows it in the
  // list is still stored as 8.
  EXPECT_EQ(keys(), "ERR_SUBDIV_GT0 ");
  EXPECT_EQ(curr_scene->subdiv_patch_u, 6);
  EXPECT_EQ(curr_scene->subdiv_patch_v, 8);
}

// The hooks receive the two counts and no context argument, so what they were given is kept at
// namespace scope for the test to read.
std::int16_t patch_tables[2], sphere_tables[2];
void note_patch(std::int16_t u, std::int16_t v) { patch_tables[0] = u, patch_tables[1] = v; }
void note_sphere(std::int16_t u, std::int16_t v) { sphere_tables[0] = u, sphere_tables[1] = v; }

TEST_F(Options, PatchAndSphereCountsRebuildTheirTables) {
  // The seam is global and outlives this test, so the whole struct is copied here and put back
  // afterwards. Without that, later tests would call the recording functions instead of the real
  // ones.
  const LX_Scene_Geometry_Seam saved = Lv_Scene_Geometry_Seam;
  Lv_Scene_Geometry_Seam.reset_patch_subdivisions = note_patch;
  Lv_Scene_Geometry_Seam.reset_sphere_subdivisions = note_sphere;
  // Two options in one call, each changing a single count. The hooks must still receive both
  // counts of their shape: the sphere gets its default 6 with the new 12, and the patch the new 9
  // with its default 6.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_SPHERE, Lt_VSUBDIV, I(12), Lt_CMDSEP, Lt_SUBDIVISIONS, Lt_PATCH, Lt_USUBDIV,
                 I(9)}),
            0);
  Lv_Scene_Geometry_Seam = saved;
  EXPECT_EQ(sphere_tables[0], 6);
  EXPECT_EQ(sphere_tables[1], 12);
  EXPECT_EQ(patch_tables[0], 9);
  EXPECT_EQ(patch_tables[1], 6);
}

// Kept outside the test so that the hook, a lambda without captures, can reach it. The test sets
// it back to zero before use.
int discarded = 0;

TEST_F(Options, NurbsDeviationIsRaisedAndOnlyAChangeDiscardsCachedMeshes) {
  Comm_Type* object = make_object("o");
  ASSERT_NE(object, nullptr);
  LX_Prim_Node* prim = LX_Object_Of(object)->primitives;
  ASSERT_NE(prim, nullptr);
  // Puts an empty cached mesh on the primitive if it has none, so that a later discard can be
  // seen. It is called again after the first discard, because the next two steps need a mesh that
  // could be lost.
  const auto cache = [&] {
    if (!prim->temp_mesh)
      prim->temp_mesh = static_cast<LX_IndexedPolygons_Struct*>(std::calloc(1, sizeof(LX_IndexedPolygons_Struct)));
  };
  const LX_Scene_Geometry_Seam saved = Lv_Scene_Geometry_Seam;
  // Replaces the real deletion with a counter, so the test can tell how many cached meshes each
  // setting discards.
  Lv_Scene_Geometry_Seam.delete_indexedpolygons = [](LX_IndexedPolygons_Struct*) { ++discarded; };
  discarded = 0;
  cache();
  // 0.00001 lies below the minimum and is stored as 0.0001. That differs from the default 0.003,
  // so the cached mesh is discarded once.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, Fv(0.00001f)}), 0);
  EXPECT_EQ(curr_scene->surface_deviation, 1e-4f);
  EXPECT_EQ(discarded, 1);
  cache();
  // The requested value equals the stored one, so nothing changes and the mesh must survive. This
  // also shows that the comparison is made with the raised value and not with the 0.00001 that was
  // asked for.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, Fv(1e-4f)}), 0);
  EXPECT_EQ(discarded, 1);
  EXPECT_NE(prim->temp_mesh, nullptr);
  // A display flag in the same NURBS group leaves the cached mesh alone.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_NURBS, Lt_DISPLAYTRIMCURVE, Lt_ENABLED, Lt_ON}), 0);
  EXPECT_EQ(discarded, 1);
  // A real change, from 0.0001 to 0.002: the hook runs a second time and the primitive's pointer
  // is cleared, so no stale mesh can be used.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, Fv(0.002f)}), 0);
  EXPECT_EQ(curr_scene->surface_deviation, 0.002f);
  EXPECT_EQ(discarded, 2);
  EXPECT_EQ(prim->temp_mesh, nullptr);
  Lv_Scene_Geometry_Seam = saved;
  // Lt_VSUBDIV is not a NURBS member, so the parser wants a separator there and the call returns
  // 1. The deviation repeats the stored value and changes nothing.
  EXPECT_EQ(set({Lt_SUBDIVISIONS, Lt_NURBS, Lt_SURFDEV, Fv(0.002f), Lt_VSUBDIV}), 1);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
}

TEST_F(Options, RangeErrorsKeepTheStoredValues) {
  // One bad element rejects the whole pair: the 0 is refused, and the antialias size stays at 1 by
  // 4.
  EXPECT_NE(set({Lt_ANTIALIAS, Lt_OVERSAMPLE, A({0, 4})}), 0);
  EXPECT_EQ(count("ERR_AA_OSP"), 1);
  EXPECT_EQ(curr_scene->antialias_x, 1);
  EXPECT_EQ(curr_scene->antialias_y, 4);

  // A width of 1 is refused, and so is a width of 0 beside a real height. Both leave the -1, -1 of
  // a fresh scene. The pair 0, 0 is accepted below, so zero is refused only when it is mixed with
  // a size.
  for (auto pair : {std::vector<std::int32_t>{1, 480}, {0, 480}}) {
    reports().clear();
    EXPECT_NE(set({Lt_RESOLUTION, A(pair)}), 0);
    EXPECT_EQ(keys(), "ERR_SCR_REZ ");
    EXPECT_EQ(curr_scene->resolution_x, -1);
    EXPECT_EQ(curr_scene->resolution_y, -1);
  }
  reports().clear();
  EXPECT_EQ(set({Lt_RESOLUTION, A({0, 0})}), 0);
  EXPECT_EQ(curr_scene->resolution_x, 0);

  // The scale must not be zero; the default of 1 is kept.
  EXPECT_NE(set({Lt_SHOWNORMALS, Lt_SCALE, Fv(0)}), 0);
  EXPECT_EQ(count("ERR_SHOWNORM_SF"), 1);
  EXPECT_EQ(curr_scene->normals_scale, 1.0f);

  // A range error followed by a good option: the call's status is 0.
  EXPECT_EQ(set({Lt_RESOLUTION, A({1, 480}), Lt_CMDSEP, Lt_SHADING, Lt_FLAT}), 0);
  // 374 is the stored code for Lt_FLAT. It shows that the option after the refused resolution was
  // still carried out.
  EXPECT_EQ(curr_scene->shading, 374);
}

TEST_F(Options, AShowNormalsListThatFailsChangesNothing) {
  // The list breaks at its last word, where a colour was expected. The two good members before it
  // must not be applied either, so the group is stored only once its whole list has been read.
  // Subdivision counts differ: there a good count is kept beside a bad one.
  EXPECT_NE(set({Lt_SHOWNORMALS, Lt_ENABLED, Lt_ON, Lt_SCALE, Fv(3), Lt_COLOR, Lt_PATH}), 0);
  EXPECT_EQ(curr_scene->show_normals, 0);
  EXPECT_EQ(curr_scene->normals_scale, 1.0f);
}

TEST_F(Options, EwaSetsTheClampAndThePyramidAndEndsTheTextureList) {
  // Without Lt_EWACLAMP the clamp is 1, and the second parameter is set to 20.
  EXPECT_EQ(set({Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_EWA}), 0);
  EXPECT_EQ(curr_scene->texture_filter_override, 457);
  EXPECT_EQ(curr_scene->texture_filter_param[0], 1);
  EXPECT_EQ(curr_scene->texture_filter_param[1], 20);
  // Choosing another filter changes the override but leaves both parameters as EWA set them.
  EXPECT_EQ(set({Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_BILINEAR}), 0);
  EXPECT_EQ(curr_scene->texture_filter_param[0], 1);
  EXPECT_EQ(curr_scene->texture_filter_param[1], 20);
  // A keyword after EWA is the call's next option.
  EXPECT_EQ(set({Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_EWA, Lt_SHADING, Lt_FLAT}), 0);
  EXPECT_EQ(curr_scene->shading, 374);
  LdToken filter = nullptr, shading = nullptr;
  // The inquiry follows the same rule as the setting: Lt_SHADING comes after the filter answer
  // without a separator and is read as the next option.
  ASSERT_EQ(Lx_Inquire_Option(Lt_TEXTURE, Lt_FILTEROVERRIDE, &filter, Lt_SHADING, &shading, Lt_CMDEND), 0);
  EXPECT_EQ(filter, Lt_EWA);
  EXPECT_EQ(shading, Lt_FLAT);
  // Once the clamp is given, the texture list goes on, so Lt_ENABLED here is the texture's own
  // switch and not a new option. The inquiry below reads the members back in the same order.
  EXPECT_EQ(set({Lt_TEXTURE, Lt_FILTEROVERRIDE, Lt_EWA, Lt_EWACLAMP, I(7), Lt_ENABLED, Lt_OFF}), 0);
  std::int32_t clamp = 0;
  LdToken texturing = nullptr;
  ASSERT_EQ(Lx_Inquire_Option(Lt_TEXTURE, Lt_FILTEROVERRIDE, &filter, Lt_EWACLAMP, &clamp, Lt_ENABLED, &texturing,
                              Lt_CMDEND),
            0);
  EXPECT_EQ(clamp, 7);
  EXPECT_EQ(texturing, Lt_OFF);
}

TEST_F(Options, RenderLevelMaximumOnlyForTheIrisPipeAndAFailedListKeepsTheMode) {
  // The call succeeds and the mode is stored as 325, but the maximum is dropped because the mode
  // is not Lt_IRISPIPE. The limit stays at 10000.
  EXPECT_EQ(set({Lt_RENDERLEVEL, Lt_ZBUFFER, Lt_MAXPOLYGONS, I(500)}), 0);
  EXPECT_EQ(curr_scene->pipeline_polygon_limit, 10000);
  EXPECT_EQ(curr_scene->render_level, 325);
  // A maximum of 0 fails the list even for a mode that would not use it. The wireframe mode named
  // before it is not stored, so the earlier 325 remains.
  EXPECT_NE(set({Lt_RENDERLEVEL, Lt_WIREFRAME, Lt_MAXPOLYGONS, I(0)}), 0);
  EXPECT_EQ(curr_scene->render_level, 325);
}

TEST_F(Options, AddressesComeOnlyFromCompiledLists) {
  LX_Data_Arg_List data;
  // This list is built from data and carries a plain number where the callback's address belongs.
  // The number must not become a pointer: the call fails and the callback stays null.
  data.token(Lt_MULTIPROCESSOR).token(Lt_CBPTR).integer(1234);
  LX_Arg_List list = data.list();
  EXPECT_NE(LX_Option_List(list), 0);
  EXPECT_EQ(curr_scene->thread_services.callback, nullptr);
}

TEST_F(Options, CollisionStepOnlyWithTheUserFlag) {
  // The status is 0 even though the step is ignored, so a caller can't learn this from the return
  // value. The inquiry still answers 0.5; with the user flag in the same list, as in the table,
  // 0.2 is stored.
  EXPECT_EQ(set({Lt_COLLISIONDETECTION, Lt_OVERLAPPINGSTEPSIZE, Fv(0.2f)}), 0);
  ASSERT_EQ(ask({Lt_COLLISIONDETECTION, Lt_OVERLAPPINGSTEPSIZE, R()}), 0);
  EXPECT_EQ(f_answer(), 0.5f);
}

TEST_F(Options, CollisionSettingsWithoutCollisionDetectionAreNotAvailable) {
  const LX_Scene_Collision_Seam saved = Lv_Scene_Collision_Seam;
  // The default seam stands for a toolkit without collision detection. Both the setting and the
  // inquiry must then fail with a report, which makes the count of 2 below.
  Lv_Scene_Collision_Seam = Lv_Scene_Collision_Seam_Defaults;
  EXPECT_NE(set({Lt_COLLISIONDETECTION, Lt_TIMETOLERANCE, Fv(1)}), 0);
  EXPECT_NE(ask({Lt_COLLISIONDETECTION, Lt_TIMETOLERANCE, R()}), 0);
  // Restored before the last check so that later tests have collision detection again.
  Lv_Scene_Collision_Seam = saved;
  EXPECT_EQ(count("ERR_NOT_IN_BUILD"), 2);
}

TEST_F(Options, SeparatorsAndUnknownOptions) {
  // Separators at the start, in the middle and at the end may be repeated; the empty commands
  // between them are skipped without an error.
  EXPECT_EQ(set({Lt_CMDSEP, Lt_CMDSEP, Lt_SHADING, Lt_FLAT, Lt_CMDSEP, Lt_CMDSEP}), 0);
  // Lt_PATH is no option of its own. Everything up to the next separator is skipped, including its
  // number, and then the culling option runs. The status is 0 although one report was made.
  EXPECT_EQ(set({Lt_PATH, I(3), Lt_CMDSEP, Lt_CULLING, Lt_FRONT}), 0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2 ");
  EXPECT_EQ(curr_scene->culling, 370);
  // Shading takes one value, so a second option straight after it needs a separator. Only some
  // lists, such as the one ended by EWA, let the next option follow directly.
  EXPECT_NE(set({Lt_SHADING, Lt_FLAT, Lt_CULLING}), 0);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
}

TEST_F(Options, InquiryRulesAndItsUnknownKeywords) {
  // Not a count of a cone: reported, untouched; later members answered.
  std::int32_t v = 77, u = 0;
  // The status is 0 despite the report, so a caller who needs to know whether v was answered has
  // to give it a recognisable starting value, as the 77 does here.
  EXPECT_EQ(Lx_Inquire_Option(Lt_SUBDIVISIONS, Lt_CONE, Lt_VSUBDIV, &v, Lt_USUBDIV, &u, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_SUBDIV_INQOPT"), 1);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(u, 6);

  LdToken shading = nullptr;
  void* cb = nullptr;
  // The callback can be set but not asked for. The unknown member is skipped up to the separator,
  // and the shading after it is still answered.
  EXPECT_EQ(Lx_Inquire_Option(Lt_MULTIPROCESSOR, Lt_CBPTR, &cb, Lt_CMDSEP, Lt_SHADING, &shading, Lt_CMDEND), 0);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  EXPECT_EQ(shading, Lt_SMOOTH);

  // Inside an object definition an inquiry is still answered.
  ASSERT_EQ(Lx_Object_Define("inside", Lt_CMDEND), 0);
  std::int32_t xy[2] = {};
  EXPECT_EQ(Lx_Inquire_Option(Lt_RESOLUTION, xy, Lt_CMDEND), 0);
  EXPECT_EQ(xy[0], -1);
  // Closes the definition opened above, so the scene is not left inside an object.
  Lx_Object_End(Lt_CMDEND);
  EXPECT_EQ(count("FATAL_INSIDE_OBJ_DEF"), 0);
}

TEST_F(Options, OptionsBelongToTheirScene) {
  EXPECT_EQ(Lx_Option(Lt_SHADING, Lt_FLAT, Lt_CMDEND), 0);
  LX_Scene* first = curr_scene;
  // The new scene becomes the current one, which is why the old pointer was saved first. Success
  // here is 1, not the 0 that the option calls return.
  ASSERT_EQ(LX_Allocate_New_Scene(), 1);
  // 376 is the stored code for the default Lt_SMOOTH: the new scene starts from the defaults and
  // does not copy the flat shading of the first.
  EXPECT_EQ(curr_scene->shading, 376);
  // Deleting the current scene makes the earlier one current again, with its own settings
  // untouched.
  LX_Delete_Scene(curr_scene);
  ASSERT_EQ(curr_scene, first);
  EXPECT_EQ(curr_scene->shading, 374);
}

TEST_F(Options, ShadowMapFixFlagsAndAThresholdSquare) {
  EXPECT_EQ(Lx_Option(Lt_RAYTRACE, Lt_AATHRESHOLD, Fv(0.5f), Lt_CMDEND), 0);
  EXPECT_EQ(curr_scene->rt_params->aa_threshold, 0.5f);
  // The square is kept beside the threshold and must follow every change to it. 0.5 and 0.25 are
  // exact in binary, so an exact comparison is fair.
  EXPECT_EQ(curr_scene->rt_params->aa_threshold_squared, 0.25f);
  // Remembers the whole flag word, since the fixes share it. Turning one on and off within a
  // single list must leave every bit as it was, not just its own.
  const std::int16_t before = curr_scene->shadowmap.fix_flags;
  EXPECT_EQ(set({Lt_SHADOWMAP, Lt_FIX2, Lt_ENABLED, Lt_ON, Lt_FIX2, Lt_ENABLED, Lt_OFF}), 0);
  EXPECT_EQ(curr_scene->shadowmap.fix_flags, before);
  // The triangle count must be positive. Zero is not refused everywhere in this group: the table
  // sets the sub-grid depth and the antialias recursion to 0.
  EXPECT_NE(set({Lt_RAYTRACE, Lt_TRIANGPERVOXEL, I(0)}), 0);
  EXPECT_EQ(count("ERR_BAD_POSNZ_LONG"), 1);
  // Only the BOX count of the emitters.
  EXPECT_EQ(curr_scene->emitter_min_samples_disc, 16);
  // An automatic-map anti-alias list closed by the end marker.
  EXPECT_EQ(set({Lt_AUTOCUBENVMAP, Lt_ANTIALIAS, Lt_ENABLED, Lt_ON}), 0);
  EXPECT_EQ(curr_scene->auto_cubenvmap.antialias, 1);
  // The two automatic maps keep separate settings, so turning this on for the cube map leaves the
  // reflection map at 0.
  EXPECT_EQ(curr_scene->auto_reflectmap.antialias, 0);
}

}  // namespace
