// Start values of the kit's process-wide settings.
#include "dbdk/dk_settings.h"

// Defines the process-wide settings with their start values and puts the same values back on
// request. The initialisers and DK_settingsReset repeat each other, so a new default has to be
// entered in both.
const float DK_versionTable[DK_VERSION_COUNT] = {2.6f, 2.62f, 2.65f, 2.66f, 3.0f, 3.4909f, 3.5001f, 3.7f};

int DK_VERSION = 7;
int DK_FM = 5;
int DK_FD = 3;
int DK_NORMAL = 1;
int DK_WRITE_ANIMATION = 1;
DK_Option DK_option = {1, stderr};
float SI_versionInput = 3.7f;
float SI_versionOutput = 3.7f;

std::string si_chrToken;
int si_ivalue = 0;
float si_fvalue = 0.0f;
short si_svalue = 0;
std::string SI_dbInToken;
std::string SI_indentString = "\n";
int si_indentLevel = 0;

namespace {
SI_ProcStorage proc_storage = {0, 0, 0};
}
SI_ProcStorage* SI_procData = &proc_storage;

// An index of 9 or -1 gives 7, so DK_versionOutput never reads outside the table.
int DK_versionIndex() { return DK_VERSION >= 0 && DK_VERSION < DK_VERSION_COUNT ? DK_VERSION : 7; }
float DK_versionOutput() { return DK_versionTable[DK_versionIndex()]; }

void DK_settingsReset() {
  DK_VERSION = 7;
  DK_FM = 5;
  DK_FD = 3;
  DK_NORMAL = 1;
  DK_WRITE_ANIMATION = 1;
  DK_option = {1, stderr};
  SI_versionInput = 3.7f;
  SI_versionOutput = 3.7f;
  si_chrToken.clear();
  si_ivalue = 0;
  si_fvalue = 0.0f;
  si_svalue = 0;
  SI_dbInToken.clear();
  SI_indentString = "\n";
  si_indentLevel = 0;
  proc_storage = {0, 0, 0};
  // The pointer can be changed from outside, so it is aimed at the local record again.
  SI_procData = &proc_storage;
}
