// Lx_Export: the toolkit call through which every export of a scene runs.
// It stores the key-resampling group in the current scene and hands each
// format token's option arrays to that format's exporter, summing what the
// exporters that succeeded wrote into one Export_Stats reported at the end
// (a failed export says what it left, or that it wrote nothing). The scene's
// texture images are noted as the run's inputs before each export.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "toolkit/export/export_registry.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"

namespace {

const char* const kCaller = "Lx_Export()";

// The outcome of one step of the command loop.
struct Step {
  int state;      // LX_LIST_END, LX_LIST_MORE (token holds the next command) or LX_LIST_FAILED
  LdToken token;  // the next command
};

Step next_command(LX_Arg_List& list) {
  Step step{LX_LIST_END, nullptr};
  step.state = LX_Next_Option(kCaller, list, &step.token);
  return step;
}

// The resampling sub-options, until the next command or the list end. Each
// value is checked before it is stored, so a bad value leaves its setting
// as it was; the settings before it stay stored.
Step read_resampling_group(LX_Arg_List& list) {
  LX_Scene* scene = curr_scene;
  for (;;) {
    const void* word = list.next();
    if (word == Lt_CMDEND) return {LX_LIST_END, nullptr};
    if (word == Lt_CMDSEP) return next_command(list);
    LdToken option = nullptr;
    if (LX_Parse_Token_List(kCaller, word, Lt_RESAMPLEKEYSOPTIONS, &option,
                            {Lt_ENABLED, Lt_CHANNELENABLES, Lt_TIMEINTERVAL, Lt_REDUCEKEYS, Lt_DISTANCE, Lt_ANGLE}))
      return {LX_LIST_FAILED, nullptr};
    if (option == Lt_ENABLED) {
      std::int16_t on = 0;
      if (LX_Parse_OnOff(kCaller, list.next(), &on, option)) return {LX_LIST_FAILED, nullptr};
      scene->export_resample = on;
    } else if (option == Lt_CHANNELENABLES) {
      std::int32_t mask = 0;
      if (LX_Parse_Pos_Long(kCaller, list.next(), &mask, option)) return {LX_LIST_FAILED, nullptr};
      scene->export_channel_mask = mask;
    } else if (option == Lt_TIMEINTERVAL) {
      const void* value = list.next();
      if (value == Lt_CMDEND) return {LX_LIST_END, nullptr};
      if (value == Lt_CMDSEP) return next_command(list);
      LdToken interval = LX_Lookup_Token(kCaller, value);
      if (!interval) return {LX_LIST_FAILED, nullptr};
      if (interval != Lt_ANIMATION && interval != Lt_KEYLISTEXTENTS) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_WRONG_TOKEN_2", kCaller, LX_Token_Text(interval),
                        LX_Token_Text(Lt_ANIMATION), LX_Token_Text(Lt_KEYLISTEXTENTS));
        return {LX_LIST_FAILED, nullptr};
      }
      scene->export_resample_mode = interval;
    } else if (option == Lt_REDUCEKEYS) {
      std::int16_t on = 0;
      if (LX_Parse_Enabled_OnOff(kCaller, &on, option, list)) return {LX_LIST_FAILED, nullptr};
      scene->export_reduce_keys = on;
    } else {
      float threshold = 0.0f;
      if (LX_Parse_Pos_NZ_Float(kCaller, list.next(), &threshold, option)) return {LX_LIST_FAILED, nullptr};
      (option == Lt_DISTANCE ? scene->export_reduce_distance : scene->export_reduce_angle) = threshold;
    }
  }
}

struct Export_Run {
  Export_Stats stats{};  // what the exports that succeeded wrote
  std::int16_t result = 0;
  bool any_failed = false;
  std::vector<std::string> left_by_failed;  // files a failed export left in place

  void run(LdToken format, const char** names, void** values) {
    note_texture_images();
    // An exporter counts what it writes as it goes: a failed one's counts
    // name objects that never reached a file.
    Export_Stats own{};
    const std::size_t first_output = LX_Run_Output_Count();
    {
      // Every file the export puts in place (a scene and its material
      // library, objects, converted images) goes in place together at the
      // end, with no signal between two of them, and only when the whole
      // export succeeded: a failed one leaves every old file as it was.
      LX_Output_Batch together;
      const int refused = LX_Refused_Outputs();
      const LX_Shortage_Watch shortages;
      try {
        result = lx_export_dispatch(format, names, values, &own);
      } catch (const std::bad_alloc&) {
        // A shortage met where the exporter could not say it (a name made
        // as a file goes to the set): this export fails, its files are
        // dropped with the batch, and the run goes on to its next input.
        LX_Note_Memory_Shortage();
        result = 1;
      }
      // An export that ran short wrote what memory allowed, which is not
      // the scene (a mesh left out, in silence): it fails, and says why.
      if (shortages.Say_If_Short(LX_RECOVERABLE, kCaller)) result = 1;
      // A file of the set refused on the way (a name vx made where a pipe
      // stands, an image that would replace an input) fails the set.
      if (result == 0 && LX_Refused_Outputs() != refused) result = 1;
      // A set short of memory before its first file is replaced leaves
      // every old file; its shortage is said as the export's.
      try {
        if (result == 0 && !together.Publish()) result = 1;
      } catch (const std::bad_alloc&) {
        LX_Note_Memory_Shortage();
        result = 1;
      }
      if (result != 0) shortages.Say_If_Short(LX_RECOVERABLE, kCaller);
    }
    if (result == 0) {
      stats.objects += own.objects;
      stats.polygons += own.polygons;
      stats.surfaces += own.surfaces;
      stats.cameras += own.cameras;
      stats.lights += own.lights;
      return;
    }
    any_failed = true;
    for (const std::string& path : LX_Run_Outputs_Since(first_output)) {
      std::error_code ec;
      // A file held back and withdrawn, or removed again, is not left.
      if (std::filesystem::exists(path, ec) &&
          std::find(left_by_failed.begin(), left_by_failed.end(), path) == left_by_failed.end())
        left_by_failed.push_back(path);
    }
  }

  // What the call wrote: the counts of the exports that succeeded, and for
  // failed ones that nothing was written, or which files were.
  void report() const {
    if (stats.objects > 0)
      Lx_Report_Error(LX_INFO, "INFO_EXPORT_STATS", kCaller, static_cast<int>(stats.objects),
                      static_cast<int>(stats.polygons), static_cast<int>(stats.surfaces),
                      static_cast<int>(stats.cameras), static_cast<int>(stats.lights));
    if (!any_failed) return;
    if (left_by_failed.empty()) {
      Lx_Report_Error(LX_INFO, "INFO_EXPORT_NOTHING_WRITTEN", kCaller);
      return;
    }
    std::string names;
    constexpr std::size_t kNamed = 3;
    for (std::size_t i = 0; i < left_by_failed.size() && i < kNamed; ++i)
      names += (i ? ", '" : "'") + left_by_failed[i] + "'";
    if (left_by_failed.size() > kNamed) names += " and " + std::to_string(left_by_failed.size() - kNamed) + " more";
    Lx_Report_Error(LX_INFO, "INFO_EXPORT_PARTLY_WRITTEN", kCaller, names.c_str());
  }

  // Exporters that convert texture images read the scene's images: none of
  // them may be replaced by a converted image, whichever is converted first.
  static void note_texture_images() {
    // The files the names were resolved to where they were read, which the
    // converter reads: a name that found nothing is not looked for again.
    for (const LX_Image_Node* n = curr_scene->image_nodes; n; n = n->next)
      if (n->found_path) LX_Note_Run_Side_Input(n->found_path);
  }
};

// One export command after its format token.
Step read_export_command(LdToken format, LX_Arg_List& list, Export_Run& run) {
  const void* word = list.next();
  if (word == Lt_CMDEND) {
    run.run(format, nullptr, nullptr);
    return {LX_LIST_END, nullptr};
  }
  if (word == Lt_CMDSEP) {
    // A format token alone asks for an export with every default, here as
    // at the end of the list.
    run.run(format, nullptr, nullptr);
    return next_command(list);
  }
  if (LX_Check_Against_Expected_Token(kCaller, Lt_PARAMS, word)) return {LX_LIST_FAILED, nullptr};
  // The arrays are addresses: only a compiled caller can pass them.
  const void* names = nullptr;
  const void* values = nullptr;
  if (LX_Parse_Raw_Address(kCaller, list, list.next(), &names, Lt_PARAMS) ||
      LX_Parse_Raw_Address(kCaller, list, list.next(), &values, Lt_PARAMS))
    return {LX_LIST_FAILED, nullptr};
  run.run(format, static_cast<const char**>(const_cast<void*>(names)),
          static_cast<void**>(const_cast<void*>(values)));
  const int after = LX_After_Values(kCaller, list, format);
  if (after == LX_LIST_MORE) return next_command(list);
  return {after, nullptr};
}

int lx_export(LX_Arg_List& list, int* status) {
  LX_Clear_Last_Error();
  Export_Run run;
  Step step = next_command(list);
  while (step.state == LX_LIST_MORE) {
    const LdToken token = step.token;
    if (token == Lt_RESAMPLEKEYSOPTIONS) {
      step = read_resampling_group(list);
    } else if (LX_Is_Export_Format(token)) {
      step = read_export_command(token, list, run);
    } else {
      if (LX_ShowError_And_SkiptoNext(kCaller, token, list)) return 1;
      step = next_command(list);
    }
  }
  if (step.state == LX_LIST_FAILED) return 1;
  // The counts are words about files already in place: memory short for
  // them is met, not said here as though the files were lost.
  try {
    run.report();
  } catch (const std::bad_alloc&) {
    LX_Note_Memory_Shortage();
  }
  if (status) *status = run.result;
  return 0;
}

}  // namespace

int Lx_Export(int* status, LdToken first, ...) {
  if (status) *status = 1;
  LX_Check_If_Initialized(kCaller);
  va_list ap;
  va_start(ap, first);
  LX_Arg_List list(first, ap);
  const int result = lx_export(list, status);
  va_end(ap);
  return result;
}
