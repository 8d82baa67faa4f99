// The identifiers under which the engine registers: the creatable class KvRed and its type
// library. The interface identifiers of IKvRed and _IKvRedEvents are in IKvRed.h.
#pragma once

#include "vellmark/ComTypes.h"

// {8710A9E5-C634-41B0-ACD5-2F264B8FB50E}
inline constexpr CLSID CLSID_KvRed = {
    0x8710A9E5, 0xC634, 0x41B0, {0xAC, 0xD5, 0x2F, 0x26, 0x4B, 0x8F, 0xB5, 0x0E}};
// {DB83C810-C405-4DF2-8949-B40B5BB65B71}, version 1.0, named VELLMARKLib
inline constexpr GUID LIBID_VELLMARKLib = {
    0xDB83C810, 0xC405, 0x4DF2, {0x89, 0x49, 0xB4, 0x0B, 0x5B, 0xB6, 0x5B, 0x71}};
inline constexpr WORD VELLMARKLib_MajorVersion = 1;
inline constexpr WORD VELLMARKLib_MinorVersion = 0;
