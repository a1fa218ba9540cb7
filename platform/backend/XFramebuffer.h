#pragma once
// The screen of an X server as Xvfb keeps it in its framebuffer file (-fbdir): a window dump
// (XWD) of the root window, read into a bitmap.
#include "platform/gdi/Gdi.h"

#include <string>

namespace velmora::backend {

// False with a reason for a file that is no 24- or 32-bit true-colour window dump.
bool ReadFramebuffer(const std::string& path, HBITMAP& bitmap, std::string& error);

}  // namespace velmora::backend
