// The type table: one row per known object type with its text name, reader
// and disposer; the row for every type the table lacks; the label tables
// of enumerated and flag fields.
#include <charconv>
#include <cctype>
#include <string>
#include <unordered_map>

#include "metafile3d/reader/file_access.h"
#include "metafile3d/reader/forms.h"
#include "metafile3d/reader/object_records.h"
#include "metafile3d/reader/stream_objects.h"
#include "toolkit/runtime/string_utils.h"

// Maps object tags and names to the functions that read and dispose of a type, and field labels to
// their numbers. The rows are constant data; the first lookup builds two hash maps over them, one
// by tag and one by lower-cased name. Both lookups fall back to the unknown-type row, so a caller
// gets a row even with an error code. A name that is not found stays in the stream, where
// MF3D_ConvertUserDefinedObjType takes it up. Row order matters: where a tag or name occurs twice,
// the first row wins.
const MF3DObjStuff gMF3D_ObjStuffTable[] = {
    {MF3D_Tag("3DMF"), "3DMetafile", MF3D_ObjMetafileReader, MF3D_ObjMetafileDisposer},
    {MF3D_Tag("cntr"), "Container", MF3D_ObjContainerReader, MF3D_ObjContainerDisposer},
    {MF3D_Tag("endc"), nullptr, nullptr, MF3D_ObjEndContainerDisposer},
    {MF3D_Tag("bgng"), "BeginGroup", MF3D_ObjBeginGroupReader, MF3D_ObjBeginGroupDisposer},
    {MF3D_Tag("endg"), "EndGroup", MF3D_ObjEndGroupReader, MF3D_ObjEndGroupDisposer},
    {MF3D_Tag("rfrn"), "Reference", MF3D_ObjReferenceReader, MF3D_ObjReferenceDisposer},
    {MF3D_Tag("toc "), "TableOfContents", MF3D_ObjTableOfContentsReader, MF3D_ObjTableOfContentsDisposer},
    {MF3D_Tag("type"), "Type", MF3D_ObjTypeReader, MF3D_ObjTypeDisposer},
    {MF3D_Tag("fasl"), "FaceAttributeSetList", MF3D_ObjFaceAttributeSetListReader, MF3D_ObjFaceAttributeSetListDisposer},
    {MF3D_Tag("gasl"), "GeometryAttributeSetList", MF3D_ObjGeometryAttributeSetListReader, MF3D_ObjGeometryAttributeSetListDisposer},
    {MF3D_Tag("vasl"), "VertexAttributeSetList", MF3D_ObjVertexAttributeSetListReader, MF3D_ObjVertexAttributeSetListDisposer},
    {MF3D_Tag("cmpl"), "CameraPlacement", MF3D_ObjCameraPlacementReader, MF3D_ObjCameraPlacementDisposer},
    {MF3D_Tag("cmrg"), "CameraRange", MF3D_ObjCameraRangeReader, MF3D_ObjCameraRangeDisposer},
    {MF3D_Tag("cmvp"), "CameraViewPort", MF3D_ObjCameraViewPortReader, MF3D_ObjCameraViewPortDisposer},
    {MF3D_Tag("bcas"), "BottomCapAttributeSet", MF3D_ObjBottomCapAttributeSetReader, MF3D_ObjBottomCapAttributeSetDisposer},
    {MF3D_Tag("caps"), "Caps", MF3D_ObjCapsReader, MF3D_ObjCapsDisposer},
    {MF3D_Tag("fcas"), "FaceCapAttributeSet", MF3D_ObjFaceCapAttributeSetReader, MF3D_ObjFaceCapAttributeSetDisposer},
    {MF3D_Tag("tcas"), "TopCapAttributeSet", MF3D_ObjTopCapAttributeSetReader, MF3D_ObjTopCapAttributeSetDisposer},
    {MF3D_Tag("dgst"), "DisplayGroupState", MF3D_ObjDisplayGroupStateReader, MF3D_ObjDisplayGroupStateDisposer},
    {MF3D_Tag("lght"), "LightData", MF3D_ObjLightDataReader, MF3D_ObjLightDataDisposer},
    {MF3D_Tag("lght"), "Light", MF3D_ObjLightDataReader, MF3D_ObjLightDataDisposer},
    {MF3D_Tag("crnr"), "MeshCorners", MF3D_ObjMeshCornersReader, MF3D_ObjMeshCornersDisposer},
    {MF3D_Tag("edge"), "MeshEdges", MF3D_ObjMeshEdgesReader, MF3D_ObjMeshEdgesDisposer},
    {MF3D_Tag("nb2c"), "NURBCurve2D", MF3D_ObjNURBCurve2DReader, MF3D_ObjNURBCurve2DDisposer},
    {MF3D_Tag("shdr"), "ShaderData", MF3D_ObjShaderDataReader, MF3D_ObjShaderDataDisposer},
    {MF3D_Tag("sdxf"), "ShaderTransform", MF3D_ObjShaderTransformReader, MF3D_ObjShaderTransformDisposer},
    {MF3D_Tag("sduv"), "ShaderUVTransform", MF3D_ObjShaderUVTransformReader, MF3D_ObjShaderUVTransformDisposer},
    {MF3D_Tag("trmc"), "TrimCurves", MF3D_ObjTrimCurvesReader, MF3D_ObjTrimCurvesDisposer},
    {MF3D_Tag("imcc"), "ImageClearColor", MF3D_ObjImageClearColorReader, MF3D_ObjImageClearColorDisposer},
    {MF3D_Tag("imdm"), "ImageDimensions", MF3D_ObjImageDimensionsReader, MF3D_ObjImageDimensionsDisposer},
    {MF3D_Tag("immk"), "ImageMask", MF3D_ObjImageMaskReader, MF3D_ObjImageMaskDisposer},
    {MF3D_Tag("camb"), "AmbientCoefficient", MF3D_ObjAmbientCoefficientReader, MF3D_ObjAmbientCoefficientDisposer},
    {MF3D_Tag("kdif"), "DiffuseColor", MF3D_ObjDiffuseColorReader, MF3D_ObjDiffuseColorDisposer},
    {MF3D_Tag("hlst"), "HighlightState", MF3D_ObjHighlightStateReader, MF3D_ObjHighlightStateDisposer},
    {MF3D_Tag("nrml"), "Normal", MF3D_ObjNormalReader, MF3D_ObjNormalDisposer},
    {MF3D_Tag("shuv"), "ShadingUV", MF3D_ObjShadingUVReader, MF3D_ObjShadingUVDisposer},
    {MF3D_Tag("kspc"), "SpecularColor", MF3D_ObjSpecularColorReader, MF3D_ObjSpecularColorDisposer},
    {MF3D_Tag("cspc"), "SpecularControl", MF3D_ObjSpecularControlReader, MF3D_ObjSpecularControlDisposer},
    {MF3D_Tag("srtn"), "SurfaceTangent", MF3D_ObjSurfaceTangentReader, MF3D_ObjSurfaceTangentDisposer},
    {MF3D_Tag("sruv"), "SurfaceUV", MF3D_ObjSurfaceUVReader, MF3D_ObjSurfaceUVDisposer},
    {MF3D_Tag("kxpr"), "TransparencyColor", MF3D_ObjTransparencyColorReader, MF3D_ObjTransparencyColorDisposer},
    {MF3D_Tag("ctwn"), "InteractiveRenderer", MF3D_ObjRendererInteractiveReader, MF3D_ObjRendererInteractiveDisposer},
    {MF3D_Tag("gnrr"), "GenericRenderer", MF3D_ObjRendererGenericReader, MF3D_ObjRendererGenericDisposer},
    {MF3D_Tag("wrfr"), "WireFrame", MF3D_ObjRendererWireFrameReader, MF3D_ObjRendererWireFrameDisposer},
    {MF3D_Tag("zbuf"), "ZBuffer", MF3D_ObjRendererZBufferReader, MF3D_ObjRendererZBufferDisposer},
    {MF3D_Tag("attr"), "AttributeSet", MF3D_ObjAttributeSetReader, MF3D_ObjAttributeSetDisposer},
    {MF3D_Tag("set "), "Set", MF3D_SetReader, MF3D_SetDisposer},
    {MF3D_Tag("orth"), "OrthographicCamera", MF3D_ObjOrthographicCameraReader, MF3D_ObjOrthographicCameraDisposer},
    {MF3D_Tag("vana"), "ViewAngleAspectCamera", MF3D_ObjViewAngleAspectCameraReader, MF3D_ObjViewAngleAspectCameraDisposer},
    {MF3D_Tag("vwpl"), "ViewPlaneCamera", MF3D_ObjViewPlaneCameraReader, MF3D_ObjViewPlaneCameraDisposer},
    {MF3D_Tag("box "), "Box", MF3D_ObjBoxReader, MF3D_ObjBoxDisposer},
    {MF3D_Tag("cone"), "Cone", MF3D_ObjConeReader, MF3D_ObjConeDisposer},
    {MF3D_Tag("cyln"), "Cylinder", MF3D_ObjCylinderReader, MF3D_ObjCylinderDisposer},
    {MF3D_Tag("disk"), "Disk", MF3D_ObjDiskReader, MF3D_ObjDiskDisposer},
    {MF3D_Tag("elps"), "Ellipse", MF3D_ObjEllipseReader, MF3D_ObjEllipseDisposer},
    {MF3D_Tag("elpd"), "Ellipsoid", MF3D_ObjEllipsoidReader, MF3D_ObjEllipsoidDisposer},
    {MF3D_Tag("gpgn"), "GeneralPolygon", MF3D_ObjGeneralPolygonReader, MF3D_ObjGeneralPolygonDisposer},
    {MF3D_Tag("line"), "Line", MF3D_ObjLineReader, MF3D_ObjLineDisposer},
    {MF3D_Tag("mrkr"), "Marker", MF3D_ObjMarkerReader, MF3D_ObjMarkerDisposer},
    {MF3D_Tag("mesh"), "Mesh", MF3D_ObjMeshReader, MF3D_ObjMeshDisposer},
    {MF3D_Tag("tmsh"), "TriMesh", MF3D_ObjTriMeshReader, MF3D_ObjTriMeshDisposer},
    {MF3D_Tag("nrbc"), "NURBCurve", MF3D_ObjNURBCurveReader, MF3D_ObjNURBCurveDisposer},
    {MF3D_Tag("nrbp"), "NURBPatch", MF3D_ObjNURBPatchReader, MF3D_ObjNURBPatchDisposer},
    {MF3D_Tag("pnt "), "Point", MF3D_ObjPointReader, MF3D_ObjPointDisposer},
    {MF3D_Tag("plyg"), "Polygon", MF3D_ObjPolygonReader, MF3D_ObjPolygonDisposer},
    {MF3D_Tag("plyl"), "PolyLine", MF3D_ObjPolyLineReader, MF3D_ObjPolyLineDisposer},
    {MF3D_Tag("tors"), "Torus", MF3D_ObjTorusReader, MF3D_ObjTorusDisposer},
    {MF3D_Tag("trng"), "Triangle", MF3D_ObjTriangleReader, MF3D_ObjTriangleDisposer},
    {MF3D_Tag("trig"), "TriGrid", MF3D_ObjTriGridReader, MF3D_ObjTriGridDisposer},
    {MF3D_Tag("grop"), "Group", MF3D_ObjGroupReader, MF3D_ObjGroupDisposer},
    {MF3D_Tag("dspg"), "DisplayGroup", MF3D_ObjDisplayGroupReader, MF3D_ObjDisplayGroupDisposer},
    {MF3D_Tag("iopx"), "IOProxyDisplayGroup", MF3D_ObjIOProxyDisplayGroupReader, MF3D_ObjIOProxyDisplayGroupDisposer},
    {MF3D_Tag("ordg"), "OrderedDisplayGroup", MF3D_ObjOrderedDisplayGroupReader, MF3D_ObjOrderedDisplayGroupDisposer},
    {MF3D_Tag("info"), "InfoGroup", MF3D_ObjInfoGroupReader, MF3D_ObjInfoGroupDisposer},
    {MF3D_Tag("lghg"), "LightGroup", MF3D_ObjLightGroupReader, MF3D_ObjLightGroupDisposer},
    {MF3D_Tag("ambn"), "AmbientLight", MF3D_ObjAmbientLightReader, MF3D_ObjAmbientLightDisposer},
    {MF3D_Tag("drct"), "DirectionalLight", MF3D_ObjDirectionalLightReader, MF3D_ObjDirectionalLightDisposer},
    {MF3D_Tag("pntl"), "PointLight", MF3D_ObjPointLightReader, MF3D_ObjPointLightDisposer},
    {MF3D_Tag("spot"), "SpotLight", MF3D_ObjSpotLightReader, MF3D_ObjSpotLightDisposer},
    {MF3D_Tag("lmil"), "LambertIllumination", MF3D_ObjLambertIlluminationReader, MF3D_ObjLambertIlluminationDisposer},
    {MF3D_Tag("phil"), "PhongIllumination", MF3D_ObjPhongIlluminationReader, MF3D_ObjPhongIlluminationDisposer},
    {MF3D_Tag("txsu"), "TextureShader", MF3D_ObjTextureShaderReader, MF3D_ObjTextureShaderDisposer},
    {MF3D_Tag("bckf"), "BackfacingStyle", MF3D_ObjBackfacingStyleReader, MF3D_ObjBackfacingStyleDisposer},
    {MF3D_Tag("fist"), "FillStyle", MF3D_ObjFillStyleReader, MF3D_ObjFillStyleDisposer},
    {MF3D_Tag("high"), "HighlightStyle", MF3D_ObjHighlightStyleReader, MF3D_ObjHighlightStyleDisposer},
    {MF3D_Tag("intp"), "InterpolationStyle", MF3D_ObjInterpolationStyleReader, MF3D_ObjInterpolationStyleDisposer},
    {MF3D_Tag("ornt"), "OrientationStyle", MF3D_ObjOrientationStyleReader, MF3D_ObjOrientationStyleDisposer},
    {MF3D_Tag("pkid"), "PickIDStyle", MF3D_ObjPickIDStyleReader, MF3D_ObjPickIDStyleDisposer},
    {MF3D_Tag("pkpt"), "PickPartsStyle", MF3D_ObjPickPartsStyleReader, MF3D_ObjPickPartsStyleDisposer},
    {MF3D_Tag("rcsh"), "ReceiveShadowsStyle", MF3D_ObjReceiveShadowsStyleReader, MF3D_ObjReceiveShadowsStyleDisposer},
    {MF3D_Tag("sbdv"), "SubdivisionStyle", MF3D_ObjSubdivisionStyleReader, MF3D_ObjSubdivisionStyleDisposer},
    {MF3D_Tag("mtrx"), "Matrix", MF3D_ObjMatrixTransformReader, MF3D_ObjMatrixTransformDisposer},
    {MF3D_Tag("qtrn"), "Quaternion", MF3D_ObjQuaternionTransformReader, MF3D_ObjQuaternionTransformDisposer},
    {MF3D_Tag("rott"), "Rotate", MF3D_ObjRotateTransformReader, MF3D_ObjRotateTransformDisposer},
    {MF3D_Tag("rtaa"), "RotateAboutAxis", MF3D_ObjRotateAboutAxisTransformReader, MF3D_ObjRotateAboutAxisTransformDisposer},
    {MF3D_Tag("rtap"), "RotateAboutPoint", MF3D_ObjRotateAboutPointTransformReader, MF3D_ObjRotateAboutPointTransformDisposer},
    {MF3D_Tag("scal"), "Scale", MF3D_ObjScaleTransformReader, MF3D_ObjScaleTransformDisposer},
    {MF3D_Tag("trns"), "Translate", MF3D_ObjTranslateTransformReader, MF3D_ObjTranslateTransformDisposer},
    {MF3D_Tag("alis"), "MacintoshPath", MF3D_ObjMacintoshPathReader, MF3D_ObjMacintoshPathDisposer},
    {MF3D_Tag("unix"), "UnixPath", MF3D_ObjUnixPathReader, MF3D_ObjUnixPathDisposer},
    {MF3D_Tag("strc"), "CString", MF3D_ObjCStringReader, MF3D_ObjCStringDisposer},
    {MF3D_Tag("uncd"), "Unicode", MF3D_ObjUnicodeReader, MF3D_ObjUnicodeDisposer},
    {MF3D_Tag("txpm"), "PixmapTexture", MF3D_ObjPixmapTextureReader, MF3D_ObjPixmapTextureDisposer},
    {MF3D_Tag("vwhn"), "ViewHints", MF3D_ObjViewHintsReader, MF3D_ObjViewHintsDisposer},
    {MF3D_Tag("ukbn"), "UnknownBinary", MF3D_ObjUnknownBinaryReader, MF3D_ObjUnknownBinaryDisposer},
    {MF3D_Tag("FMD3"), "3DMetafile", MF3D_ObjMetafileReader, MF3D_ObjMetafileDisposer},
    {0, nullptr, nullptr, nullptr},
};
// Leaves out the closing row of zeros, so the index never holds tag 0, and looking up 0 gives the
// unknown type.
const std::size_t gMF3D_ObjStuffTableCount = sizeof gMF3D_ObjStuffTable / sizeof gMF3D_ObjStuffTable[0] - 1;

// Kept apart from the table so that no lookup key leads to it; the two lookups hand it out
// themselves. Its name is null, so code that prints a row's name must allow for that.
const MF3DObjStuff gMF3D_UnknownObjStuffTable = {kMF3D_UnknownTag, nullptr, MF3D_ObjUnknownReader,
                                                 MF3D_ObjUnknownDisposer};

// A null name ends a label table, not the value 0, which is a real value here. The loops in the
// text form test the name for this reason, so a table without the last row would be read past its
// end.
const MF3DLabel gMF3D_BooleanEnum[] = {{0, "False"}, {1, "True"}, {0, nullptr}};
const MF3DLabel gMF3D_FallOffEnum[] = {{0, "None"}, {1, "Linear"}, {2, "Exponential"}, {3, "Cosine"}, {0, nullptr}};
// Two names share the value 3, so both read as 3 and the number alone cannot tell which was
// written. A search by value stops at "RGB32", the first of them.
const MF3DLabel gMF3D_PixelTypeEnum[] = {{0, "RGB8"},  {1, "RGB16"},  {2, "RGB24"},
                                         {3, "RGB32"}, {3, "ARGB32"}, {0, nullptr}};
// The text form's t_enum takes either the name or the number, so "LittleEndian" and 1 both give 1.
const MF3DLabel gMF3D_EndianEnum[] = {{0, "BigEndian"}, {1, "LittleEndian"}, {0, nullptr}};
const MF3DLabel gMF3D_BackfacingEnum[] = {{0, "Both"}, {1, "Culled"}, {2, "Flipped"}, {0, nullptr}};
// These values are choices, not bits: 3 is "Empty", not "Edges" and "Points" together. Reading
// this table as flags would let "Edges | Points" through as 3.
const MF3DLabel gMF3D_FillStyleEnum[] = {{0, "Filled"}, {1, "Edges"}, {2, "Points"}, {3, "Empty"}, {0, nullptr}};
const MF3DLabel gMF3D_InterpolationStyleEnum[] = {{0, "None"}, {1, "Vertex"}, {2, "Pixel"}, {0, nullptr}};
const MF3DLabel gMF3D_OrientationStyleEnum[] = {{0, "CounterClockwise"}, {1, "Clockwise"}, {0, nullptr}};
const MF3DLabel gMF3D_SubdivisionMethodEnum[] = {{0, "Constant"}, {1, "WorldSpace"}, {2, "ScreenSpace"}, {0, nullptr}};
const MF3DLabel gMF3D_AxisEnum[] = {{0, "X"}, {1, "Y"}, {2, "Z"}, {0, nullptr}};
const MF3DLabel gMF3D_ShaderUVBoundaryEnum[] = {{0, "Wrap"}, {1, "Clamp"}, {0, nullptr}};
const MF3DLabel gMF3D_PackingEnum[] = {{0, "Include"}, {1, "Exclude"}, {0, nullptr}};
// The values from here to the caps table are single bits, apart from a zero row that gives "no
// bits" a name. A new flag must take the next free power of two, because t_flags checks a number
// bit by bit.
const MF3DLabel gMF3D_MetafileFlags[] = {{0, "Normal"}, {1, "Stream"}, {2, "Database"}, {0, nullptr}};
// All five bits together make 1 + 2 + 4 + 8 + 16 = 31, the largest number t_flags accepts with
// this table; 32 has no row and is a bad label.
const MF3DLabel gMF3D_DisplayGroupStateFlags[] = {{0, "None"},           {1, "Inline"},           {2, "DoNotDraw"},
                                                  {4, "NoBoundingBox"}, {8, "NoBoundingSphere"}, {16, "DoNotPick"},
                                                  {0, nullptr}};
// "Object" adds no bit, so "Object | Face" reads as 1, the same as "Face" alone.
const MF3DLabel gMF3D_PickPartsFlags[] = {{0, "Object"}, {1, "Face"}, {2, "Edge"}, {4, "Vertex"}, {0, nullptr}};
// "Bottom | Top" reads as 3, and so does the number 3.
const MF3DLabel gMF3D_CapsFlags[] = {{0, "None"}, {1, "Bottom"}, {2, "Top"}, {0, nullptr}};

// A single object with static storage, so it must not be passed to free or delete. The table row
// of its tag has a disposer but neither name nor reader, so it can be found by tag only.
MF3DContainerObj qd3d_endcontainer_obj = {{MF3D_Tag("endc"), nullptr}};

namespace {

// First row of each tag and of each name (without regard to case): the
// lookups of the table in one step each.
struct Index {
  // The pointers lead into gMF3D_ObjStuffTable, which lives as long as the program, so they stay
  // valid and own nothing.
  std::unordered_map<std::uint32_t, const MF3DObjStuff*> byTag;
  // Keys are lower-cased; a search must lower-case its name in the same way or it will miss.
  std::unordered_map<std::string, const MF3DObjStuff*> byName;
  Index() {
    for (std::size_t i = 0; i < gMF3D_ObjStuffTableCount; ++i) {
      const MF3DObjStuff* row = &gMF3D_ObjStuffTable[i];
      // emplace keeps an entry that is already there, so the first row wins. "LightData" and
      // "Light" share the tag "lght", and a search by tag gives the "LightData" row.
      byTag.emplace(row->objectType, row);
      // The end-of-container row has no name and is skipped. "3DMetafile" stands in two rows: the
      // name leads to the first, with tag "3DMF", while the row tagged "FMD3" is reached by tag
      // only.
      if (row->name) byName.emplace(LX_Lower_Case(row->name), row);
    }
  }
};

const Index& index() {
  // Built once, on the first call; the language makes that initialization thread-safe, and the
  // maps are not changed afterwards.
  static const Index table;
  return table;
}

}  // namespace

std::int32_t MF3D_FindObjectFromType(std::uint32_t tag, const MF3DObjStuff** row) {
  // A tag with the top bit set is a negative number, the range of user types: -1 arrives as
  // 0xFFFFFFFF. Such a type has no row of its own, but it is legal, so the unknown row comes back
  // without an error.
  if (static_cast<std::int32_t>(tag) < 0) {
    *row = &gMF3D_UnknownObjStuffTable;
    return kMF3D_NoErr;
  }
  const auto& byTag = index().byTag;
  auto it = byTag.find(tag);
  if (it == byTag.end()) {
    *row = &gMF3D_UnknownObjStuffTable;
    // The row is set even here, so a caller may treat this code as a notice and go on with the
    // unknown type's reader.
    return kMF3D_UnknownType;
  }
  *row = it->second;
  return kMF3D_NoErr;
}

// Gives both row and tag, because for a user type the row is the shared unknown one and only the
// tag tells the types apart. `name` need not end in a NUL, as `length` bounds its use. `stream`
// may be null; then a name that is not found is not kept.
std::int32_t MF3D_FindObjectFromName(MF3DFile* stream, const char* name, std::size_t length,
                                     const MF3DObjStuff** row, std::uint32_t* tag) {
  *row = &gMF3D_UnknownObjStuffTable;
  // Clears the name left by an earlier lookup; otherwise MF3D_ConvertUserDefinedObjType could
  // return it for a later object that has nothing to do with it.
  if (stream) stream->unknownTypeName.clear();
  // The length is tested first because an empty name has no first character. An empty name goes on
  // to the map, where no row has it, and ends as unknown.
  if (length > 0 && name[0] == '-') {
    // A user type number.
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(name, name + length, value);
    // The whole name must be one negative number that fits 32 bits. "-12x" stops before the end,
    // "-0" is not below zero and "-2147483649" is under INT32_MIN, so all three fail. Text too
    // long even for 64 bits is caught by `ec`.
    if (ec != std::errc() || end != name + length || value >= 0 || value < INT32_MIN) {
      *tag = kMF3D_UnknownTag;
      // The text is not kept in unknownTypeName on this path, so the stream holds an empty name
      // afterwards.
      return kMF3D_UnknownType;
    }
    *tag = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    // Success with the unknown row still set: "-5" gives the tag 0xFFFFFFFB, which
    // MF3D_FindObjectFromType also accepts.
    return kMF3D_NoErr;
  }
  // No table name begins with '-', so the number test above cannot hide a row.
  const auto& byName = index().byName;
  auto it = byName.find(LX_Lower_Case(std::string(name, length)));
  if (it != byName.end()) {
    *row = it->second;
    *tag = it->second->objectType;
    return kMF3D_NoErr;
  }
  *tag = kMF3D_UnknownTag;
  // Keeps the name as written, not lower-cased, and cuts it to 1023 bytes.
  if (stream) stream->unknownTypeName.assign(name, length < 1023 ? length : 1023);
  return kMF3D_UnknownType;
}

// Finds the name for a tag, first the unknown name the stream remembers, then the stream's user
// types. It has to run before another by-name lookup on the same stream, which would clear or
// replace the remembered name. Unlike that lookup, it needs a stream that is not null.
std::int32_t MF3D_ConvertUserDefinedObjType(MF3DFile* stream, std::uint32_t tag, char** name) {
  *name = nullptr;
  // The tag of unknown names is also the lowest user type number: a name
  // the last lookup did not find is the unknown one.
  if (tag == kMF3D_UnknownTag && !stream->unknownTypeName.empty()) {
    *name = MF3D_DuplicateCString(stream->unknownTypeName.c_str());
    // This code comes back although a name was given, and the same code below means that no name
    // was found. Callers have to look at `*name` to tell the two apart.
    return kMF3D_UnknownType;
  }
  // A linear search in which the first entry with the tag wins.
  for (const MF3DUserType& t : stream->userTypes) {
    // `type` is converted to unsigned so that both sides have the same form: -7 becomes
    // 0xFFFFFFF9, as it does in a tag.
    if (static_cast<std::uint32_t>(t.type) == tag) {
      *name = MF3D_DuplicateCString(t.name.c_str());
      // `*name` is a duplicate rather than a pointer into the stream's list, so a null here means
      // the copy could not be made.
      return *name ? kMF3D_NoErr : kMF3D_OutOfMemory;
    }
  }
  // `*name` is still null here, as set at the start.
  return kMF3D_UnknownType;
}
