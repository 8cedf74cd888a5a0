// Which file the crate library's functions were bound from, for the program
// to say what it drives.
#pragma once

#include <string>

// The path of the loaded file that holds ZMK_Init (UTF-8); empty if the
// system cannot tell.
std::string BoundLibraryFile();
