// PELLIX2: the Bible verse of the day.
#pragma once

#include <string>

#include "runtime/frame.h"

namespace pellix::daily {

extern const ModuleInfo kModule;

// The argument text of the command line: the arguments joined with single blanks.
void SetArgumentText(std::string text);
std::string CommandTail();

void ShowDailyVerse();
void VerseFileErrorHandler();

// Program-scope variables start empty or at 0 for every run.
void ResetProgramVariables();

}  // namespace pellix::daily
