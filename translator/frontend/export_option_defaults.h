// Start values of the export option globals. The start-up reset
// (Reset_GeomExportConverter_Variables, front_end_main.h) runs the resets
// of most formats (OpenFlight included); Softimage and IGES keep zeros and nulls
// until the option files or the command line set them, unless their own
// reset is called.
#pragma once

void Reset_3DMF_GeomExportConverter_Variables();
void Reset_Lightwave_GeomExportConverter_Variables();
void Reset_DirectX_GeomExportConverter_Variables();
// Also sets the line ending to LF.
void Reset_Renderware_GeomExportConverter_Variables();
void Reset_Wavefront_GeomExportConverter_Variables();
// Resolution and animation range come from the current scene.
void Reset_RIB_GeomExportConverter_Variables();
void Reset_SoftImage_GeomExportConverter_Variables();
void Reset_OpenFlight_GeomExportConverter_Variables();
void Reset_IGES_GeomExportConverter_Variables();
