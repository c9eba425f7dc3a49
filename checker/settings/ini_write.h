// --write: the suggested keys put into the Tockwise.ini compared with.
#pragma once

#include "checker/settings/ini_file.h"
#include "checker/settings/suggestion.h"

// Replaces each key that must change in place (comments and other keys
// kept), after copying the old file to Tockwise.ini.bak beside it, and reads
// every key back. Says what it did, or why it changed nothing; false when the
// file had to change and did not (or only in part).
bool WriteSuggestion(const Suggestion& suggestion, const IniSettings& ini);
