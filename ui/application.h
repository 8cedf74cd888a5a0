// What the application is set up with before the window: Qt's own texts in
// Russian and the desktop entry the window belongs to.
#pragma once

class QApplication;

inline constexpr const char* DesktopFileName = "org.qxsynch.QxSynch";

// Loads Qt's Russian translation from Qt's translations folder, whatever the
// machine's locale; false (and English texts of Qt's own) when it is missing.
bool SetUpApplication(QApplication& Application);
