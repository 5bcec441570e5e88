// Two scene-building passes of the Strata StudioPro importer: the image
// maps a surface record names become texture layers of its surface,
// centred in the unit square of its largest map; each instance is linked
// to the surface of its first shader reference, and a textured surface
// gets its projection on the instances below, with a copy of the surface
// for other texture repetitions.
#include <algorithm>
#include <cstring>

#include "toolkit/runtime/arg_list.h"
#include "translator/importers/strata/strata_import.h"

namespace {

// One texture layer a surface can have. The position in the table is also the index into a
// surface's attribute indices and its layer_used flags.
struct Slot {
  const char* layer;
  LdToken modulation;  // null: colour
};

constexpr int kSlots = 9;
// The order is fixed by those shared indices, and add_layer also treats 1 (bump) and 8
// (transparency) by number. Moving a row means changing both.
const Slot& slot(int i) {
  static const Slot slots[kSlots] = {
      {"ambient intensity", Lt_AMBIENT},  {"bump", Lt_BUMP},
      {"diffuse", nullptr},               {"diffuse intensity", Lt_DIFFUSE},
      {"luminous intensity", Lt_LUMINOUS}, {"reflected intensity", Lt_REFLECT},
      {"specular", Lt_SPECULARCOLOR},     {"specular intensity", Lt_SPECULAR},
      {"transparency", Lt_FACEOPACITY},
  };
  return slots[i];
}

// Records which surface carries which texture repetitions. A surface's own record has copy_name
// equal to surface_name; the records of its copies keep the original's surface_name, so that they
// are found by it.
struct UVRep_Entry {
  std::string surface_name;
  std::string copy_name;
  float u_repetitions = 1, v_repetitions = 1;
};

// Newest first.
std::vector<UVRep_Entry> uvRepList;

// Zero for both repetitions matches any record of the surface. Otherwise the floats must be
// exactly equal, which holds for values computed the same way from the same scales. The pointer is
// good only until uvRepList grows.
const UVRep_Entry* Find_UVRep_Entry(const std::string& surface, float u, float v) {
  for (auto it = uvRepList.rbegin(); it != uvRepList.rend(); ++it)
    if (it->surface_name == surface && ((u == 0 && v == 0) || (it->u_repetitions == u && it->v_repetitions == v)))
      return &*it;
  return nullptr;
}

// The surface's own record: the first made for it.
const UVRep_Entry* reference_of(const std::string& surface) {
  for (const UVRep_Entry& e : uvRepList)
    if (e.surface_name == surface) return &e;
  return nullptr;
}

void add_layer(const Hierarchy_Entry& s, int i, const std::string& texture, float bump) {
  const Slot& k = slot(i);
  const char* name = s.name.c_str();
  if (!k.modulation) {
    Lx_Surface(name, Lt_TEXTURE, k.layer, Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_ON,
               Lt_CMDSEP, Lt_CMDEND);
  } else if (i == 1) {
    // One multiplier serves both directions: an amplitude of 2 gives 0.03.
    float m = bump * 0.015f;
    Lx_Surface(name, Lt_TEXTURE, k.layer, Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF,
               Lt_MODULATE, Lt_BUMP, Lt_ENABLED, Lt_ON, Lt_MULTIPLIER, Lt_BUMPU, &m, Lt_MULTIPLIER, Lt_BUMPV, &m,
               Lt_CMDSEP, Lt_CMDEND);
  } else if (i == 8) {
    // The map tells how transparent a point is while the channel is opacity, so the modulation is
    // inverted.
    Lx_Surface(name, Lt_TEXTURE, k.layer, Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF,
               Lt_MODULATE, Lt_FACEOPACITY, Lt_ENABLED, Lt_ON, Lt_MODULATE, Lt_FACEOPACITY, Lt_INVERT, Lt_ENABLED,
               Lt_ON, Lt_CMDSEP, Lt_CMDEND);
  } else {
    Lx_Surface(name, Lt_TEXTURE, k.layer, Lt_TEXTURELINK, texture.c_str(), Lt_MODULATE, Lt_COLOR, Lt_ENABLED, Lt_OFF,
               Lt_MODULATE, k.modulation, Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_CMDEND);
  }
}

LdMatrix inverse_local(const Hierarchy_Entry& e, bool drop_translation) {
  LdMatrix m, inverse;
  // Gives the matrix a defined value should the inquiry write nothing. Below, a matrix that cannot
  // be inverted likewise yields the identity, leaving the projection unchanged by this instance.
  Strata_Identity(&m);
  Lx_Inquire_Instance(e.name.c_str(), Lt_MATRIX, &m, Lt_CMDEND);
  if (drop_translation) m[3][0] = m[3][1] = m[3][2] = 0.0f;
  if (!Lx_Matrix_Invert(&m, &inverse)) Strata_Identity(&inverse);
  return inverse;
}

// Carries the projection p down to the instances that show geometry. An instance whose master is
// an object without children receives it; any other master is walked in its turn, and an entry
// without a master passes it to its children.
void Set_Leaf_TxtrParams(std::int32_t entry, const LdMatrix& p, LdToken model) {
  Strata_Walk_Step();
  const Strata_Depth depth;
  const Hierarchy_Entry& e = Entry(entry);
  if (e.master > 0) {
    const Hierarchy_Entry& t = Entry(e.master);
    if (t.kind == Lt_OBJECT && t.first_child == 0) {
      // The rows of p are the U, V and W points and the origin, in that order; Assign_TxtrParam
      // builds its tables to match.
      LdVector u{p[0][0], p[0][1], p[0][2]}, v{p[1][0], p[1][1], p[1][2]}, w{p[2][0], p[2][1], p[2][2]},
          origin{p[3][0], p[3][1], p[3][2]};
      Lx_TxtrParam(e.kind, e.name.c_str(), Lt_ENABLED, Lt_ON, Lt_CMDSEP, Lt_COORDSYSTEM, Lt_OBJECT, Lt_CMDSEP,
                   Lt_ORIGIN, &origin, Lt_CMDSEP, Lt_UPOINT, &u, Lt_CMDSEP, Lt_VPOINT, &v, Lt_CMDSEP, Lt_WPOINT, &w,
                   Lt_CMDSEP, Lt_MODEL, model, Lt_CMDSEP, Lt_CMDEND);
    } else {
      Set_Leaf_TxtrParams(e.master, p, model);
    }
    return;
  }
  for (std::int32_t c = e.first_child; c > 0; c = Entry(c).next_sibling) {
    // Each child gets its own copy, so one sibling's matrix does not affect the next. Only
    // instances have a matrix to undo; other kinds pass p on as it is.
    LdMatrix child = p;
    if (Entry(c).kind == Lt_INSTANCE) {
      const LdMatrix inverse = inverse_local(Entry(c), false);
      Lx_Matrix_Multiply(1, &p, &inverse, &child);
    }
    Set_Leaf_TxtrParams(c, child, model);
  }
}

// Links the instance to a surface with the texture repetitions its mapping asks for, reusing an
// earlier copy where one fits and making one otherwise. It needs at least one shader record and is
// called for every model but the orthographic one.
float Repeat_Instance_Surface(std::int32_t entry, LdToken model) {
  Hierarchy_Entry& e = Entry(entry);
  const ShaderRecord& r = (*e.shader_records)[0];
  const Hierarchy_Entry& s = Entry(e.surface_entry);
  const UVRep_Entry* ref = reference_of(s.name);
  const float ref_u = ref ? ref->u_repetitions : 1.0f, ref_v = ref ? ref->v_repetitions : 1.0f;
  float ru = 1.0f, rv = 1.0f;
  const MappingParameters& m = r.defaults;
  if (r.hasMappingRecord) {
    if (model == Lt_BOX) {
      // For a box the scale is the size of one repetition, so it is inverted: a scale of 0.5 gives
      // 2 repetitions. The sphere takes its scales directly, and the cylinder only the horizontal
      // one.
      ru = m.horizontalScale != 0 ? 1.0f / m.horizontalScale : 1.0f;
      rv = m.verticalScale != 0 ? 1.0f / m.verticalScale : 1.0f;
    } else if (model == Lt_SPHERICAL) {
      ru = m.horizontalScale;
      rv = m.verticalScale;
    } else {
      ru = m.horizontalScale;
    }
  } else if (model == Lt_BOX) {
    // Without a mapping record a box asks for the surface's own repetitions, so the search below
    // finds the original and no copy is made.
    ru = ref_u;
    rv = ref_v;
  }
  // A zero scale on a sphere or cylinder would otherwise become a divisor further down.
  if (ru == 0) ru = 1.0f;
  if (rv == 0) rv = 1.0f;
  if (const UVRep_Entry* found = Find_UVRep_Entry(s.name, ru, rv)) {
    Lx_Surfacelink(Lt_SURFACE, found->copy_name.c_str(), e.kind, e.name.c_str(), Lt_CMDEND);
    return 1.0f / found->v_repetitions;
  }
  std::string variant;
  Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, s.name.c_str(), &variant);
  // Copied from the original and not from an earlier copy, so the layers still have the reference
  // scales that the factors below start from.
  Lx_Copy(Lt_SURFACE, s.name.c_str(), variant.c_str(), Lt_CMDEND);
  const float fu = ref_u / ru, fv = ref_v / rv;
  for (int i = 0; i < kSlots; ++i) {
    if (!s.layer_used[static_cast<std::size_t>(i)]) continue;
    float uo = 0, vo = 0, us = 1, vs = 1;
    Lx_Inquire_Surface(variant.c_str(), Lt_TEXTURE, slot(i).layer, Lt_UOFFSET, &uo, Lt_VOFFSET, &vo, Lt_USCALE, &us,
                       Lt_VSCALE, &vs, Lt_CMDSEP, Lt_CMDEND);
    // Scales the offset about the centre of the unit square, so the map stays centred. With a
    // reference of 1 and 2 repetitions the factor is 0.5: offset 0 and scale 1 become 0.25 and
    // 0.5.
    uo = (uo - 0.5f) * fu + 0.5f;
    vo = (vo - 0.5f) * fv + 0.5f;
    us *= fu;
    vs *= fv;
    Lx_Surface(variant.c_str(), Lt_TEXTURE, slot(i).layer, Lt_UOFFSET, &uo, Lt_VOFFSET, &vo, Lt_USCALE, &us,
               Lt_VSCALE, &vs, Lt_CMDSEP, Lt_CMDEND);
  }
  Lx_Surfacelink(Lt_SURFACE, variant.c_str(), e.kind, e.name.c_str(), Lt_CMDEND);
  // The list may move when it grows; ref is not used after this, only the values copied from it.
  uvRepList.push_back({s.name, variant, ru, rv});
  return 1.0f / ref_v;
}

// Builds the projection for the instance's first shader reference and hands it to the leaves
// below. The caller makes sure that a shader record exists and that the surface has a map size
// above zero.
void Assign_TxtrParam(std::int32_t entry) {
  const Hierarchy_Entry& e = Entry(entry);
  const ShaderRecord r = (*e.shader_records)[0];
  const Hierarchy_Entry& s = Entry(e.surface_entry);
  LdToken model = Lt_ORTHOGRAPHIC;
  if (r.hasMappingRecord) {
    const int style = r.defaults.style;
    model = style == 1 ? Lt_BOX : style == 2 || style == 3 ? Lt_CYLINDRICAL : style == 4 ? Lt_SPHERICAL
                                                                                       : Lt_ORTHOGRAPHIC;
  } else if (e.master > 0) {
    const std::string& master = Entry(e.master).name;
    // Tests for a prefix: "Cube 2" counts as a box, "My Cube" does not.
    if (master.rfind("Cube", 0) == 0) model = Lt_BOX;
    else if (master.rfind("Cone", 0) == 0) model = Lt_CYLINDRICAL;
  }
  // Half the side of the largest map: with 256 the box below runs from -128 to 128, so its U point
  // lies one map width from the origin.
  const float h = s.max_map_size / 2.0f;
  float factor = 1.0f;
  if (model != Lt_ORTHOGRAPHIC) factor = Repeat_Instance_Surface(entry, model);
  // Only the cylinder and sphere tables use the factor; the box and the flat projection keep h.
  const float k = h * factor;
  float rows[4][4];
  if (model == Lt_BOX) {
    const float b[4][4] = {{h, -h, -h, 1}, {-h, h, -h, 1}, {-h, -h, h, 1}, {-h, -h, -h, 1}};
    std::memcpy(rows, b, sizeof rows);
  } else if (model == Lt_CYLINDRICAL) {
    const float b[4][4] = {{0, -k, -2 * k, 1}, {0, k, 0, 1}, {2 * k, -k, 0, 1}, {0, -k, 0, 1}};
    std::memcpy(rows, b, sizeof rows);
  } else if (model == Lt_SPHERICAL) {
    const float b[4][4] = {{0, 0, -k, 1}, {0, k, 0, 1}, {k, 0, 0, 1}, {0, 0, 0, 1}};
    std::memcpy(rows, b, sizeof rows);
  } else {
    const float b[4][4] = {{h, -h, 0, 1}, {-h, h, 0, 1}, {0, 0, 1, 0}, {-h, -h, 0, 1}};
    std::memcpy(rows, b, sizeof rows);
  }
  // The scales of a box have already become repetitions in Repeat_Instance_Surface and must not
  // count twice. For the others they stretch x, y and z, and a zero leaves its axis alone.
  if (r.hasMappingRecord && model != Lt_BOX) {
    const float scale[3] = {r.defaults.horizontalScale, r.defaults.verticalScale, r.defaults.depthScale};
    for (auto& row : rows)
      for (int c = 0; c < 3; ++c)
        if (scale[c] != 0) row[c] *= scale[c];
  }
  LdMatrix p, shader, q;
  std::memcpy(&p, rows, sizeof p);
  std::memcpy(&shader, r.theShaderTransform.m, sizeof shader);
  // Without the translation only the instance's turning and scaling are undone. The shader's
  // transform comes first, then this inverse.
  const LdMatrix inverse = inverse_local(e, true);
  Lx_Matrix_Multiply(1, &p, &shader, &q);
  Lx_Matrix_Multiply(1, &q, &inverse, &p);
  for (int i = 0; i < 4; ++i) {
    // Added after both products, so neither matrix turns or scales the shader's origin.
    p[i][0] += r.theShaderOrigin.x;
    p[i][1] += r.theShaderOrigin.y;
    p[i][2] += r.theShaderOrigin.z;
  }
  Set_Leaf_TxtrParams(entry, p, model);
}

}  // namespace

// Must run before Assign_Surfaces, which relies on the map sizes, layer flags and repetition
// records set here. The list is cleared first so that no record of an earlier run can match.
void Assign_Textures() {
  uvRepList.clear();
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    Hierarchy_Entry& s = Entry(i);
    if (s.attribute && !s.name.empty() && s.kind == Lt_SURFACE) {
      const Strata_Attribute& a = *s.attribute;
      for (int k = 0; k < kSlots; ++k) {
        const std::int32_t t = a.index[static_cast<std::size_t>(k)];
        if (t == 0) continue;
        const Hierarchy_Entry& texture = Strata_Entry(t, "texture");
        // A map that was not written gives no layer.
        if (texture.kind != Lt_TEXTURE || texture.name.empty()) continue;
        add_layer(s, k, texture.name, a.bumpAmplitude);
        const std::int16_t size = std::max(texture.map_width, texture.map_height);
        s.max_map_size = std::max(s.max_map_size, size);
        // Marks the layers the second loop may handle; it looks up their textures again without
        // repeating the tests above.
        s.layer_used[static_cast<std::size_t>(k)] = 1;
      }
      bool first = true;
      // A second loop, because scales depend on the largest map and that is known only after all
      // slots have been seen.
      for (int k = 0; k < kSlots; ++k) {
        if (!s.layer_used[static_cast<std::size_t>(k)] || s.max_map_size <= 0) continue;
        const Hierarchy_Entry& texture = Entry(a.index[static_cast<std::size_t>(k)]);
        // A 256 by 128 map beside a largest size of 512 gets scales 0.5 and 0.25 and offsets 0.25
        // and 0.375, which centre it.
        float us = float(texture.map_width) / float(s.max_map_size);
        float vs = float(texture.map_height) / float(s.max_map_size);
        float uo = (1.0f - us) * 0.5f, vo = (1.0f - vs) * 0.5f;
        Lx_Surface(s.name.c_str(), Lt_TEXTURE, slot(k).layer, Lt_USCALE, &us, Lt_VSCALE, &vs, Lt_UOFFSET, &uo,
                   Lt_VOFFSET, &vo, Lt_CMDSEP, Lt_CMDEND);
        // Only the first used layer sets the surface's reference, here 2 and 4 for the map just
        // described, so each surface adds one record of its own.
        if (first) uvRepList.push_back({s.name, s.name, 1.0f / us, 1.0f / vs});
        first = false;
      }
    }
    Strata_Pass_Step(i, false);
  }
}

void Assign_Surfaces() {
  Strata_Pass_Start();
  for (std::int32_t i = 1; i <= stra.total_num_obj; ++i) {
    Hierarchy_Entry& e = Entry(i);
    if (e.surface_entry > 0 && !e.name.empty()) {
      const Hierarchy_Entry& s = Strata_Entry(e.surface_entry, "surface");
      if (s.kind == Lt_SURFACE) {
        // The plain link comes first; for a textured surface Assign_TxtrParam may then replace it
        // with a link to a copy.
        Lx_Surfacelink(Lt_SURFACE, s.name.c_str(), e.kind, e.name.c_str(), Lt_CMDEND);
        if (s.max_map_size > 0 && e.shader_records && !e.shader_records->empty()) Assign_TxtrParam(i);
      } else {
        Import_IO_Report_Error(LX_RECOVERABLE, e.name + " (" + LX_Token_Text(e.kind) +
                                                   ") surface assignment invalid.  Skipping.");
      }
    }
    // Freed entry by entry, since only the instance's own step reads them. A second run would
    // therefore assign no projections.
    e.shader_records.reset();
    Strata_Pass_Step(i, false);
  }
  uvRepList.clear();
}
