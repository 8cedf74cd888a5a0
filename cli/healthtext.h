// The command line's words for sync health: one Russian line per report of
// the detector, and the summary line at the end of a watch (stderr).
#pragma once

#include <string>

#include "control/healthdetector.h"

namespace HealthText {

std::string Report(const THealthReport& Report);
std::string Summary(const THealthDetector& Detector);

}  // namespace HealthText
