#pragma once
// How long a test waits for a condition, as a multiple of what the 64-bit
// build under the host's Wine needs: the 32-bit tests run under an emulated
// Wine, where a program start takes 8 to 10 times as long (QV_PATIENCE is set
// by that build). Only waits for something to happen are stretched, never a
// check that something does not.
#include <windows.h>

#ifndef QV_PATIENCE
#define QV_PATIENCE 1
#endif

constexpr DWORD Patience(DWORD ms) { return ms * QV_PATIENCE; }
