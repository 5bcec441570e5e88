// The search over the lists of what each option does.
#include "translator/frontend/option_descriptions.h"

#include <cstring>

std::array<std::span<const Option_Description>, 3> Option_Description_Lists() {
  return {General_Option_Descriptions(), Import_Option_Descriptions(), Export_Option_Descriptions()};
}

const char* Option_What(const char* name) {
  for (const auto list : Option_Description_Lists())
    for (const Option_Description& d : list)
      if (std::strcmp(d.name, name) == 0) return d.what;
  return nullptr;
}
