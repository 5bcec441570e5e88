// NURBS curves and surfaces: the geometry of NURBS model nodes, surface
// trims (composite curves) and the curves of NURBS faces; records, deep
// copies, the binary bodies of prototype kinds 29, 30 and 31 and the ASCII
// blocks "Nurbs_Curve" and "Nurbs_Surface".
#pragma once
#include <cstdint>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

// Knot arrays are counted in 16 bits: a larger count refuses the record.
inline constexpr int DK_NURBS_MAX_KNOTS = 32767;

struct DK_NurbsPoint {
  double x, y, z, w;
  std::int32_t extra;  // binary bodies only
};

struct DK_NurbsCrv {
  int order;
  int noPoints;
  int noKnots;
  double* knots;
  double start;
  double end;
  short closed;
  int uniformity;
  short rational;  // ASCII only
  DK_NurbsPoint* points;
  int closeInfo;
  int noStep;
};

// One direction of a surface.
struct DK_NurbsDir {
  int order;
  int noPoints;
  int noKnots;
  double* knots;
  double start;
  double end;
  short closed;
};

struct DK_NurbsTriple {
  std::int32_t a, b, c;
};

// A trim: curves joined into one, the outer boundary when flagged.
struct DK_NurbsCompCrv {
  short boundary;
  int nbCurves;
  DK_NurbsCrv** curves;
  int nbTriples;
  DK_NurbsTriple* triples;  // copied and freed only
};

struct DK_NurbsSrf {
  DK_NurbsDir u;
  DK_NurbsDir v;
  int totalPoints;  // u.noPoints × v.noPoints
  int uniformity;
  short rational;  // ASCII only
  DK_NurbsPoint* points;
  short flag;
  int nbTrims;
  DK_NurbsCompCrv** trims;
  int noStep[2];  // u, v
  int curve[2];
  short bottom[2];
  short top[2];
  int closeInfo[2];
  int viewDep;
  float spacial;
  float curv_u;
  float curv_v;
  short recMin;
  short recMax;
  int recursion;
  short approx_type;
};

DK_NurbsCrv* DK_nurbsCrvAllocate();
DK_NurbsSrf* DK_nurbsSrfAllocate();
DK_NurbsCompCrv* DK_nurbsCompCrvAllocate();
DK_NurbsPoint* DK_nurbsPointsAllocate(int n);
double* DK_nurbsKnotsAllocate(int n);
DK_NurbsCrv* DK_nurbsCrvCopy(const DK_NurbsCrv* curve);
DK_NurbsCompCrv* DK_nurbsCompCrvCopy(const DK_NurbsCompCrv* composite);
void DK_nurbsCrvDispose(DK_NurbsCrv** curve);
void DK_nurbsSrfDispose(DK_NurbsSrf** surface);
void DK_nurbsCompCrvDispose(DK_NurbsCompCrv** composite);

// Readers fail the stream for a knot count above 32767 (the record can't
// hold it) and end it for counts the bytes left can't hold.
DK_NurbsCrv* DK_nurbsCrvBinaryRead(DK_Stream* stream, const DK_Prototype* prototype);
DK_NurbsSrf* DK_nurbsSrfBinaryRead(DK_Stream* stream, const DK_Prototype* prototype);
DK_NurbsCompCrv* DK_nurbsCompCrvBinaryRead(DK_Stream* stream, const DK_Prototype* prototype);
int DK_nurbsCrvBinaryWrite(DK_Stream* stream, const DK_NurbsCrv* curve);
int DK_nurbsSrfBinaryWrite(DK_Stream* stream, const DK_NurbsSrf* surface);
int DK_nurbsCompCrvBinaryWrite(DK_Stream* stream, const DK_NurbsCompCrv* composite);

int DK_nurbsCrvAsciiWrite(DK_Stream* stream, const DK_NurbsCrv* curve, const char* indentation);
int DK_nurbsSrfAsciiWrite(DK_Stream* stream, const DK_NurbsSrf* surface, const char* indentation);
// The blocks after their keywords.
DK_NurbsCrv* DK_nurbsCrvAsciiRead(DK_Stream* stream);
DK_NurbsSrf* DK_nurbsSrfAsciiRead(DK_Stream* stream);
