#pragma once
// The stand-in of the PCB editor's module "Ostrel.dll": registered under that name while it is
// loaded, with the entry points the module calls. It keeps per object handle what each "Query"
// entry point last wrote (mode other than 1) and hands it back to a read (mode 1); the per-layer
// pad values, the members of classes, the designator texts and the bounding rectangles likewise.
// A handle the editor does not know answers 1 and changes nothing.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct THostPcbCall {
    std::string EntryPoint;
    int Arguments;  // as the entry point takes them, mode and handle included
    int Mode;       // -1 for an entry point without a mode
    uint32_t Handle;
};

class THostPcbEditor {
public:
    // A new object of that kind (the editor's kind code); answers its handle.
    uint32_t CreateObject(uint8_t Kind);
    void Clear();
    bool Knows(uint32_t Handle) const;

    void SetDisplayText(uint32_t Handle, const std::string& Text);
    void SetBoundingRectangle(uint32_t Handle, std::array<int32_t, 4> LeftBottomRightTop);
    // What the module asked, in order.
    const std::vector<THostPcbCall>& Calls() const { return FCalls; }
    void ClearCalls() { FCalls.clear(); }
    // The pattern and library of each drawing into a painter ("(nil)" for a nil text).
    const std::vector<std::string>& Drawings() const { return FDrawings; }

    void RecordCall(const char* EntryPoint, int Arguments, int Mode, uint32_t Handle);
    void RecordDrawing(const std::string& Drawing) { FDrawings.push_back(Drawing); }

private:
    uint32_t FNextHandle = 1001;
    std::vector<THostPcbCall> FCalls;
    std::vector<std::string> FDrawings;
};

THostPcbEditor& HostPcbEditor();

void RegisterOstrelModule();
void UnregisterOstrelModule();
