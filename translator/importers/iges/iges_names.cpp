// Names of IGES entity types, line font patterns and colour numbers, and
// the listing of one directory entry in words for "igesinfo.txt".
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_import.h"

// Translates the numbers of a directory entry into words, mostly by table lookup, and writes them
// out through iges_listing. The entity table is scanned from the top until the row numbered -1, so
// its rows may stand in any order but that row must stay last. Two lookups share the scan: one
// returns null for an unknown number, the other treats it as fatal. describe_dir_entry uses the
// fatal one, so listing an entry can end the import.
const Iges_Entity_Desc entity_desc[] = {
    {100, "Circular Arc"},
    {102, "Composite Curve"},
    {104, "Conic Arc"},
    {106, "Copious Data"},
    {108, "Plane"},
    {110, "Line"},
    {112, "Parametric Spline Curve"},
    {114, "Parametric Spline Surface"},
    {116, "Point"},
    {118, "Ruled Surface"},
    {120, "Surface of Revolution"},
    {122, "Tabulated Cylinder"},
    {123, "Direction"},
    {124, "Transformation Matrix"},
    {125, "Flash"},
    {126, "Rational B-Spline Curve"},
    {128, "Rational B-Spline Surface"},
    {130, "Offset Curve"},
    {132, "Connect Point"},
    {134, "Node"},
    {136, "Finite Element"},
    {138, "Nodal Displacement and Rotation"},
    {140, "Offset Surface"},
    {141, "Boundary"},
    {142, "Curve on a Parametric Surface"},
    {143, "Bounded Surface"},
    {144, "Trimmed Parametric Surface"},
    {146, "Nodal Results"},
    {148, "Element Results"},
    {150, "Block"},
    {152, "Right Angular Wedge"},
    {154, "Right Circular Cylinder"},
    {156, "Right Circular Cone Frustum"},
    {158, "Sphere"},
    {160, "Torus"},
    {162, "Solid of Revolution"},
    {164, "Solid of Linear Extrusion"},
    {168, "Ellipsoid"},
    {180, "Boolean Tree"},
    {182, "Selected Component"},
    {184, "Solid Assembly"},
    {190, "Plane Surface"},
    {192, "Right Circular Cylindrical Surface"},
    {194, "Right Circular Conical Surface"},
    {196, "Spherical Surface"},
    {198, "Toroidal Surface"},
    {430, "Solid Instance"},
    {186, "Manifold Sold B-Rep Object"},
    {502, "Vertex"},
    {504, "Edge"},
    {508, "Loop"},
    {510, "Face"},
    {514, "Shell"},
    {202, "Angular Dimension"},
    {204, "Curve Dimension"},
    {206, "Diameter Dimension"},
    {208, "Flag Note"},
    {210, "General Label"},
    {212, "General Note"},
    {213, "New General Note"},
    {214, "Leader (Arrow)"},
    {216, "Linear Dimension"},
    {218, "Ordinate Dimension"},
    {220, "Point Dimension"},
    {222, "Radius Dimension"},
    {228, "General Symbol"},
    {230, "Sectioned Area"},
    {0, "Null"},
    {302, "Associativity Definition"},
    {304, "Line Font Definition"},
    {306, "MACRO Definition"},
    {308, "Subfigure Definition"},
    {310, "Text Font Definition"},
    {312, "Text Display Template"},
    {314, "Color Definition"},
    {316, "Units Data"},
    {320, "Network Subfigure Definition"},
    {322, "Attribute Table Definition"},
    {402, "Associativity Instance"},
    {404, "Drawing"},
    {406, "Property"},
    {408, "Singular Subfigure Instance"},
    {410, "View"},
    {412, "Rectangular Array Subfigure Instance"},
    {414, "Circular Array Subfigure Instance"},
    {416, "External Reference"},
    {418, "Nodel Load/Constraint"},
    {420, "Network Subfigure Instance"},
    {422, "Attribute Table Instance"},
    {-1, ""},
};

namespace {

// Patterns are numbered from 1, so pattern 1 is at index 0.
constexpr const char* kLineFontPatterns[] = {"Solid", "Dashed", "Phantom", "Centerline", "Dotted"};
// Here the index is the colour number itself, with 0 meaning that none was assigned.
constexpr const char* kColorNames[] = {"No color assigned", "Black", "Red",     "Green", "Blue",
                                       "Yellow",            "Magenta", "Cyan", "White"};

// Pattern 0 gives an empty text, 2 gives "Dashed" and 6 gives "unknown". Negative values are
// directory pointers, which the caller prints without coming here.
const char* line_font_name(std::int32_t font) {
  if (font == 0) return "";
  return font >= 1 && font <= 5 ? kLineFontPatterns[font - 1] : "unknown";
}

// The range test comes before the indexing, so a number outside 0 to 8 gives "unknown" instead of
// reading past the table.
const char* color_name(std::int32_t color) { return color >= 0 && color <= 8 ? kColorNames[color] : "unknown"; }

}  // namespace

// The test for -1 ends the scan before the names are compared, so asking for -1 gives null and not
// the empty text of the last row. Number 0 is an ordinary row, "Null".
const char* iges_entity_name_or_null(std::int32_t number) {
  for (const Iges_Entity_Desc* row = entity_desc; row->number != -1; ++row)
    if (row->number == number) return row->name;
  return nullptr;
}

// Nothing is returned after iges_fatal, so this function depends on that call not coming back.
// Callers therefore get a usable name without testing for null.
const char* lookup_entity_desc(std::int32_t number) {
  if (const char* name = iges_entity_name_or_null(number)) return name;
  iges_fatal(LX_Format(
      "Unknown entity # %d. Aborting. Please report this entity number to technical support.\n", number));
}

// The entry must not be null, and its status must hold at least eight characters, since positions
// 1, 3, 5 and 7 are read without a length check.
void describe_dir_entry(const iges_dir_entry* e) {
  iges_listing("Directory # %d:\n", e->sequence_number);
  iges_listing("\tEntity # %d = ", e->entity_type);
  // As an unsigned value a negative type becomes very large, for example -5 becomes 4294967291,
  // and falls outside both macro ranges.
  const auto type = static_cast<std::uint32_t>(e->entity_type);
  // Macro instances have no rows in entity_desc, so these ranges must be tested first; otherwise
  // type 600 would reach lookup_entity_desc and stop the import.
  if ((type >= 600 && type <= 699) || (type >= 10000 && type <= 99999))
    iges_listing("User Specified MACRO Instance\n");
  else
    iges_listing("%s\n", lookup_entity_desc(e->entity_type));
  iges_listing("\tParameter Section line # of parameter data = %d\n", e->param_pointer);
  // The sign tells the two meanings of the field apart: a negative value points to a directory
  // entry and is printed without its sign, so -15 is listed as directory 15. Line font, level and
  // colour follow the same rule.
  if (e->structure < 0)
    iges_listing("\tDirectory # of Structure definition = %d\n", -e->structure);
  else
    iges_listing("\tStructure definition # = %d\n", e->structure);
  // A value of -7 is listed as directory 7, while 2 is listed as "2 (Dashed)".
  if (e->line_font < 0)
    iges_listing("\tDirectory # of Line Font Definition Entry = %d\n", -e->line_font);
  else
    iges_listing("\tLine font pattern # = %d (%s)\n", e->line_font, line_font_name(e->line_font));
  if (e->level < 0)
    iges_listing("\tDirectory # of entity's level list = %d\n", -e->level);
  else
    iges_listing("\tEntity level # = %d\n", e->level);
  // View, transform and label display hold plain positive pointers, so zero or less means that
  // nothing is referenced and the default is listed.
  if (e->view <= 0)
    iges_listing("\tDefault view\n");
  else
    iges_listing("\tDirectory # of view entity or instance = %d\n", e->view);
  if (e->transform <= 0)
    iges_listing("\tIdentity transformation matrix\n");
  else
    iges_listing("\tDirectory # of Transformation Matrix Entity = %d\n", e->transform);
  if (e->label_display <= 0)
    iges_listing("\tNo label display associativity\n");
  else
    iges_listing("\tDirectory # of a Label Display Associativity = %d\n", e->label_display);

  // The status is four fields of two digits, and the code below looks at the second digit of each.
  // With "00010001" the entity is visible, physically dependent, geometry, and its hierarchy is
  // global defer.
  iges_listing("\tStatus number = %s:\n", e->status);
  const char blank = e->status[1];
  iges_listing(blank == '0' ? "\t\tBlank status = Visible\n" : "\t\tBlank status = Blanked\n");
  iges_listing("\t\tSubordinate Entity Switch = ");
  // A space counts as '0' here and in the two switches below, so a field left blank is listed with
  // its default meaning. The heading was printed without a line end; the text of the case supplies
  // it.
  switch (e->status[3]) {
    case ' ':
    case '0': iges_listing("Independent (not pointed to by anything)\n"); break;
    case '1': iges_listing("Physically Dependent (referenced by another entity, pg 27-28)\n"); break;
    case '2':
      iges_listing(
          "Logically Dependent (can exist alone, but is referenced by one or more grouping entities. Page 29)\n");
      break;
    case '3': iges_listing("Both Physically and Logically Dependent\n"); break;
    default: break;
  }
  iges_listing("\t\tEntity Use Flag = ");
  switch (e->status[5]) {
    case ' ':
    case '0': iges_listing("Geometry (this entity defines geometry)\n"); break;
    case '1': iges_listing("Annotation (entity adds annotation or description to file)\n"); break;
    case '2': iges_listing("Definition (only valid within definition structures)\n"); break;
    case '3': iges_listing("Other\n"); break;
    case '4': iges_listing("Logical/Positional\n"); break;
    case '5': iges_listing("2D Parametric\n"); break;
    case '6': iges_listing("Construction Geometry\n"); break;
    default: break;
  }
  iges_listing("\t\tHierarchy = ");
  switch (e->status[7]) {
    case ' ':
    case '0': iges_listing("Global Top Down (physically subordinate children inherit everything)\n"); break;
    case '1': iges_listing("Global Defer (physically subordinate children inherit nothing)\n"); break;
    case '2': iges_listing("Use Hierarchy Property (see pg 30)\n"); break;
    default: break;
  }
  iges_listing("\tLine weight number = %d\n", e->line_weight);
  // The same sign rule selects the source of the colour in iges_assign_material. Here 4 is listed
  // as "4 (Blue)", and -9 as directory 9.
  if (e->color < 0)
    iges_listing("\tDirectory # of Color Definition Entity = %d\n", -e->color);
  else
    iges_listing("\tColor number = %d (%s)\n", e->color, color_name(e->color));
  iges_listing("\tNumber of lines in parameter data record = %d\n", e->param_line_count);
  iges_listing("\tForm number = %d\n", e->form);
  // The string_view compares characters, not addresses. A label of exactly eight spaces counts as
  // absent; one with fewer spaces would be printed as it stands.
  if (std::string_view(e->label) != "        ")
    iges_listing("\tEntity label = %s\n", e->label);
  else
    iges_listing("\tEntity label = <none>\n");
  iges_listing("\tEntity subscript number = %d\n", e->subscript);
}
