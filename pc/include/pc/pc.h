// The virtual PC: everything a program of the pack may use. The host side (front ends, tools,
// tests) has an interface of its own in pc/host/.
#pragma once

#include "pc/console.h"
#include "pc/files.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/program.h"
#include "pc/types.h"
