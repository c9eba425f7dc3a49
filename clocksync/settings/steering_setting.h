// SteerClock in Tockwise.ini: "1" steers the clock's rate between settings
// instead of stepping it once per GPSTSyncInterval; "0" or missing keeps the
// stepping; any other value is named on the console and counts as off.
#pragma once

// Reads the key; false (off) until it has been read.
void LoadSteeringSetting(const char* configPath);
// As at start-up, before the settings are read: off.
void TurnSteeringOff();
bool SteeringWanted();
