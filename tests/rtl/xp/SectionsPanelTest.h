#pragma once
// A shown form holding one collapsible sections panel as the module's tab frames stream it, for
// the tests of the sections panel's units.
#include "rtl/xp/XPSplit.h"

#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <string>
#include <vector>

namespace velmora::xp::test {

// A form with one collapsible sections panel as the module's tab frames stream it (Margin 1,
// SplitterWidth 8, rsUpdate, xrmAdjacent), its three sections of the given heights and MinSize,
// and an edit in the first section.
inline std::string PanelForm(int panelHeight, std::vector<int> heights, int minSize, const std::string& extra = "",
                             const std::string& rootClass = "TForm") {
    std::string text = "object SectionsForm: " + rootClass + "\n  Left = 0\n  Top = 0\n  BorderStyle = bsNone\n  Width = 320\n  Height = 900\n"
                       "  object SectionsPanel: TXPCollapseSectionsPanel\n    Left = 0\n    Top = 0\n"
                       "    Width = 300\n    Height = " +
                       std::to_string(panelHeight) +
                       "\n    ExtendedResize = True\n    Margin = 1\n    ResizeStyle = rsUpdate\n"
                       "    SplitterWidth = 8\n" +
                       extra;
    const char* names[] = {"DocumentsSection", "RevisionsSection", "DetailsSection"};
    const char* captions[] = {"Documents", "Revisions", "Details"};
    int top = 1;
    for (size_t i = 0; i < heights.size(); ++i) {
        text += std::string("    object ") + names[i] + ": TXPCollapseSection\n      Left = 1\n      Top = " +
                std::to_string(top) + "\n      Width = 286\n      Height = " + std::to_string(heights[i]) +
                "\n      Caption = '" + captions[i] + "'\n      MinSize = " + std::to_string(minSize) + "\n";
        if (i == 0) text += "      object Edit: TEdit\n        Left = 4\n        Top = 4\n      end\n";
        text += "    end\n";
        top += heights[i] + 8;
    }
    return text + "  end\nend\n";
}

class SectionsTest : public XPScriptedFormTest {
protected:
    void Load(int panelHeight, std::vector<int> heights, int minSize, const std::string& extra = "") {
        FForm->Free();
        LoadInto(Create<TForm>(nullptr, TCustomForm::TNew{}), "TForm", panelHeight, heights, minSize, extra);
    }
    // Reads the form text into a form of the given class (the panel's owner) and shows it.
    void LoadInto(TForm* form, const std::string& rootClass, int panelHeight, std::vector<int> heights, int minSize,
                  const std::string& extra = "") {
        FForm = form;
        ReadComponentFromText(FForm, PanelForm(panelHeight, heights, minSize, extra, rootClass), "SectionsForm.dfm");
        FPanel = FForm->Find<TXPCollapseSectionsPanel>("SectionsPanel");
        FForm->Show();
        Pump();
    }
    TXPCollapseSection* Section(int i) { return static_cast<TXPCollapseSection*>(GetSectionByIndex(FPanel, i)); }
    std::vector<int> Heights() {
        std::vector<int> h;
        for (int i = 0; i < GetSectionCount(FPanel); ++i)
            if (Section(i)->Visible() && !Section(i)->Collapsed()) h.push_back(Section(i)->Height());
        return h;
    }
    std::vector<int> Tops() {
        std::vector<int> t;
        for (int i = 0; i < GetSectionCount(FPanel); ++i) t.push_back(Section(i)->Top());
        return t;
    }
    // "X Y" of the panel at the middle of section i's splitter, moved down by dy.
    std::string OnSplitter(int i, int dy) {
        const TXPSectionSplitter& s = Section(i)->Splitter();
        return "SectionsPanel 50 " + std::to_string(s.Top() + s.Height() / 2 + dy);
    }
    // Presses section i's splitter, moves it by dy and lets go there.
    void Drag(int i, int dy) {
        Run("press " + OnSplitter(i, 0) + "\nmove " + OnSplitter(i, dy) + "\nrelease " + OnSplitter(i, dy) + "\n");
    }
    TXPCollapseSectionsPanel* FPanel = nullptr;
};

}  // namespace velmora::xp::test
