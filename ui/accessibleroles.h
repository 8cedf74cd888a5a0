// The roles a screen reader is told for the window and its top strip, where
// Qt's own would mislead it: a plain top-level widget is a "filler" to AT-SPI
// and a frame a "frame", which Orca takes for an inactive window and whose
// focus events it then drops.
#pragma once

// Registers the roles' factory (and the text fields' interface) once; call before the first such
// widget is shown.
void InstallAccessibleRoles();
