// Ctrl+C (and SIGTERM) while a watch runs: noted, so that the watch ends with
// its summary instead of the process being killed.
#pragma once

class TInterrupt {
 public:
  // Takes SIGINT and SIGTERM until Restore.
  static void Install();
  static void Restore();
  static bool Requested();
  // As if the signal had come (tests), or cleared.
  static void Request();
  static void Clear();
};
