// What the processor offers beyond the instruction set the project is built for, asked once at
// first use: the vector loops that need more pick their path with these.
#pragma once

bool CpuHasSsse3();
bool CpuHasAvx2();
