// Tockwise.ini.sample of this release, as the zip carries it (CR LF line
// ends): --write starts a missing Tockwise.ini from it, so that the file
// holds every key with its comment, as the one install.cmd makes.
#pragma once

extern const char kIniSample[];

// Makes the file (replacing any) with the sample's text. False on failure,
// with the error in last_error().
bool MakeIniFromSample(const char* path);
