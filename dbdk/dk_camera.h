// The scene camera: its record (embedded in the scene), defaults, and the
// tagged chunk of a camera element file.
#pragma once
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_stream.h"

struct DK_Spline;
struct DK_Constraint;

enum { DK_CAMERA_CURVES = 20 };
// Curve slots of the camera.
enum {
  DK_CAM_POS = 0,
  DK_CAM_INT,
  DK_CAM_ROLL,
  DK_CAM_FOV,
  DK_CAM_NEAR,
  DK_CAM_FAR,
  DK_CAM_FFCL,
  DK_CAM_FSTP,
  DK_CAM_FDST,
  DK_CAM_NFFC,
  DK_CAM_FFFC,
  DK_CAM_FOUT,
  DK_CAM_FCOC,
  DK_CAM_POSX,
  DK_CAM_POSY,
  DK_CAM_POSZ,
  DK_CAM_INTX,
  DK_CAM_INTY,
  DK_CAM_INTZ,
  DK_CAM_HID
};
enum { DK_DOF_OFF = 0, DK_DOF_AUTOMATIC = 1, DK_DOF_CUSTOM = 2 };

struct DK_Camera {
  float position[3];
  float interest[3];
  // The position and interest groups: constraint, path and path model
  // (the four names are the related models of the scene description).
  char* positionConstraintName;
  short positionConstraintType;
  char* interestConstraintName;
  short interestConstraintType;
  DK_Spline* positionPath;
  DK_Spline* interestPath;
  char* positionPathModel;
  char* interestPathModel;
  float orientation[3];  // yaw, pitch, roll
  float nearDistance;
  float farDistance;
  float focalLength;
  float fStop;
  float focalDistance;
  float fov;  // radians
  int depthOfField;
  float nearFocus;
  float farFocus;
  float maxCircleOfConfusion;
  float outOfFocus;
  int enlarge;
  // Carried by the scene's element dictionary, not by the chunk.
  short wireColour;
  int lineType;
  short selection;
  int spare;
  float schemPosX, schemPosY;
  float intSchemPosX, intSchemPosY;
  short userFlag;
  short intUserFlag;
  DK_Constraint* constraints;
  DK_Fcurve* fcv[DK_CAMERA_CURVES];
  DK_ActFcurve active_fcv[DK_CAMERA_CURVES];
};

// Stores the defaults in a camera; every pointer and curve slot is cleared
// (what they held is not freed: see DK_cameraDisposeContents).
void DK_cameraInitialize(DK_Camera* camera);
// Frees what a camera owns (strings, paths, constraints, curves) and
// leaves the pointers null.
void DK_cameraDisposeContents(DK_Camera* camera);

// The chunk: tags 3 to 18 then 0. 0 and nothing written for a null camera.
int DK_cameraBinaryWrite(DK_Stream* stream, const DK_Camera* camera);
// Reads a chunk into the camera (tags in any order) and answers 1; with a
// null camera says so on standard output, skips 16-bit words up to a zero
// word (or the end) and answers 0.
int DK_cameraBinaryRead(DK_Stream* stream, DK_Camera* camera);
