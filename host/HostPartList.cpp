/*
 * Keeps one process-wide list of parts that the part-list command adds to, fills and clears, and
 * hands it out as a COM object for a drag. That object holds its own copy, so a command that runs
 * during a drag changes the shared list and leaves the dragged parts as they were. An empty list
 * is handed out as a null pointer, not as an object with a count of zero.
 */
#include "host/HostPartList.h"

#include "host/HostLog.h"
#include "platform/backend/Presenter.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"

#include <vector>

namespace {

using velmora::backend::TPresenterCommandRegistrar;

struct TPart {
    std::string PartNumber, RoHS, Description;
};

std::vector<TPart>& Parts() {
    static std::vector<TPart> parts;
    return parts;
}

// Detach gives the string up, so the caller owns the BSTR and has to free it.
HRESULT OutText(BSTR* out, const std::string& value) {
    if (!out) return E_POINTER;
    *out = WideString(value).Detach();
    return S_OK;
}

// A snapshot of the list as it was when the drag began.
class THostPartList : public TImplements<TInterfacedObject, IHostPartList> {
public:
    explicit THostPartList(std::vector<TPart> Parts) : FParts(std::move(Parts)) {}
    HRESULT GetCount(int32_t* Count) override {
        if (!Count) return E_POINTER;
        *Count = int32_t(FParts.size());
        return S_OK;
    }
    HRESULT GetPart(int32_t Index, BSTR* PartNumber, BSTR* RoHS, BSTR* Description) override {
        // With three parts, index 3 is refused. The test has to come before the cast to size_t,
        // which would turn a negative index into a huge one.
        if (Index < 0 || Index >= int32_t(FParts.size())) return E_INVALIDARG;
        const TPart& part = FParts[size_t(Index)];
        if (FAILED(OutText(PartNumber, part.PartNumber)) || FAILED(OutText(RoHS, part.RoHS)) ||
            FAILED(OutText(Description, part.Description)))
            return E_POINTER;
        return S_OK;
    }

private:
    std::vector<TPart> FParts;
};

bool PartListCommand(const std::vector<std::string>& a, std::string& e) {
    if (a.size() == 1 && a[0] == "clear") {
        ClearHostParts();
        HostLog().Write("part list cleared");
        return true;
    }
    if (a.size() == 4 && a[0] == "add") {
        AddHostPart(a[1], a[2], a[3]);
        HostLog().Write("part list " + std::to_string(Parts().size()) + " parts");
        return true;
    }
    // Many parts at once: "PREFIX1" .. "PREFIXn", every other one RoHS compliant.
    int count = 0;
    // A word that is not a number, or a count below 1, falls through to the usage error. Filling
    // appends: "fill 3 R" on an empty list gives R1, R2 and R3, and R2 has an empty RoHS text.
    if (a.size() == 3 && a[0] == "fill" && TryStrToInt(a[1], count) && count > 0) {
        for (int i = 1; i <= count; ++i)
            AddHostPart(a[2] + std::to_string(i), i % 2 ? "RoHS compliant" : "", "Part " + std::to_string(i));
        HostLog().Write("part list " + std::to_string(Parts().size()) + " parts");
        return true;
    }
    e = "usage: part-list add PART-NUMBER ROHS DESCRIPTION | fill COUNT PREFIX | clear";
    return false;
}

const TPresenterCommandRegistrar PartListCommandRegistrar(
    "part-list", "add PART-NUMBER ROHS DESCRIPTION | fill COUNT PREFIX | clear",
    "the parts of the host's part list, which drag over and onto the docked view carries", PartListCommand);

}  // namespace

ComPtr<IHostPartList> HostPartList() {
    if (Parts().empty()) return nullptr;
    return ComPtr<IHostPartList>(MakeInterfaced<THostPartList>(Parts()));
}

void AddHostPart(const std::string& PartNumber, const std::string& RoHS, const std::string& Description) {
    Parts().push_back({PartNumber, RoHS, Description});
}

void ClearHostParts() { Parts().clear(); }
