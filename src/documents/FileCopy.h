#pragma once
// Copying a file over another without trusting what stands at the target's name.
#include <string>

namespace velmora {

// Copies Source over Target: into a part file of its own beside Target, which takes Target's
// name once whole, so whatever stood at a name there (a link, a FIFO, a folder, someone's file)
// is neither written through nor removed, and a copy that fails leaves Target as it was. Source
// must be a regular file, opened as OpenRegularFile opens it (a FIFO or a device is refused
// without waiting or reading). False with the reason in Error.
bool CopyFileOver(const std::string& Source, const std::string& Target, std::string& Error);

}  // namespace velmora
