// What each "out-" option does, for the options reference.
#include "translator/frontend/option_descriptions.h"

std::span<const Option_Description> Export_Option_Descriptions() { return {}; }
