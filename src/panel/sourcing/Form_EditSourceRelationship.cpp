#include "src/panel/sourcing/Form_EditSourceRelationship.h"

namespace velmora {

// The dialog's form and runners are being written; until then nothing is chosen.
bool RunAddSourceRelationshipDialog(const std::string&, ComPtr<IULB_SourceRelationship>& Relationship) {
    Relationship = nullptr;
    return false;
}

bool RunEditSourceRelationshipDialog(const std::string&, ComPtr<IULB_SourceRelationship>& Relationship) {
    Relationship = nullptr;
    return false;
}

}  // namespace velmora
