// Splitting the Wavefront import's object: the faces of each group,
// object, material, mapping name or smoothing number move into an object
// of their own with an instance under the import's root; faces that match
// no name stay in the object named after the file.
#include <optional>
#include <unordered_map>

#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io.h"
#include "translator/importers/wavefront/wave_import.h"

namespace {

// Caps the upper end only, which suits the counts and indices passed here: 3000000000 becomes
// 2147483647.
std::int32_t clamp32(long long v) { return v > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(v); }

// Decides which names become labels. A mapping named "off" gets none, so its faces stay in the
// file's object. Smoothing falls to the default because its labels come from numbers, not names.
bool method_takes(WAVE_Name_Kind kind, const WAVE_Name& name) {
  switch (obj_splitting_method) {
    case WAVE_SPLIT_BY_GROUP:
      return kind == WAVE_NAME_GROUP;
    case WAVE_SPLIT_BY_OBJECT:
      return kind == WAVE_NAME_OBJECT;
    case WAVE_SPLIT_BY_MATERIAL:
      return kind == WAVE_NAME_MATERIAL || kind == WAVE_NAME_MATERIAL_MAP;
    case WAVE_SPLIT_BY_TEXTURE:
      return kind == WAVE_NAME_MAPPING && name.text != "off";
    default:
      return false;
  }
}

// Must pick the field whose kind method_takes accepts for the same method, or the lookup by
// pointer would find nothing.
const WAVE_Name* field_of(const WAVE_Polygon_State& s) {
  switch (obj_splitting_method) {
    case WAVE_SPLIT_BY_GROUP:
      return s.group;
    case WAVE_SPLIT_BY_OBJECT:
      return s.object;
    case WAVE_SPLIT_BY_MATERIAL:
      return s.material;
    case WAVE_SPLIT_BY_TEXTURE:
      return s.mapping;
    default:
      return nullptr;
  }
}

}  // namespace

// Gives the labels in file order and, for each state, the index of its label or -1 for none. Both
// ways of splitting build on it, so they agree on which faces belong to which name.
WAVE_Split_Labels WAVE_Split_Labels_Of_States() {
  const WAVE_Data& d = wave;
  WAVE_Split_Labels split;
  std::vector<std::string>& labels = split.labels;
  std::vector<std::int32_t>& state_label = split.state_label;
  state_label.assign(d.states.size(), -1);
  if (obj_splitting_method == WAVE_SPLIT_BY_SMOOTHING) {
    // One slot for each 16-bit pattern: a negative number is looked up by its unsigned value, -1
    // at 65535.
    std::vector<std::int32_t> label_of(65536, -1);
    for (std::int16_t number : d.smoothing_numbers) {
      // Zero gets no label, so faces with smoothing 0 keep -1 and are not split off.
      if (number == 0) continue;
      label_of[static_cast<std::uint16_t>(number)] = static_cast<std::int32_t>(labels.size());
      labels.push_back(LX_Format("sn_%d", number));
    }
    for (std::size_t s = 0; s < d.states.size(); ++s)
      state_label[s] = label_of[static_cast<std::uint16_t>(d.states[s].smoothing)];
  } else {
    // Keyed by the address of the name, not its text: two entries with equal text remain two
    // labels, and the states must point at the elements of d.names themselves.
    std::unordered_map<const WAVE_Name*, std::int32_t> label_of;
    for (const WAVE_Name& name : d.names) {
      if (!method_takes(name.kind, name)) continue;
      label_of.emplace(&name, static_cast<std::int32_t>(labels.size()));
      labels.push_back(name.text);
    }
    for (std::size_t s = 0; s < d.states.size(); ++s) {
      // A state without a name of this kind has a null pointer here, which is never a key, so its
      // label stays -1.
      auto found = label_of.find(field_of(d.states[s]));
      if (found != label_of.end()) state_label[s] = found->second;
    }
  }
  return split;
}

void WAVE_Split_Polygons_Into_Objects(const std::string& object, const std::string& instance) {
  WAVE_Data& d = wave;
  const int method = obj_splitting_method;
  // The names of the method in file order, and the name each state's faces go to.
  const WAVE_Split_Labels split_labels = WAVE_Split_Labels_Of_States();
  const std::vector<std::string>& labels = split_labels.labels;
  const std::vector<std::int32_t>& state_label = split_labels.state_label;
  if (labels.empty()) return;
  Import_IO_Display_Info_Text("Separating Polygons Into Different Objects");

  // The object's faces (the kept ones, in order), bucketed by name once.
  std::vector<std::uint32_t> start(labels.size() + 1, 0);
  std::size_t faces = 0;
  for (std::size_t p = 0; p < d.polygons.size(); ++p) {
    const WAVE_Polygon& poly = d.polygons[p];
    if (poly.flags & WAVE_POLYGON_DROPPED) continue;
    const std::int32_t label = state_label[poly.state];
    // Counted one place further on, so that the running sum below turns counts into starts. Names
    // with 2, 0 and 3 faces give 0, 2, 0, 3 here and 0, 2, 2, 5 after it.
    if (label >= 0) ++start[static_cast<std::size_t>(label) + 1];
    ++faces;
  }
  for (std::size_t j = 0; j < labels.size(); ++j) start[j + 1] += start[j];
  std::vector<std::uint32_t> members(start.back());
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    std::uint32_t face = 0;
    for (std::size_t p = 0; p < d.polygons.size(); ++p) {
      const WAVE_Polygon& poly = d.polygons[p];
      if (poly.flags & WAVE_POLYGON_DROPPED) continue;
      const std::int32_t label = state_label[poly.state];
      // Stores the number among the kept faces, not the polygon's index: with polygon 1 dropped,
      // polygon 2 is face 1. Each bucket comes out ascending, which the range given to Expect
      // relies on.
      if (label >= 0) members[fill[static_cast<std::size_t>(label)]++] = face;
      ++face;
    }
  }

  // `selected` marks the faces of the current copy and is cleared after it; `taken` gathers those
  // of all copies that succeeded.
  std::vector<unsigned char> selected(faces, 0), taken(faces, 0);
  long split = 0;
  std::size_t taken_count = 0;
  // Each name's faces lie between its first and its last: a copy costs
  // those, not the whole object.
  std::optional<LX_IP_Subset_Run> run(std::in_place);
  for (std::size_t j = 0; j < labels.size(); ++j) {
    Import_Progress_Record progress{20, clamp32(static_cast<long long>(j)), clamp32(static_cast<long long>(labels.size())),
                                    clamp32(d.split_objects + 1), clamp32(d.polygons_read)};
    if (Import_IO_Check_For_Abort(&progress)) Import_IO_Abort_Import("");
    const std::size_t k = start[j + 1] - start[j];
    // A name without faces needs no object, and one with every face would only duplicate the
    // file's object.
    if (k == 0 || k == faces) {
      // One group (or object) holding every face: the instance takes its name.
      const bool sole = (method == WAVE_SPLIT_BY_GROUP && d.group_names == 1) ||
                        (method == WAVE_SPLIT_BY_OBJECT && d.object_names == 1);
      if (k == faces && sole) {
        const std::string renamed = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, labels[j].c_str());
        Lx_Rename(Lt_INSTANCE, instance.c_str(), renamed.c_str(), Lt_CMDEND);
        return;
      }
      continue;
    }
    for (std::uint32_t m = start[j]; m < start[j + 1]; ++m) selected[members[m]] = 1;
    const std::string part = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, labels[j].c_str());
    // The range is half open: members 4, 7 and 9 give 4 and 10.
    run->Expect(static_cast<std::int32_t>(members[start[j]]), static_cast<std::int32_t>(members[start[j + 1] - 1]) + 1);
    if (Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_COPYSUBSET, part.c_str(), selected.data(), Lt_CMDEND) > 0) {
      ++split;
      ++d.split_objects;
      Import_IO_Attach_Object_To_World(labels[j].c_str(), part.c_str(), nullptr, nullptr, nullptr);
      // Only faces that reached their own object leave the file's object.
      for (std::uint32_t m = start[j]; m < start[j + 1]; ++m) {
        if (!taken[members[m]]) ++taken_count;
        taken[members[m]] = 1;
      }
    }
    // Unmarks just this name's faces, also after a failed copy, so the next selection starts empty
    // without a pass over the whole object.
    for (std::uint32_t m = start[j]; m < start[j + 1]; ++m) selected[members[m]] = 0;
  }
  // Ends the run before the source object is changed or removed below.
  run.reset();
  if (split == 0) return;
  // Nothing is left in the file's object, so its instance and then the object itself go.
  if (taken_count == faces) {
    Lx_Detach(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, instance.c_str(), Lt_CMDEND);
    Lx_Remove(Lt_OBJECT, object.c_str(), Lt_CMDEND);
  } else {
    Lx_Manipulate_IndexedPolygons(object.c_str(), 0, Lt_DELETESUBSET, taken.data(), Lt_CMDEND);
  }
}
