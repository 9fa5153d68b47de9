// The viewer's entry.
#pragma once

// The program's entry, called by the platform with the DOS arguments.
int ombrelMain(int argc, char** argv);
