// The chunk ids of 3D Studio files (".3ds", ".mli", ".prj") that the
// importer reads: a file is a tree of chunks, each a 16-bit id and a 32-bit
// length (its 6-byte head included), little-endian, followed by its body.
#pragma once
#include <cstdint>

namespace tds {

// First chunk of a file.
inline constexpr std::uint16_t kScene = 0x4D4D;
// Ids are stored low byte first: this one appears as the bytes 3D C2 and 0x3DAA as AA 3D, while
// 0x4D4D and 0x3D3D read the same either way.
inline constexpr std::uint16_t kProject = 0xC23D;
inline constexpr std::uint16_t kMeshData = 0x3D3D;
inline constexpr std::uint16_t kMaterialLibrary = 0x3DAA;

// File level.
inline constexpr std::uint16_t kVersion = 0x0002;
// Hierarchy nodes find their mesh through tds_lookup_imported, so the objects have to be imported
// before the nodes of this section are added.
inline constexpr std::uint16_t kKeyFrames = 0xB000;

// Colour and percentage sub-chunks.
inline constexpr std::uint16_t kColorFloat = 0x0010;
// Holds three bytes where the float form holds three 32-bit floats, so with the 6-byte head the
// chunk lengths are 9 and 18.
inline constexpr std::uint16_t kColor24 = 0x0011;
inline constexpr std::uint16_t kColor24Gamma = 0x0012;
inline constexpr std::uint16_t kColorFloatGamma = 0x0013;
inline constexpr std::uint16_t kPercentShort = 0x0030;
inline constexpr std::uint16_t kPercentFloat = 0x0031;

// Mesh data.
inline constexpr std::uint16_t kMeshVersion = 0x3D3E;
inline constexpr std::uint16_t kMasterScale = 0x0100;
inline constexpr std::uint16_t kBitmapName = 0x1100;
// The setting and the switch that turns it on are separate chunks, here and for the solid
// background, gradient, fog and distance cue; in these pairs the switch is the setting's id plus
// one.
inline constexpr std::uint16_t kUseBitmap = 0x1101;
inline constexpr std::uint16_t kSolidBackground = 0x1200;
inline constexpr std::uint16_t kUseSolidBackground = 0x1201;
inline constexpr std::uint16_t kGradient = 0x1300;
inline constexpr std::uint16_t kUseGradient = 0x1301;
inline constexpr std::uint16_t kShadowBias = 0x1400;
inline constexpr std::uint16_t kShadowMapSize = 0x1420;
inline constexpr std::uint16_t kShadowRange = 0x1450;
inline constexpr std::uint16_t kAmbientLight = 0x2100;
inline constexpr std::uint16_t kFog = 0x2200;
inline constexpr std::uint16_t kUseFog = 0x2201;
inline constexpr std::uint16_t kFogBackground = 0x2210;
inline constexpr std::uint16_t kDistanceCue = 0x2300;
inline constexpr std::uint16_t kUseDistanceCue = 0x2301;
inline constexpr std::uint16_t kDimBackground = 0x2310;
inline constexpr std::uint16_t kDefaultViews = 0x3000;
// Start of a run of six views in steps of 0x10. The view table is indexed by (id - kViewTop) >> 4,
// so kViewBack gives 5, the last row; moving either bound breaks that lookup.
inline constexpr std::uint16_t kViewTop = 0x3010;
inline constexpr std::uint16_t kViewBack = 0x3060;
inline constexpr std::uint16_t kViewUser = 0x3070;
// Holds only a name; the camera itself comes from a named object and is looked up when parsing
// ends.
inline constexpr std::uint16_t kViewCamera = 0x3080;
inline constexpr std::uint16_t kNamedObject = 0x4000;
inline constexpr std::uint16_t kViewportLayout = 0x7001;
inline constexpr std::uint16_t kMaterialEntry = 0xAFFF;

// Named object.
inline constexpr std::uint16_t kObjectHidden = 0x4010;
inline constexpr std::uint16_t kObjectNoShadows = 0x4012;
inline constexpr std::uint16_t kTriangleMesh = 0x4100;
inline constexpr std::uint16_t kLight = 0x4600;
// Position, target, bank and lens are read from the body in that order; the name comes from the
// enclosing named object.
inline constexpr std::uint16_t kCamera = 0x4700;

// Triangle mesh.
inline constexpr std::uint16_t kVertices = 0x4110;
inline constexpr std::uint16_t kVertexFlags = 0x4111;
inline constexpr std::uint16_t kFaces = 0x4120;
inline constexpr std::uint16_t kFaceMaterial = 0x4130;
inline constexpr std::uint16_t kTextureCoordinates = 0x4140;
// Has no count of its own: there is one 32-bit mask per face, so the face count must be known
// first.
inline constexpr std::uint16_t kSmoothingGroups = 0x4150;
inline constexpr std::uint16_t kMeshMatrix = 0x4160;
inline constexpr std::uint16_t kMeshColor = 0x4165;
inline constexpr std::uint16_t kMappingIcon = 0x4170;

// Light.
inline constexpr std::uint16_t kSpotlight = 0x4610;
inline constexpr std::uint16_t kLightOff = 0x4620;
inline constexpr std::uint16_t kAttenuation = 0x4625;
inline constexpr std::uint16_t kSpotShadowed = 0x4630;
inline constexpr std::uint16_t kLocalShadow = 0x4641;
inline constexpr std::uint16_t kSpotSeeCone = 0x4650;
inline constexpr std::uint16_t kSpotProjector = 0x4654;
inline constexpr std::uint16_t kInnerRange = 0x4659;
inline constexpr std::uint16_t kOuterRange = 0x465A;
inline constexpr std::uint16_t kMultiplier = 0x465B;

// Material entry.
inline constexpr std::uint16_t kMatName = 0xA000;
inline constexpr std::uint16_t kMatAmbient = 0xA010;
inline constexpr std::uint16_t kMatDiffuse = 0xA020;
inline constexpr std::uint16_t kMatSpecular = 0xA030;
inline constexpr std::uint16_t kMatShininess = 0xA040;
inline constexpr std::uint16_t kMatShininessStrength = 0xA041;
inline constexpr std::uint16_t kMatTransparency = 0xA050;
inline constexpr std::uint16_t kMatFalloff = 0xA052;
inline constexpr std::uint16_t kMatReflectBlur = 0xA053;
inline constexpr std::uint16_t kMatSelfIllumButton = 0xA080;
inline constexpr std::uint16_t kMatTwoSided = 0xA081;
inline constexpr std::uint16_t kMatDecal = 0xA082;
inline constexpr std::uint16_t kMatAdditive = 0xA083;
inline constexpr std::uint16_t kMatSelfIllum = 0xA084;
inline constexpr std::uint16_t kMatWire = 0xA085;
inline constexpr std::uint16_t kMatWireSize = 0xA087;
inline constexpr std::uint16_t kMatFaceMap = 0xA088;
inline constexpr std::uint16_t kMatFalloffInside = 0xA08A;
inline constexpr std::uint16_t kMatSoften = 0xA08C;
inline constexpr std::uint16_t kMatWireInUnits = 0xA08E;
inline constexpr std::uint16_t kMatShading = 0xA100;
// The switches for falloff and reflection blur lie far from their values at 0xA052 and 0xA053, so
// the plus-one pattern of the background chunks does not hold here.
inline constexpr std::uint16_t kMatUseFalloff = 0xA240;
inline constexpr std::uint16_t kMatUseReflectBlur = 0xA250;
inline constexpr std::uint16_t kMatAutoReflect = 0xA310;
inline constexpr std::uint16_t kMapFileName = 0xA300;
inline constexpr std::uint16_t kMapTiling = 0xA351;
inline constexpr std::uint16_t kMapBlur = 0xA353;
inline constexpr std::uint16_t kMapUScale = 0xA354;
inline constexpr std::uint16_t kMapVScale = 0xA356;
inline constexpr std::uint16_t kMapUOffset = 0xA358;
inline constexpr std::uint16_t kMapVOffset = 0xA35A;
inline constexpr std::uint16_t kMapRotation = 0xA35C;
inline constexpr std::uint16_t kMapLumaTint1 = 0xA360;
inline constexpr std::uint16_t kMapLumaTint2 = 0xA362;
inline constexpr std::uint16_t kMapRedTint = 0xA364;
inline constexpr std::uint16_t kMapGreenTint = 0xA366;
inline constexpr std::uint16_t kMapBlueTint = 0xA368;

// Key-frame section.
inline constexpr std::uint16_t kKfHeader = 0xB00A;
inline constexpr std::uint16_t kKfSegment = 0xB008;
inline constexpr std::uint16_t kKfCurrentTime = 0xB009;
// The node kinds run from 0xB001 to 0xB007 without a gap, and the segment, time and header ids
// follow directly at 0xB008 to 0xB00A, so a range test for nodes must stop at kSpotNode.
inline constexpr std::uint16_t kAmbientNode = 0xB001;
inline constexpr std::uint16_t kObjectNode = 0xB002;
inline constexpr std::uint16_t kCameraNode = 0xB003;
inline constexpr std::uint16_t kTargetNode = 0xB004;
inline constexpr std::uint16_t kOmniNode = 0xB005;
inline constexpr std::uint16_t kSpotTargetNode = 0xB006;
inline constexpr std::uint16_t kSpotNode = 0xB007;
inline constexpr std::uint16_t kNodeHeader = 0xB010;
inline constexpr std::uint16_t kInstanceName = 0xB011;
// A node added without a pivot gets 0, 0, 0 in tds_add_hierarchy_node, which leaves the origin of
// its local axes where it was.
inline constexpr std::uint16_t kPivot = 0xB013;
inline constexpr std::uint16_t kBoundingBox = 0xB014;
inline constexpr std::uint16_t kMorphSmooth = 0xB015;
// Track ids run unbroken from 0xB020 to 0xB029. Position tracks also move the empty instances that
// stand for camera, target and light parents.
inline constexpr std::uint16_t kPositionTrack = 0xB020;
inline constexpr std::uint16_t kRotationTrack = 0xB021;
inline constexpr std::uint16_t kScaleTrack = 0xB022;
inline constexpr std::uint16_t kFovTrack = 0xB023;
inline constexpr std::uint16_t kRollTrack = 0xB024;
inline constexpr std::uint16_t kColorTrack = 0xB025;
inline constexpr std::uint16_t kMorphTrack = 0xB026;
inline constexpr std::uint16_t kHotspotTrack = 0xB027;
inline constexpr std::uint16_t kFalloffTrack = 0xB028;
inline constexpr std::uint16_t kHideTrack = 0xB029;
// As a parent id, 0xFFFF finds no camera, target or light node. Where nodes of one kind repeat an
// id, the newest is found.
inline constexpr std::uint16_t kNodeId = 0xB030;

}  // namespace tds
