// vx: command-line translator of 3D scene and geometry files.
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/write_signals.h"

int main(int argc, char** argv) {
  Hold_Closed_Standard_Streams();
  Ignore_Write_Signals();
  return Status_After_Standard_Streams(Front_End_Main(argc, argv, Default_Front_End_Converters()));
}
