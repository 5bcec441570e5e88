// vx: command-line translator of 3D scene and geometry files.
#include "translator/frontend/front_end_main.h"

int main(int argc, char** argv) { return Front_End_Main(argc, argv, Default_Front_End_Converters()); }
