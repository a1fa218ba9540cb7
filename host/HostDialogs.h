#pragma once
// The host's side of the module's message boxes in the headless mode: every dialog goes to the
// log with its kind, caption and text and the answer it got; answers come from the script, and a
// dialog the script did not answer is closed as by Escape and counted, so the script fails.
#include <string>

// Starts and stops reporting the message dialogs to the log.
void InstallHostDialogs();
void RemoveHostDialogs();
// Dialogs closed without a scripted answer since the host started.
int UnansweredDialogs();
// Counts another (a file chooser nobody answered).
void CountUnansweredDialog();
// The host's registry key that puts the module into test mode.
void SetHostTestMode(bool on);
