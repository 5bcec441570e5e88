// Toolkit life cycle: bringing the toolkit up, resetting it to a fresh
// start, stopping a rendering in progress and ending the program.
#pragma once

void Lx_Initialize(const char* home, const char* working_dir);
void Lx_Reset();
void Lx_Abort_Renderer();
void Lx_Exit_Cleanup();
[[noreturn]] void Lx_Exit_Program();
[[noreturn]] void Lx_Abort_Program();
