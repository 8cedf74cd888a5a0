// What the application is set up with before the window: Qt's own texts in
// Russian, the desktop entry the window belongs to, its name and its icon.
#pragma once

class QApplication;

inline constexpr const char* DesktopFileName = "org.qxsynch.QxSynch";
// The name the window system knows the program by (the desktop entry's
// StartupWMClass), whatever name it was started by.
inline constexpr const char* ApplicationName = "qx_synch";

// Loads Qt's Russian translation from Qt's translations folder, whatever the
// machine's locale; false (and English texts of Qt's own) when it is missing.
bool SetUpApplication(QApplication& Application);
