/*
 * Builds the raised frame and installs the accessible roles first.
 */
#include "panel.h"

#include "accessibleroles.h"

TPanel::TPanel(QWidget* Parent) : QFrame(Parent) {
  InstallAccessibleRoles();
  setFrameStyle(QFrame::Panel | QFrame::Raised);
}
