// Parameter records read into entity data: the transformation matrix and
// its flip into the toolkit's axes, lists sized by counts (and refused when
// a count is impossible), defaults of records cut short, directory
// pointers, external references, and the directory OCCT's own reader
// finds in the files it wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/translator/importers/iges/iges_test_support.h"

namespace {

using namespace iges_test;

// The record lists a 3 by 4 matrix row by row with the translation last in each row, while both
// stored matrices keep the translation in row 3, for row vectors multiplied from the left. Only
// the float matrix is flipped, so the two must not be mixed: code using matrix_double still works
// in the file's own axes.
TEST_F(Iges_Test, ATransformationMatrixIsKeptTransposedAndFlippedForTheToolkit) {
  iges_flip_axes = 1;
  ASSERT_EQ(read_entities({{124, "124,1.,0.,0.,5.,0.,1.,0.,6.,0.,0.,1.,7.;"}}), 0);
  auto* t = first<iges_transformation_matrix>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::vector<double>(t->matrix_double[3], t->matrix_double[3] + 4), (std::vector<double>{5, 6, 7, 1}));
  // The flip sends (x, y, z) to (x, z, -y), so the translation (5, 6, 7) becomes (5, 7, -6).
  EXPECT_EQ(std::vector<float>(t->matrix.m[3], t->matrix.m[3] + 4), (std::vector<float>{5, 7, -6, 1}));
  // An identity rotation stays the identity because the flip is applied on both sides of the
  // matrix, undone before it and redone after it. Flipped on one side only, the diagonal would be
  // lost here.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(t->matrix.m[r][c], r == c ? 1.0f : 0.0f);

  // A quarter turn about IGES Z is a quarter turn about the toolkit's Y.
  iges_free_all_files();
  // The first file's data was released just before, so t is fetched again after this read instead
  // of being reused.
  ASSERT_EQ(read_entities({{124, "124,0.,-1.,0.,0.,1.,0.,0.,0.,0.,0.,1.,0.;"}}), 0);
  t = first<iges_transformation_matrix>();
  ASSERT_NE(t, nullptr);
  // IGES (1, 0, 0) goes to (0, 1, 0); flipped, toolkit (1, 0, 0) to (0, 0, -1).
  EXPECT_EQ(t->matrix_double[0][1], 1.0);
  const float* x = t->matrix.m[0];
  EXPECT_EQ(std::vector<float>(x, x + 3), (std::vector<float>{0, 0, -1}));
  // The toolkit's y is the IGES z, the axis of this turn, so row 1 is left as it was.
  const float* y = t->matrix.m[1];
  EXPECT_EQ(std::vector<float>(y, y + 3), (std::vector<float>{0, 1, 0}));

  iges_free_all_files();
  // The setting takes effect while the record is read, so it has to change before the next read;
  // data already read is not converted afterwards. Unflipped, the z translation stays 7 in its own
  // place.
  iges_flip_axes = 0;
  ASSERT_EQ(read_entities({{124, "124,1.,0.,0.,5.,0.,1.,0.,6.,0.,0.,1.,7.;"}}), 0);
  EXPECT_EQ(first<iges_transformation_matrix>()->matrix.m[3][2], 7.0f);
}

TEST_F(Iges_Test, CopiousDataHoldsWhatItsCountsAskFor) {
  // Form of data 1 stores one common z and then an x, y pair per point, so the size is 1 + 2n.
  // With no points that leaves the single z.
  ASSERT_EQ(read_entities({{106, "106,1,0,5.;"}}), 0);
  EXPECT_EQ(first<iges_copious_data>()->data.size(), 1u);  // the common z only

  iges_free_all_files();
  // Form of data 2 stores 3n values and no common z, so a count of 0 asks for an empty block,
  // which ends the read with status 1, unlike the case above.
  ASSERT_EQ(read_entities({{106, "106,2,0,5.;"}}), 1);
  EXPECT_TRUE(said("Internal error: Tried to allocate 0 bytes.\n"));

  iges_free_all_files();
  // Three points ask for 1 + 2 * 3 = 7 values, but the record gives four. The missing ones are
  // filled with zeros and the read still succeeds.
  ASSERT_EQ(read_entities({{106, "106,1,3,9.,1.,2.,3.;"}}), 0);
  EXPECT_EQ(first<iges_copious_data>()->data, (std::vector<double>{9, 1, 2, 3, 0, 0, 0}));

  iges_free_all_files();
  // The record promises three curves and ends before the first. The count drops to 0 together with
  // the list, so a loop over n never runs past the curves held.
  ASSERT_EQ(read_entities({{102, "102,3;"}}), 0);
  EXPECT_EQ(first<iges_composite_curve>()->n, 0);
  EXPECT_TRUE(first<iges_composite_curve>()->curves.empty());
}

TEST_F(Iges_Test, ASplineSurfaceKeepsItsPatchesAndDropsTheExtraOnes) {
  // M = 2, N = 3: 7 breakpoints; each row holds 3 patches and an extra one,
  // then an extra row of 4. Kept coefficients are 1000 i + 100 j + k.
  std::string params = "114,3,1,2,3";
  // The breakpoints are M + 1 = 3 in u followed by N + 1 = 4 in v, which makes 7 in one list.
  for (int b = 0; b < 7; ++b) params += "," + std::to_string(b);
  // The extra patches are filled with -1, so one kept by mistake would show up as a wrong
  // coefficient below.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j)
      for (int k = 0; k < 48; ++k) params += "," + std::to_string(i <= 2 && j <= 3 ? 1000 * i + 100 * j + k : -1);
  params += ";";
  ASSERT_EQ(read_entities({{114, params}}), 0) << (messages().empty() ? "" : messages().back());
  auto* s = first<iges_spline_surface>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->breakpoints.size(), 7u);
  // 2 * 3 patches of 48 coefficients each make 288.
  ASSERT_EQ(s->coefficients.size(), 288u);
  EXPECT_EQ(s->coefficients[0], 1100.0);
  EXPECT_EQ(s->coefficients[47], 1147.0);
  // Row i = 2 starts right after the three kept patches of row 1, at index 144. Had the extra
  // patch of row 1 been stored, this place would hold -1.
  EXPECT_EQ(s->coefficients[3 * 48], 2100.0);
  EXPECT_EQ(s->coefficients[287], 2347.0);
  EXPECT_EQ(main_file()->param_entries[0]->num_assoc_pointers, 0);  // nothing left over after the record
}

// One cylinder record and the axis expected from it.
struct Axis_Case {
  const char* params;
  double axis[3];
};

TEST_F(Iges_Test, ASolidsAxisIsItsDefaultUnlessGivenInFull) {
  // The axis is taken all or nothing. The last record gives i = 1 and j = 1 but no k, and the
  // result is the whole default (0, 0, 1), not a mix of given and default parts.
  const Axis_Case cases[] = {
      {"154,2.,1.,0.,0.,0.,1.,0.,0.;", {1, 0, 0}},
      {"154,2.,1.,0.,0.,0.;", {0, 0, 1}},
      {"154,2.,1.,0.,0.,0.,1.,1.;", {0, 0, 1}},
  };
  for (const Axis_Case& c : cases) {
    SCOPED_TRACE(c.params);
    iges_free_all_files();
    ASSERT_EQ(read_entities({{154, c.params}}), 0);
    auto* cyl = first<iges_right_circular_cylinder>();
    EXPECT_EQ((std::vector<double>{cyl->i, cyl->j, cyl->k}), std::vector<double>(c.axis, c.axis + 3));
  }
  iges_free_all_files();
  // Defaults other than zero for records cut short: the scale of a 408 is 1, and the form 1 view,
  // which stops after its second value, still gets a reference point with z 10 and a far distance
  // of 1.0e6.
  ASSERT_EQ(read_entities({{408, "408,1,1.,2.,3.;"}, {410, "410,1,2.;", 1}}), 0);
  EXPECT_EQ(iges_data_of<iges_subfigure_instance>(main_file()->param_entries[0].get())->s, 1.0);
  auto* view = iges_data_of<iges_view>(main_file()->param_entries[1].get());
  EXPECT_EQ(view->vrp[2], 10.0);
  EXPECT_EQ(view->dmax, 1.0e6);
}

// One 408 record and the scale expected from it.
struct Scale_Case {
  const char* params;
  double scale;
};

TEST_F(Iges_Test, ASubfigureScaleIsOneOnlyWhenLeftOutOrBlank) {
  // A blank scale and a written 0 must stay distinct, so the default cannot be chosen by testing
  // the value for zero. In the fifth record the first 0 is the scale and the other two are the
  // pointer counts; in the third the scale is blank and the counts follow it.
  const Scale_Case cases[] = {
      {"408,1,1.,2.,3.;", 1.0},       // the record ends before it
      {"408,1,1.,2.,3.,;", 1.0},      // blank, ending the record
      {"408,1,1.,2.,3.,,0,0;", 1.0},  // blank, with the pointer counts after it
      {"408,1,1.,2.,3.,0.;", 0.0},    // written as 0
      {"408,1,1.,2.,3.,0,0,0;", 0.0},
      {"408,1,1.,2.,3.,2.5;", 2.5},
  };
  for (const Scale_Case& c : cases) {
    SCOPED_TRACE(c.params);
    iges_free_all_files();
    ASSERT_EQ(read_entities({{408, c.params}}), 0);
    EXPECT_EQ(first<iges_subfigure_instance>()->s, c.scale);
    // The value before the scale must be untouched by how the scale is written.
    EXPECT_EQ(first<iges_subfigure_instance>()->z, 3.0);
  }
}

TEST_F(Iges_Test, AValueTooManyAtTheEndOfARecordLeavesTheNextRecordAlone) {
  // A 128 of one bilinear patch; after V1 the stray value is taken for a
  // pointer count, whose list must not be read out of the next record.
  const std::string patch = std::string("128,1,1,1,1,0,0,1,0,0,") +
                            "0.,0.,1.,1.,0.,0.,1.,1.," +                  // knots
                            "1.,1.,1.,1.," +                              // weights
                            "0.,0.,0.,1.,0.,0.,0.,1.,0.,1.,1.,0.," +      // points
                            "0.,1.,0.,2.";                                // U0, U1, V0, V1
  // The tails are a stray real, a zero count followed by a second count of 1 without its list, and
  // a count of 2 without its list. In each the record ends before any pointer, so both counts must
  // come back as 0 with empty lists.
  for (const char* tail : {",1.;", ",0,1;", ",2;"}) {
    SCOPED_TRACE(tail);
    iges_free_all_files();
    messages().clear();
    ASSERT_EQ(read_entities({{128, patch + tail}, {110, "110,0.,0.,0.,1.,2.,3.;"}}), 0);
    iges_param_entry* surface = main_file()->param_entries[0].get();
    EXPECT_EQ(iges_data_of<iges_rational_bspline_surface>(surface)->v1, 2.0);
    EXPECT_EQ(surface->num_assoc_pointers, 0);
    EXPECT_TRUE(surface->assoc_pointers.empty());
    EXPECT_EQ(surface->num_prop_pointers, 0);
    EXPECT_TRUE(surface->prop_pointers.empty());
    // The line is reached through its directory entry, so this also shows that the second record
    // was still attached to its owner. Reading the missing pointers from it would have used up its
    // coordinates.
    const auto* next = iges_data_of<iges_line>(main_file()->dir_entries[1].param_entry);
    EXPECT_NE(next, nullptr);
    // EXPECT_NE does not stop the test on a null pointer, hence the guard.
    if (next) EXPECT_EQ(next->end[2], 3.0);
    EXPECT_FALSE(said("More parameter lines read than the directory"));
  }
}

TEST_F(Iges_Test, EveryParsedEntityOfTheTableFileReadsAndLists) {
  iges_verbose_fp = std::fopen((dir.path / "listing.txt").string().c_str(), "w");
  const int status = read(iges_fixture("every_entity.igs"));
  // The file is closed and the global pointer cleared before any ASSERT, which would return at
  // once and leave later reads writing to a closed file. Closing also flushes the listing before
  // it is read back.
  std::fclose(iges_verbose_fp);
  iges_verbose_fp = nullptr;
  ASSERT_EQ(status, 0) << (messages().empty() ? "" : messages().back());
  iges_file_info* f = main_file();
  ASSERT_EQ(f->num_dir_entries(), 36);
  // Each entry must own a record, and the type number the record starts with must agree with the
  // one in its directory entry.
  for (const iges_dir_entry& entry : f->dir_entries) {
    const iges_dir_entry* e = &entry;
    SCOPED_TRACE(e->entity_type);
    ASSERT_NE(e->param_entry, nullptr);
    EXPECT_EQ(e->param_entry->entity_type, e->entity_type);
  }
  const std::string listing = vx_test_support::Read_File(dir.path / "listing.txt");
  for (const char* text : {"\tEntity # 144 = Trimmed Parametric Surface\n", "\t\tBlank status = Visible\n",
                           "\t\tSubordinate Entity Switch = Physically Dependent", "\t\tEntity Use Flag = Annotation",
                           "\t\tHierarchy = Global Defer", "\tName property (form 15) = BRACKET\n",
                           "\tOuter boundary is  the boundary of D\n", "\tSpline boundary type = Cubic\n",
                           "\t\t\tThere are no uv-curves in this boundary curve.\n", "\tMethod curve was created = 0: "
                           "tUnspecified.\n", "\tScale factor = 2.5\n", "\tColor name = ORANGE\n"})
    EXPECT_NE(listing.find(text), std::string::npos) << text;
}

TEST_F(Iges_Test, TheDirectoryListingNamesFontsColoursAndStatus) {
  iges_verbose_fp = std::fopen((dir.path / "listing.txt").string().c_str(), "w");
  // After the parameters come form, status, line font and colour. The status is four pairs of
  // digits: 01 00 02 00 reads as blanked, independent, definition, global top down. Font 7 and
  // colour 12 have no name in the listing, while the negative values -7 and -15 are directory
  // pointers and are listed without their sign.
  const int status = read_entities({{110, "110,0.,0.,0.,1.,1.,1.;", 0, "01000200", 3, 2},
                                    {110, "110,0.,0.,0.,1.,1.,1.;", 0, "0 000000", 7, 12},
                                    {110, "110,0.,0.,0.,1.,1.,1.;", 0, "00000000", -7, -15}});
  std::fclose(iges_verbose_fp);
  iges_verbose_fp = nullptr;
  ASSERT_EQ(status, 0);
  const std::string listing = vx_test_support::Read_File(dir.path / "listing.txt");
  for (const char* text : {"\tLine font pattern # = 3 (Phantom)\n", "\tColor number = 2 (Red)\n",
                           "\t\tBlank status = Blanked\n", "\t\tSubordinate Entity Switch = Independent",
                           "\t\tEntity Use Flag = Definition", "\t\tHierarchy = Global Top Down",
                           "\tLine font pattern # = 7 (unknown)\n", "\tColor number = 12 (unknown)\n",
                           "\tDirectory # of Line Font Definition Entry = 7\n",
                           "\tDirectory # of Color Definition Entity = 15\n", "\tEntity label = <none>\n"})
    EXPECT_NE(listing.find(text), std::string::npos) << text;
  // A blank in the second place of the blank status lists it blanked too.
  EXPECT_NE(listing.find("Blank status = Blanked"), listing.rfind("Blank status = Blanked"));
}

TEST_F(Iges_Test, DirectoryPointersNameAnEntryOrNone) {
  ASSERT_EQ(read_entities({{110, "110,0.,0.,0.,1.,1.,1.;"}, {116, "116,1.,2.,3.,0;"}}), 0);
  const iges_file_info* f = main_file();
  // A directory entry takes two lines and is named by the first, so entry k, counted from 0, has
  // pointer 2k + 1: 1 names the first and 3 the second.
  EXPECT_EQ(iges_dir_entry_of(f, 1), &f->dir_entries[0]);
  EXPECT_EQ(iges_dir_entry_of(f, 3), &f->dir_entries[1]);
  // None, negative, even (the second line of an entry), one past the last of two entries, and both
  // ends of the 32-bit range: each gives null instead of an index out of bounds.
  for (std::int64_t p : {0LL, -1LL, 2LL, 5LL, 2147483647LL, -2147483648LL}) EXPECT_EQ(iges_dir_entry_of(f, p), nullptr);
}

// A fixture that must be refused and the message its refusal has to give.
struct Refused_Case {
  const char* fixture;
  const char* message;
};

TEST_F(Iges_Test, ImpossibleRecordsEndTheReadWithAMessage) {
  const Refused_Case cases[] = {
      {"bad_pointer.igs", "Parameter record names no directory entry"},
      {"huge_count.igs", "List longer than the parameter data left in the file"},
      {"huge_string.igs", "String runs past the end of the file"},
      {"bad_real.igs", "Syntax error while parsing a floating point real."},
      {"binary.igs", "Binary format not supported yet.\n"},
      {"terminate_short.igs", "Number of Directory lines does not match that in the terminate section"},
  };
  for (const Refused_Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Messages pile up from read to read, so without this a message from an earlier fixture could
    // satisfy the check.
    messages().clear();
    iges_free_all_files();
    EXPECT_EQ(read(iges_fixture(c.fixture)), 1);
    EXPECT_TRUE(said(c.message));
  }
  // Owners that are no directory entry: none, negative, past the last, even.
  const std::string one = iges_file({{110, "110,0.,0.,0.,1.,1.,1.;"}});
  // Each owner is eight characters wide like the one it replaces, so the columns after it do not
  // move.
  for (const char* owner : {"      0P", "     -1P", "      3P", "      2P"}) {
    SCOPED_TRACE(owner);
    iges_free_all_files();
    std::string text = one;
    // The search text includes the start of the line's sequence number, which singles out the
    // parameter line, but only the owner field and its P are overwritten.
    text.replace(text.find("      1P      1"), 8, owner);
    EXPECT_EQ(read_text(text), 1);
  }
  // Negative counts, and counts so large that adding to them or multiplying them overflows 32
  // bits. They must be refused before a size computed from them is used for a list.
  for (const char* params : {"106,1,-1,0.;", "126,-1,0,0,0,0,0,0.;", "114,0,0,2147483647,2147483647,0.;",
                             "114,0,0,-2147483647,2147483647,0.;", "128,2147483647,2147483647,1,1,0,0,0,0,0,0.;",
                             "102,2147483647,1;"}) {
    SCOPED_TRACE(params);
    iges_free_all_files();
    // atoi stops at the first comma, so the entity type is taken from the record itself.
    EXPECT_EQ(read_entities({{std::atoi(params), params}}), 1);
  }
}

TEST_F(Iges_Test, EveryCutOfAFileEndsWithAStatus) {
  const std::string whole = vx_test_support::Read_File(iges_fixture("sphere.igs"));
  int failed = 0, read_anyway = 0;
  // The first cut leaves an empty text. A step of 41 is about half an 80-column line, so no line
  // is passed over without a cut in it.
  for (std::size_t cut = 0; cut < whole.size(); cut += 41) {
    iges_free_all_files();
    messages().clear();
    // A cut is allowed to read successfully; what is required is that the read returns, and that a
    // failure comes with a message.
    const int status = read_text(whole.substr(0, cut));
    (status == 0 ? read_anyway : failed) += 1;
    if (status != 0) {
      EXPECT_FALSE(messages().empty()) << cut;
    }
  }
  // Keeps the loop from passing without a single refusal, in which case the check on messages
  // would never have run.
  EXPECT_GT(failed, 0);
}

TEST_F(Iges_Test, RecordsTheReaderSkipsOrWarnsAbout) {
  ASSERT_EQ(read(iges_fixture("unknown_entity.igs")), 0);
  // An entity type the reader does not know is no error, but its directory entry is left without a
  // record. Code walking the directory must therefore test param_entry for null.
  EXPECT_EQ(main_file()->dir_entries[0].param_entry, nullptr);

  // A directory entry giving more lines than the section holds.
  iges_free_all_files();
  ASSERT_EQ(read(iges_fixture("long_lines.igs")), 0);
  ASSERT_NE(first<iges_subfigure_definition>(), nullptr);

  // Three lines where the directory says one, twice: one warning.
  iges_free_all_files();
  messages().clear();
  // The blanks stretch the record to 141 characters, which takes three lines of 64 data columns.
  // The last field of each entity below is the line count claimed by its directory entry.
  const std::string long_record = "308,0,4HPART,3," + std::string(60, ' ') + "1," + std::string(60, ' ') + "3,5;";
  ASSERT_EQ(read_entities({{308, long_record, 0, "00000000", 0, 0, 1}, {308, long_record, 0, "00000000", 0, 0, 1}}),
            0);
  int warnings = 0;
  for (const auto& m : messages()) warnings += m.find("More parameter lines read than the directory") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  // The blanks before 1 and 3 are skipped, and the record is read to its end in spite of the wrong
  // line count.
  EXPECT_EQ(first<iges_subfigure_definition>()->members, (std::vector<std::int32_t>{1, 3, 5}));

  iges_free_all_files();
  messages().clear();
  // A negative count is warned about but does not end the read. The 4 after it is not taken as the
  // count of property pointers, which stays 0.
  ASSERT_EQ(read_entities({{110, "110,0.,0.,0.,1.,1.,1.,-1,4;"}}), 0);
  EXPECT_TRUE(said("'Number of pointers (NA)' is negative (-1) at line number"));
  EXPECT_EQ(main_file()->param_entries[0]->num_prop_pointers, 0);
}

TEST_F(Iges_Test, AnExternalFileIsReadOnceWithItsOwnDelimiters) {
  ASSERT_EQ(read(iges_fixture("ext_main.igs")), 0) << (messages().empty() ? "" : messages().back());
  ASSERT_EQ(iges_file_info_list.size(), 2u);  // the main file and ext_part.igs, once
  iges_file_info* f = main_file();
  auto* by_path = iges_data_of<iges_external_reference>(f->param_entries[0].get());
  auto* by_name = iges_data_of<iges_external_reference>(f->param_entries[1].get());
  auto* missing = iges_data_of<iges_external_reference>(f->param_entries[2].get());
  ASSERT_NE(by_path->reference, nullptr);
  // Both ways of naming the part lead to the same file info, so the second reference reuses what
  // the first one loaded.
  EXPECT_EQ(by_path->reference, by_name->reference);
  // An external file that cannot be found leaves the reference null without failing the read, so
  // users of it must check.
  EXPECT_EQ(missing->reference, nullptr);
  auto* part_line = iges_data_of<iges_line>(by_path->reference->param_entries[0].get());
  EXPECT_EQ(std::vector<double>(part_line->end, part_line->end + 3), (std::vector<double>{4, 5, 6}));
  // The main file reads on with its own delimiters.
  auto* main_line = iges_data_of<iges_line>(f->param_entries[3].get());
  ASSERT_NE(main_line, nullptr);
  EXPECT_EQ(main_line->end[2], 1.0);

  iges_free_all_files();
  // The two files refer to each other. The second one's reference is resolved to the main file
  // already in the list, which is what ends the recursion.
  ASSERT_EQ(read(iges_fixture("ext_cycle_a.igs")), 0);
  ASSERT_EQ(iges_file_info_list.size(), 2u);
  auto* back = iges_data_of<iges_external_reference>(iges_file_info_list[1]->param_entries[0].get());
  EXPECT_EQ(back->reference, main_file());
}

TEST_F(Iges_Test, GmshReadsTheTableWrittenFilesAsWeDo) {
  ASSERT_TRUE(std::filesystem::exists("/usr/bin/gmsh")) << "gmsh is needed (scripts/install-deps.sh)";
  // A part with ':' and '/' as its delimiters: the same points.
  const std::string out = (dir.path / "part.geo_unrolled").string();
  // The option -0 makes gmsh write out the geometry and exit without meshing.
  const auto r = vx_test_support::Run_Program("/usr/bin/gmsh", {"-0", iges_fixture("ext_part.igs"), "-o", out},
                                              dir.path);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string geo = vx_test_support::Read_File(out);
  for (const char* point : {"{1, 2, 3,", "{4, 5, 6,", "{7, 8, 9,"}) EXPECT_NE(geo.find(point), std::string::npos) << geo;
  ASSERT_EQ(read(iges_fixture("ext_part.igs")), 0);
  auto* l = iges_data_of<iges_line>(main_file()->param_entries[0].get());
  auto* p = iges_data_of<iges_point>(main_file()->param_entries[1].get());
  // One coordinate from each of the three points gmsh listed: x of the line's start, y of its end,
  // and z of the point.
  EXPECT_EQ((std::vector<double>{l->start[0], l->end[1], p->z}), (std::vector<double>{1, 5, 9}));
}

// Every field of every directory entry, as one text.
std::string directory_text(const iges_file_info* f) {
  std::string out;
  for (const iges_dir_entry& e : f->dir_entries) {
    // The blank after each number keeps neighbouring fields apart, so 1 and 23 cannot compare
    // equal to 12 and 3.
    for (std::int32_t v : {e.entity_type, e.param_pointer, e.structure, e.line_font, e.level, e.view, e.transform,
                           e.label_display, e.sequence_number, e.line_weight, e.color, e.param_line_count, e.form,
                           e.subscript})
      out += std::to_string(v) + " ";
    out += std::string(e.status) + "|" + e.label + "\n";
  }
  return out;
}

TEST_F(Iges_Test, TheDirectoryReadsAlikeLineByLineAndCharacterByCharacter) {
  // Whole lines are taken apart at once; with the debug file open (which
  // echoes every character) they are read a character at a time.
  ASSERT_EQ(read(iges_fixture("box_nurbs.igs")), 0);
  // The text is a copy, so it outlives the release of the entries it was made from.
  const std::string by_line = directory_text(main_file());
  iges_free_all_files();
  iges_debug_fp = std::fopen((dir.path / "debug.txt").string().c_str(), "w");
  const int status = read(iges_fixture("box_nurbs.igs"));
  std::fclose(iges_debug_fp);
  iges_debug_fp = nullptr;
  ASSERT_EQ(status, 0);
  EXPECT_EQ(directory_text(main_file()), by_line);
  // Two empty directories would compare equal as well, so the text must also hold something the
  // model is known to contain.
  EXPECT_NE(by_line.find("126 "), std::string::npos);
}

TEST_F(Iges_Test, ExternalFilesNestOnlySoDeep) {
  // Each link holds a single external reference to the next. The name is written as a counted
  // string, such as 10Hchain1.igs, so its length is worked out per name. The last link names
  // chain20.igs, which is never written; the depth limit stops the reading before that.
  for (int k = 0; k < 20; ++k) {
    const std::string next = "chain" + std::to_string(k + 1) + ".igs";
    write("chain" + std::to_string(k) + ".igs",
          iges_file({{416, "416," + std::to_string(next.size()) + "H" + next + ";", 1}}));
  }
  messages().clear();
  // Going too deep is only reported: the files read up to there are kept, chain0 to chain16, and
  // the status is still 0.
  ASSERT_EQ(read((dir.path / "chain0.igs").string()), 0);
  EXPECT_EQ(iges_file_info_list.size(), 17u);  // the main file and 16 inside one another
  EXPECT_TRUE(said("External reference 'chain17.igs' is nested too deeply; it is not read.\n"));
  EXPECT_EQ(curr_file_info, main_file());  // the reading state is the main file's again
}

// "Count Type Form" rows of OCCT's listtypes.
std::map<std::pair<int, int>, int> occt_types(const std::string& name) {
  std::ifstream in(iges_fixture(name));
  std::map<std::pair<int, int>, int> out;
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream row(text);
    int count = 0, type = 0, form = 0;
    // Rows that do not begin with three numbers, such as headings, are skipped. A file that cannot
    // be opened gives an empty map, which the caller has to rule out.
    if (row >> count >> type >> form) out[{type, form}] = count;
  }
  return out;
}

TEST_F(Iges_Test, OurDirectoryIsTheOneOcctFindsInItsOwnFiles) {
  for (const char* name : {"box", "cylinder", "sphere", "box_nurbs", "cylinder_nurbs", "sphere_nurbs"}) {
    SCOPED_TRACE(name);
    iges_free_all_files();
    messages().clear();
    ASSERT_EQ(read(iges_fixture(std::string(name) + ".igs")), 0) << (messages().empty() ? "" : messages().back());
    std::map<std::pair<int, int>, int> ours;
    // A type and form met for the first time starts from 0, so the map ends up with the number of
    // entries of each pair.
    for (const auto& e : main_file()->dir_entries) ++ours[{e.entity_type, e.form}];
    const auto theirs = occt_types(std::string(name) + ".types");
    ASSERT_FALSE(theirs.empty());
    // Equal maps mean the same pairs with the same counts; a pair found by one side alone is a
    // difference too.
    EXPECT_EQ(ours, theirs);
    for (const auto& e : main_file()->dir_entries) EXPECT_NE(e.param_entry, nullptr);
  }
  // The messages were cleared at the start of each round, so these are the ones of the last file,
  // sphere_nurbs.
  EXPECT_TRUE(said("\t1 Start lines.\n"));
  iges_free_all_files();
  messages().clear();
  ASSERT_EQ(read(iges_fixture("sphere.igs")), 0);
  // The counts are in lines, not entities: 28 directory lines are 14 entries of two lines each.
  for (const char* count : {"\t1 Start lines.\n", "\t4 Global lines.\n", "\t28 Directory lines.\n",
                            "\t17 Parameter lines.\n"})
    EXPECT_TRUE(said(count)) << count;
}

}  // namespace
