// Parse routines of the entities that structure a model: 184 solid
// assembly, 308 subfigure definition, 314 colour definition, 402
// associativity instance, 406 name property, 408 singular subfigure
// instance, 410 view, 412 and 414 array instances, and 416 external
// reference, which reads the IGES file it names in the middle of the
// current one.
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_parse_frame.h"

using namespace iges_frame;

namespace {

// Files read inside one another beyond this are not read.
constexpr int kNestingLimit = 16;

// Skips a record of a form that is not read: no fields, no listing.
void skip_unread_form() {
  // Drops everything up to and including the delimiter, appended pointers too, so callers return
  // without finish. It may only be used while the delimiter is still ahead.
  while (iges_get_char() != iges_record_delimiter) {
  }
  iges_record_ended = true;
}

// count_line is used as a format and must contain exactly one integer conversion, while heading is
// printed as plain text.
void list_count_and_members(const char* count_line, const char* heading, std::int32_t n,
                            const std::vector<std::int32_t>& members) {
  iges_listing(count_line, n);
  iges_listing("%s", heading);
  list_pointers(members);
}

// The name after the last '/' or '\', extension kept.
std::string base_name(const std::string& path) {
  // Both separators count, whichever comes last: parts\sub/bolt.igs gives bolt.igs. A path ending
  // in a separator gives an empty name, which read_external_file refuses.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

iges_file_info* file_read_as(const std::string& name) {
  // Files enter the list as soon as they are opened, so one still being read is found as well.
  // Only names without folders are compared, with case significant, and the newest match wins.
  for (auto it = iges_file_info_list.rbegin(); it != iges_file_info_list.rend(); ++it)
    if (base_name((*it)->file_name) == name) return it->get();
  return nullptr;
}

// Reads the file a 416 record names from the main file's folder, unless a
// file of that name was read in this import already (the main file and
// the files being read included, so references that loop end here).
iges_file_info* read_external_file(const std::string& named) {
  // Folders in the reference are dropped, so only a file directly in the main folder can be
  // opened.
  const std::string name = base_name(named);
  if (name.empty() || name == "." || name == "..") return nullptr;
  // Looked up before the depth test, so a file already read is still found at the nesting limit.
  // When references loop, the result may be a file whose directory entries are not linked yet.
  if (iges_file_info* known = file_read_as(name)) return known;
  if (iges_nesting >= kNestingLimit) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           LX_Format("External reference '%s' is nested too deeply; it is not read.\n", name.c_str()));
    return nullptr;
  }
  // parse_IGES_file makes the new file current, and its Global section replaces both delimiters.
  // Without these copies the rest of the outer file would be split at the wrong characters. Line,
  // column and last character need no copy, as they live in each file's own record.
  iges_file_info* const current = curr_file_info;
  const char parameter_delimiter = iges_parameter_delimiter;
  const char record_delimiter = iges_record_delimiter;
  const bool record_ended = iges_record_ended;
  const std::string path = iges_main_folder + name;
  // Counts the external files open inside one another. It is 1 while a file named by the main file
  // is read, and a further reference is refused once it has reached 16.
  ++iges_nesting;
  const int failed = parse_IGES_file(path.c_str(), 0);
  --iges_nesting;
  // Restored whether or not the read failed, so the caller can carry on with its own file in
  // either case.
  curr_file_info = current;
  iges_parameter_delimiter = parameter_delimiter;
  iges_record_delimiter = record_delimiter;
  iges_record_ended = record_ended;
  return failed ? nullptr : iges_file_info_list.back().get();
}

}  // namespace

void parse_184(std::int32_t directory_index) {
  // The record is created before the form is tested, so a form that is not read leaves one whose
  // fields keep their initial values. The other routines here that test the form do the same.
  auto* a = new_record<iges_solid_assembly>();
  if (form_of(directory_index) != 0) {
    if (igs_report_unsupported_entitites)
      Import_IO_printf(
          "Output: '\"Solid Assembly Entity\" (entity # 184, form 1) not supported (manifold solid B-Rep).\n");
    skip_unread_form();
    return;
  }
  a->n = read_count();
  // Both lists have the length n and follow one another: with n = 2 come two member pointers, then
  // two transformation pointers, and matching positions belong together.
  if (a->n != 0) {
    read_list(&a->members, a->n);
    read_list(&a->matrices, a->n);
  }
  list_count_and_members("\tNumber of entities in the 'Solid Assembly Entity' = %d\n",
                         "\t'Solid Assembly Entity' entity pointers:\n\t\t", a->n, a->members);
  iges_listing("\t'Solid Assembly Entity' transformation pointers:\n\t\t");
  list_pointers(a->matrices);
  finish();
}

void parse_308(std::int32_t) {
  auto* s = new_record<iges_subfigure_definition>();
  // Fields are read strictly in file order, the count directly before its list. The members are
  // kept as directory pointers and not resolved here.
  s->depth = read_int();
  read_string(&s->name);
  s->n = read_count();
  if (s->n != 0) read_list(&s->members, s->n);
  iges_listing("\tDepth of subfigure definition = %d\n", s->depth);
  iges_listing("\tSubfigure name = %s\n", s->name ? s->name->c_str() : "");
  list_count_and_members("\tNumber of entities in the subfigure = %d\n", "\tSubfigure entity pointers:\n\t\t", s->n,
                         s->members);
  finish();
}

void parse_314(std::int32_t) {
  auto* c = new_record<iges_color_definition>();
  double rgb[3];
  read_vector(rgb);
  c->cc1 = rgb[0], c->cc2 = rgb[1], c->cc3 = rgb[2];
  read_string(&c->cname);
  // An empty name is turned into no name, so a reader has only null to test for.
  if (c->cname && c->cname->empty()) c->cname.reset();
  list_point("\tColor (RGB, 0-100) = ", rgb);
  if (c->cname) iges_listing("\tColor name = %s\n", c->cname->c_str());
  finish();
}

void parse_402(std::int32_t directory_index) {
  auto* g = new_record<iges_group>();
  const std::int32_t form = form_of(directory_index);
  // The four accepted forms are read with one layout, a count followed by that many pointers.
  // Adding a form here is right only if its record has the same layout.
  if (form != 1 && form != 7 && form != 14 && form != 15) {
    // The switch governs only the message; the record is skipped either way.
    if (igs_report_unsupported_entitites) {
      if (form == 9)
        Import_IO_printf(
            "Output: 'Old-fashioned (deprecated) \"Unbounded plane with holes defined as trimmed un-bounded "
            "planes\" (entity # 402, form 9) not supported.\n");
      else
        Import_IO_printf(
            "Output: 'Associativity entity (402), form # %d' not supported (only forms # 1, 7, 14 & 15 "
            "supported).\n",
            form);
    }
    skip_unread_form();
    return;
  }
  g->n = read_count();
  if (g->n != 0) read_list(&g->members, g->n);
  list_count_and_members("\tNumber of entities in the group = %d\n", "\tGroup entity pointers:\n\t\t", g->n,
                         g->members);
  finish();
}

void parse_406(std::int32_t directory_index) {
  auto* p = new_record<iges_name_property>();
  // Other property forms are skipped without a message.
  if (form_of(directory_index) != 15) {
    skip_unread_form();
    return;
  }
  // The count is stored but does not steer the reading: one string is read whatever its value.
  p->np = read_int();
  read_string(&p->name);
  iges_listing("\tName property (form 15) = %s\n", p->name ? p->name->c_str() : "");
  finish();
}

void parse_408(std::int32_t) {
  auto* s = new_record<iges_subfigure_instance>();
  // Stored as a plain number, so the definition it names may come later in the file.
  s->de = read_int();
  double offset[3];
  read_vector(offset);
  s->x = offset[0], s->y = offset[1], s->z = offset[2];
  // A blank scale field is the default 1; a scale written as 0 stays 0.
  if (!iges_record_ended) get_ff_real_or(&s->s, 1.0);
  iges_listing("\tPointer to subfigure definition entity = %d\n", s->de);
  list_point("\tOffset of entity = ", offset);
  iges_listing("\tScale factor = %g\n", s->s);
  finish();
}

void parse_410(std::int32_t directory_index) {
  auto* v = new_record<iges_view>();
  // Form 0 is orthographic and every other form is read as perspective. The choice decides which
  // fields follow the scale, so it has to be made first.
  v->orthographic = form_of(directory_index) == 0;
  v->vno = read_int();
  // When the record has already ended, the scale keeps its initial value. The perspective fields
  // below are guarded in the same way, since an unguarded read would go on into the next record.
  if (!iges_record_ended) get_ff_real(&v->scale);
  if (v->orthographic) {
    // The order is that of the file and does not pair minimum with maximum in x and y; sorting
    // this list would assign the planes wrongly.
    for (std::int32_t* p : {&v->xvminp, &v->yvmaxp, &v->xvmaxp, &v->yvminp, &v->zvminp, &v->zvmaxp})
      *p = read_int();
  } else {
    for (double* vector : {v->vpn, v->vrp, v->cp, v->vup}) {
      // read_vector writes into the same array that supplies the defaults, so these are copied out
      // first.
      const double fallback[3] = {vector[0], vector[1], vector[2]};
      read_vector(vector, fallback);
    }
    for (double* r : {&v->vpd, &v->wxmin, &v->wxmax, &v->wymin, &v->wymax})
      if (!iges_record_ended) get_ff_real(r);
    if (!iges_record_ended) get_ff_integer(&v->dcflag);
    for (double* r : {&v->dmin, &v->dmax})
      if (!iges_record_ended) get_ff_real(r);
  }
  if (iges_verbose_fp) {
    iges_listing("\tView number = %d\n", v->vno);
    iges_listing("\tView scale = %g\n", v->scale);
    if (v->orthographic) {
      iges_listing("\tView volume is orthographic.\n");
      iges_listing("\tXVMIN plane pointer = %d\n", v->xvminp);
      iges_listing("\tYVMAX plane pointer = %d\n", v->yvmaxp);
      iges_listing("\tXVMAX plane pointer = %d\n", v->xvmaxp);
      iges_listing("\tYVMIN plane pointer = %d\n", v->yvminp);
      iges_listing("\tZVMIN plane pointer = %d\n", v->zvminp);
      iges_listing("\tZVMAX plane pointer = %d\n", v->zvmaxp);
    } else {
      iges_listing("\tView volume is perspective.\n");
      list_point("\tView plane normal = ", v->vpn);
      list_point("\tLook-from location = ", v->vrp);
      list_point("\tLook-at location = ", v->cp);
      list_point("\tLook-up location = ", v->vup);
      iges_listing("\tDistance to view window = %g\n", v->vpd);
      iges_listing("\tWindow limits = (%g,%g) to (%g,%g)\n", v->wxmin, v->wxmax, v->wymin, v->wymax);
      iges_listing("\tDepth clipping parameter = %d\n", v->dcflag);
      iges_listing("\tNear clipping distance = %g\n", v->dmin);
      iges_listing("\tFar clipping distance = %g\n", v->dmax);
    }
  }
  finish();
}

namespace {

// Shared by the rectangular and circular arrays, whose records end in the same count, flag and
// position list. The casts match the %ld conversions.
void list_do_dont(std::int32_t lc, std::int32_t sf, const std::vector<std::int32_t>& positions) {
  iges_listing("\tDo-Don't list count = %ld\n", static_cast<long>(lc));
  iges_listing("\tDo-Don't flag = %ld\n", static_cast<long>(sf));
  iges_listing("\tDo-Don't pointers:\n\t\t");
  list_pointers(positions);
}

}  // namespace

void parse_412(std::int32_t) {
  auto* a = new_record<iges_rectangular_array>();
  a->de = read_int();
  a->s = read_real();
  double corner[3];
  // A corner that is left out falls back to the origin.
  read_vector(corner, kZeroVector);
  a->x = corner[0], a->y = corner[1], a->z = corner[2];
  a->nc = read_int();
  a->nr = read_int();
  a->d1 = read_real();
  a->d2 = read_real();
  a->t = read_real();
  // The flag stands between the count and its list, so the list can be read only after sf. A count
  // of zero leaves positions as it was.
  a->lc = read_count();
  a->sf = read_int();
  if (a->lc != 0) read_list(&a->positions, a->lc);
  if (iges_verbose_fp) {
    iges_listing("\tDirectory pointer to the base entity = %d\n", a->de);
    iges_listing("\tScale factor = %g\n", a->s);
    iges_listing("\tLocation of lower-left corner of the array:\n");
    list_point("", corner);
    iges_listing("\tNumber of columns = %d\n", a->nc);
    iges_listing("\tNumber of rows = %d\n", a->nr);
    iges_listing("\tHorizontal distance between columns = %g\n", a->d1);
    iges_listing("\tVertical distance between rows = %g\n", a->d2);
    iges_listing("\tRotation angle (radians) = %g\n", a->t);
    list_do_dont(a->lc, a->sf, a->positions);
  }
  finish();
}

void parse_414(std::int32_t) {
  auto* a = new_record<iges_circular_array>();
  a->de = read_int();
  a->n = read_int();
  double centre[3];
  read_vector(centre, kZeroVector);
  a->x = centre[0], a->y = centre[1], a->z = centre[2];
  a->r = read_real();
  a->a = read_real();
  a->c = read_real();
  // Same closing fields as in parse_412. The count is that of the position list and is not
  // compared with the number of instances in n.
  a->lc = read_count();
  a->sf = read_int();
  if (a->lc != 0) read_list(&a->positions, a->lc);
  if (iges_verbose_fp) {
    iges_listing("\tDirectory pointer to the base entity = %d\n", a->de);
    iges_listing("\tTotal instance locations = %d\n", a->n);
    iges_listing("\tCenter of circle:\n");
    list_point("", centre);
    iges_listing("\tRadius of circle = %g\n", a->r);
    iges_listing("\tStart angle (radians) = %g\n", a->a);
    iges_listing("\tEnd angle (radians) = %g\n", a->c);
    list_do_dont(a->lc, a->sf, a->positions);
  }
  finish();
}

void parse_416(std::int32_t directory_index) {
  auto* r = new_record<iges_external_reference>();
  const std::int32_t form = form_of(directory_index);
  read_string(&r->string1);
  // The second string is read only for forms 0, 2 and 3; for the others string2 is left unset.
  if (form == 0 || form == 2 || form == 3) read_string(&r->string2);
  if (r->string1) iges_listing("\tString1 reference = %s\n", r->string1->c_str());
  if (r->string2) iges_listing("\tString2 reference = %s\n", r->string2->c_str());
  iges_listing("\tForm number = %d\n", form);
  // The outer record is finished before any nested read, because that read switches the current
  // file and the delimiters.
  finish();
  // Only form 1 opens a file. r stays valid during the nested read, whose records are stored under
  // its own file. The reference can be null, for instance when the file cannot be opened or the
  // nesting limit is reached.
  if (form == 1 && r->string1 && !r->string1->empty()) r->reference = read_external_file(*r->string1);
}
