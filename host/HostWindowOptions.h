#pragma once
// The host's own options, kept like a server's ("Client.ini" in the options folder, section
// "MainWindow"): the dock's width as the person left it. A stored width that is not a whole
// number from 1 is not used (the log says why), and the next exit writes a good one over it; one
// wider than the screen is used as far as the screen holds it, and kept.
#include <string>

// The width kept at the last exit; 0 when there is none or it is not a width.
int ReadStoredDockWidth();
// Keeps the width for the next start (logged as an option write). Without an options folder
// nothing is kept.
void StoreDockWidth(int width);
