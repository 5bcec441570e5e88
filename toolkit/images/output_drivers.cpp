// The output-driver registry and the API calls that make, change and
// inquire drivers.
#include "toolkit/images/output_drivers.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/unique_name.h"
#include "toolkit/runtime/api/lx_pattern.h"

namespace {

// Keeps the output drivers as heap records in one list and serves the calls that make, change,
// find, rename, remove and list them. A change parses its option list into a copy of the record
// and reaches the registry when the whole list was accepted. Lookups hand out pointers to the
// records themselves, which hold until the driver is removed, so an enumeration goes by name
// instead of by pointer. The enable callback keeps a second list of its own between a saving pass
// and a restoring pass.
std::vector<LX_Output_Driver_Record*>& registry() {
  // Allocated once and never deleted, so the list is still there while static objects are
  // destroyed at exit.
  static auto* drivers = new std::vector<LX_Output_Driver_Record*>();
  return *drivers;
}

void describe(LX_Output_Driver_Record& d) {
  // Assigned afresh, so that repeated changes do not pile up text. Until a file type is set there
  // is no bracketed part.
  d.description = "Lumora file output driver";
  if (d.type_token) {
    d.description += " (";
    d.description += LX_Token_Text(d.type_token);
    d.description += ")";
  }
}

// A pointer to an int32 count from a compiled caller's list.
int parse_count(const char* caller, LX_Arg_List& list, LdToken param, std::int32_t* out) {
  const void* address = nullptr;
  if (LX_Parse_Raw_Address(caller, list, list.next(), &address, param) != 0) return 1;
  *out = *static_cast<const std::int32_t*>(address);
  return 0;
}

// Works straight on d and stops at the first refused item, leaving the earlier ones applied; the
// caller passes a copy for that reason.
int set_items(const char* caller, LX_Output_Driver_Record& d, LX_Arg_List& list) {
  for (;;) {
    LdToken token = nullptr;
    const int step = LX_Next_Option(caller, list, &token);
    if (step == LX_LIST_END) return 0;
    if (step == LX_LIST_FAILED) return 1;
    if (token == Lt_FILE) {
      LdToken type = nullptr;
      if (LX_Parse_Token_List(caller, list.next(), token, &type,
                              {Lt_TIFF, Lt_JPEG, Lt_GIF, Lt_TARGA, Lt_BMP, Lt_PPM, Lt_SGIIMG, Lt_PSD, Lt_DGPRLE,
                               Lt_IFF, Lt_EIIMG, Lt_SOFTPIC}) != 0)
        return 1;
      // The token list above also takes types that have no writer here, so that they get this
      // message instead of one about a bad token.
      if (!LX_Image_Writer_Available(type)) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_IN_BUILD", caller, LX_Image_Writer_Name(type));
        return 1;
      }
      d.kind = Lt_FILE;
      d.type_token = type;
      d.image_type = LX_Image_Writer_Type_Code(type);
    } else if (token == Lt_FILENAME) {
      const char* name = nullptr;
      if (LX_Parse_Filename(caller, 0, list.next(), &name, token) != 0) return 1;
      d.file_name = name;
    } else if (token == Lt_MODE) {
      LdToken mode = nullptr;
      if (LX_Parse_Token_List(caller, list.next(), token, &mode, {Lt_RGB, Lt_RGBA}) != 0) return 1;
      d.mode = mode;
    } else if (token == Lt_ENABLED) {
      std::int16_t on = 0;
      if (LX_Parse_OnOff(caller, list.next(), &on, token) != 0) return 1;
      d.enabled = on != 0;
    } else if (token == Lt_IMAGEQUANTIZE) {
      const void* word = list.next();
      // Lt_IMAGEQUANTIZE takes a second word that says what follows. Lt_ENABLED here switches
      // quantisation, not the driver, and a colour count leaves that switch as it is.
      if (word == Lt_ENABLED) {
        std::int16_t on = 0;
        if (LX_Parse_OnOff(caller, list.next(), &on, Lt_ENABLED) != 0) return 1;
        d.quantize = on != 0;
      } else if (word == Lt_NUMCOLORS) {
        if (parse_count(caller, list, Lt_NUMCOLORS, &d.colours) != 0) return 1;
      } else {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN2", caller, LX_Describe_Word(word).c_str());
        return 1;
      }
    } else if (token == Lt_NUMCOLORS) {
      if (parse_count(caller, list, token, &d.colours) != 0) return 1;
    } else if (token == Lt_OPTIONSTRING) {
      const char* text = nullptr;
      if (LX_Parse_Filename(caller, 1, list.next(), &text, token) != 0) return 1;
      d.options = text;
    } else {
      // The skip moves the list past the unknown item, so LX_After_Values, which follows the
      // values of a known one, is passed by.
      if (LX_ShowError_And_SkiptoNext(caller, token, list) != 0) return 1;
      continue;
    }
    const int after = LX_After_Values(caller, list, token);
    if (after == LX_LIST_END) return 0;
    if (after == LX_LIST_FAILED) return 1;
  }
}

}  // namespace

LX_Output_Driver_Record* LX_Find_Output_Driver(const char* name) {
  if (!name) return nullptr;
  for (LX_Output_Driver_Record* d : registry())
    if (d->name == name) return d;
  return nullptr;
}

const std::vector<LX_Output_Driver_Record*>& LX_Output_Drivers() { return registry(); }

bool LX_Remove_Output_Driver(const char* name) {
  auto& drivers = registry();
  for (auto it = drivers.begin(); it != drivers.end(); ++it) {
    // A null name is compared as an empty one. The return right after the erase matters, since the
    // iterator is no longer valid.
    if ((*it)->name == (name ? name : "")) {
      delete *it;
      drivers.erase(it);
      return true;
    }
  }
  return false;
}

void LX_Remove_All_Output_Drivers() {
  for (LX_Output_Driver_Record* d : registry()) delete d;
  registry().clear();
}

int LX_Rename_Output_Driver(const char* caller, const char* name, const char* new_name) {
  LX_Output_Driver_Record* d = LX_Find_Output_Driver(name);
  if (!d) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_OUTPUT_DRIVER", caller, name ? name : "");
    return 1;
  }
  // This also refuses a driver's own present name, as the lookup finds the driver itself.
  if (LX_Find_Output_Driver(new_name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXISTS_OUTPUT_DRIVER", caller, new_name);
    return 1;
  }
  d->name = new_name;
  return 0;
}

int LX_Enumerate_Output_Drivers(const char* pattern, int match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data, bool hide) {
  // The callback may remove drivers, so the names are copied first and each driver is looked up
  // again just before its call.
  std::vector<std::string> names;
  for (const LX_Output_Driver_Record* d : registry()) {
    int matched = 0, valid = 1;
    Lx_Pattern_Match(pattern, d->name.c_str(), match_flags, &matched, &valid);
    if (!valid) return -1;
    if (matched && !(hide && d->name.rfind("LUMORA___", 0) == 0)) names.push_back(d->name);
  }
  const int count = static_cast<int>(names.size());
  if (!callback) return count;
  LX_Enum_Info_Struct info{};
  info.index = 1;
  info.count = count;
  // Counts a terminator for each name: "a" and "bcd" give 2 + 4 = 6.
  for (const std::string& n : names) info.name_bytes += static_cast<std::int32_t>(n.size() + 1);
  info.kind = Lt_OUTPUTDRIVER;
  info.client_param = client_param;
  info.client_data = client_data;
  if (count == 0) {
    // With no match the callback is still called once, with count 0 and a null node, which
    // callbacks have to allow for.
    callback(&info);
    return 0;
  }
  for (const std::string& n : names) {
    LX_Output_Driver_Record* d = LX_Find_Output_Driver(n.c_str());
    // A driver that is gone is skipped without using up a number: of three matches with the second
    // removed, the calls have index 1 and 2 and count 3.
    if (!d) continue;
    info.name = d->name.c_str();
    info.node = d;
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return count;
}

int Lx_Output_Driver(const char* name, ...) {
  static const char* const caller = "Lx_Output_Driver()";
  LX_Init_Lx_Function(caller);
  if (LX_Check_Name(caller, name, 0) == 0) return 1;
  va_list ap;
  va_start(ap, name);
  LX_Arg_List list(ap);
  LX_Output_Driver_Record* existing = LX_Find_Output_Driver(name);
  // Changes go to a copy, so a list refused half way changes nothing.
  LX_Output_Driver_Record changed = existing ? *existing : LX_Output_Driver_Record{};
  if (!existing) {
    changed.name = name;
    changed.mode = Lt_RGB;
  }
  const int status = set_items(caller, changed, list);
  va_end(ap);
  if (status != 0) return 1;
  describe(changed);
  // An existing record is assigned in place, so it keeps its position and pointers to it stay
  // good, while a description text handed out earlier does not.
  if (existing)
    *existing = std::move(changed);
  else {
    // The unique_ptr frees the record if push_back throws; it lets go once the registry holds the
    // pointer.
    auto record = std::make_unique<LX_Output_Driver_Record>(std::move(changed));
    registry().push_back(record.get());
    record.release();
  }
  return 0;
}

int Lx_Inquire_Output_Driver(const char* name, LdToken* kind, char** description, ...) {
  static const char* const caller = "Lx_Inquire_Output_Driver()";
  LX_Init_Lx_Function(caller);
  LX_Output_Driver_Record* d = LX_Find_Output_Driver(name);
  if (!d) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FIND_OUTPUT_DRIVER", caller, name ? name : "");
    return 1;
  }
  if (kind) *kind = d->kind;
  if (description) *description = d->description.data();
  va_list ap;
  va_start(ap, description);
  LX_Arg_List list(ap);
  int status = 0;
  for (;;) {
    LdToken token = nullptr;
    const int step = LX_Next_Option(caller, list, &token);
    if (step != LX_LIST_MORE) {
      status = step == LX_LIST_FAILED;
      break;
    }
    if (token == Lt_ENABLED) {
      auto* out = static_cast<LdToken*>(LX_Get_Inquiry_Data_Ptr(caller, token, list));
      if (!out) {
        status = 1;
        break;
      }
      *out = d->enabled ? Lt_ON : Lt_OFF;
    } else if (LX_ShowError_And_SkiptoNext(caller, token, list) != 0) {
      status = 1;
      break;
    } else {
      continue;
    }
    const int after = LX_After_Values(caller, list, token);
    if (after != LX_LIST_MORE) {
      status = after == LX_LIST_FAILED;
      break;
    }
  }
  va_end(ap);
  return status;
}

namespace {

struct Saved_Enable {
  std::string name;
  bool enabled;
};

std::vector<Saved_Enable>& saved_enables() {
  static auto* saved = new std::vector<Saved_Enable>();
  return *saved;
}

}  // namespace

int LX_OutputDriverEnables_Callback(LX_Enum_Info_Struct* info) {
  // An enumeration without matches arrives here with a null node and leaves the saved states
  // alone.
  if (!info || !info->node) return 0;
  auto* d = static_cast<LX_Output_Driver_Record*>(info->node);
  auto& saved = saved_enables();
  if (info->client_param == 1) {
    // A saving pass starts from an empty list, so passes do not nest: a second one before the
    // restore would record the drivers as already off.
    if (info->index == 1) saved.clear();
    saved.push_back({d->name, d->enabled});
    d->enabled = false;
  } else {
    // By name: drivers made or removed in between keep what they have.
    for (const Saved_Enable& s : saved)
      if (s.name == d->name) d->enabled = s.enabled;
    if (info->index == info->count) saved.clear();
  }
  // Nonzero would stop the enumeration before the remaining drivers.
  return 0;
}
