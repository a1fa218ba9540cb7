// The preview forms the host's servers hand out: what each shows after the calls the module
// makes, what the log says of every call, and how a form sits in the window of its holder.
#include "host/HostPreviewForms.h"

#include "host/HostLibraryServers.h"
#include "host/HostLog.h"
#include "host/HostOstrel.h"
#include "host/HostSheets.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_PCBProcs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using velmora::test::TTempFolder;

// Takes the form behind an interface pointer to a concrete preview class. The static_cast is
// unchecked, so the pointer must come from one of the host's own preview forms. The dynamic_cast
// then gives null when the form is of another preview kind.
template <class T>
T* Implementation(IExternalForm* form) {
    return dynamic_cast<T*>(static_cast<THostPreviewForm*>(form));
}

// Loads both library servers for each test and unloads them afterwards. The log is shared by the
// whole process, so it is emptied at both ends, and a line found by Logged was written during the
// current test.
class HostPreviewForms : public ::testing::Test {
protected:
    void SetUp() override {
        SetHostLibraryServerLoaded("SCH", true);
        SetHostLibraryServerLoaded("PCB", true);
        HostLog().Clear();
    }
    void TearDown() override {
        SetHostLibraryServerLoaded("SCH", false);
        SetHostLibraryServerLoaded("PCB", false);
        HostLog().Clear();
    }
    ComPtr<ISch_ServerInterface> Sch() { return HostLibraryServer("SCH").As<ISch_ServerInterface>(); }
    ComPtr<IPCB_ServerInterface> Pcb() { return HostLibraryServer("PCB").As<IPCB_ServerInterface>(); }
    // Compares whole lines, so a line that merely contains the text, or has more after it, does
    // not count.
    bool Logged(const std::string& line) {
        for (const auto& l : HostLog().Lines())
            if (l == line) return true;
        return false;
    }
    TTempFolder Folder;
};

TEST_F(HostPreviewForms, TheServersHandOutFormsThatAnswerTheirPreviewInterfaces) {
    ComPtr<IExternalForm> component, sheet, footprint;
    ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(component.Put()));
    ASSERT_EQ(S_OK, Sch()->CreateSheetPreviewForm(sheet.Put()));
    ASSERT_EQ(S_OK, Pcb()->CreateFootprintPreviewForm(footprint.Put()));
    EXPECT_TRUE(component.As<ISymLibraryPreview>());
    // As gives an empty pointer when the form does not answer the interface. Each form is
    // therefore asked for its own interface and also for one that belongs to another kind.
    EXPECT_FALSE(component.As<ISchSheetPreview>());
    EXPECT_TRUE(sheet.As<ISchSheetPreview>());
    EXPECT_FALSE(sheet.As<IPcbFootprintPainter>());
    EXPECT_TRUE(footprint.As<IPcbFootprintPainter>());
    EXPECT_FALSE(footprint.As<ISymLibraryPreview>());
    // Each call makes a form of its own.
    ComPtr<IExternalForm> second;
    ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(second.Put()));
    EXPECT_NE(component.Get(), second.Get());
    EXPECT_TRUE(Logged("server SCH CreateComponentPreviewForm"));
    EXPECT_TRUE(Logged("server SCH CreateSheetPreviewForm"));
    EXPECT_TRUE(Logged("server PCB CreateFootprintPreviewForm"));
    // A null place for the result is refused with E_POINTER instead of being written through.
    EXPECT_EQ(E_POINTER, Sch()->CreateComponentPreviewForm(nullptr));
}

TEST_F(HostPreviewForms, TheComponentPreviewShowsTheComponentItIsAskedForAndClearsOnEmptyNames) {
    const std::string library = Folder.File("RES.SymLib");
    TTempFolder::Write(library, "[RES]\nOutline=0,0,40,60\nPin1=1,A,0,50,180,20\nPin2=2,B,40,10,0,20\n");
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(form.Put()));
    ComPtr<ISymLibraryPreview> preview = form.As<ISymLibraryPreview>();
    auto* shown = Implementation<THostComponentPreview>(form.Get());
    ASSERT_TRUE(shown);
    HostLog().Clear();

    struct Case {
        const char* Name;
        std::string Library;
        const char* Shown;  // "" when nothing is
        std::string Log;
    };
    // The order matters, because one form goes through every case. RES is shown first so that the
    // empty names have something to clear, and it is shown again so that the unknown name CAP has
    // something to replace. Each call returns S_OK, even for a file that does not exist; the
    // outcome is read from Shown and from the log.
    const Case cases[] = {
        {"RES", library, "RES", "preview component ShowComponent \"RES\" " + Quoted(library) + " 1 nil -> drawn, 2 pins"},
        {"", "", "", "preview component ShowComponent \"\" \"\" 1 nil -> cleared"},
        {"RES", library, "RES", "preview component ShowComponent \"RES\" " + Quoted(library) + " 1 nil -> drawn, 2 pins"},
        {"CAP", library, "", "preview component ShowComponent \"CAP\" " + Quoted(library) + " 1 nil -> none"},
        {"RES", Folder.File("gone.SymLib"), "",
         "preview component ShowComponent \"RES\" " + Quoted(Folder.File("gone.SymLib")) + " 1 nil -> no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + c.Library);
        HostLog().Clear();
        ASSERT_EQ(S_OK, preview->ShowComponent(WideString(c.Name).c_bstr(), WideString(c.Library).c_bstr(), 1, nullptr));
        // Shown is null when nothing is displayed, and an empty string takes its place so that it
        // compares equal to the case's "".
        EXPECT_EQ(std::string(c.Shown), shown->Shown() ? shown->Shown()->Name : std::string());
        ASSERT_EQ(1u, HostLog().Lines().size());
        EXPECT_EQ(c.Log, HostLog().Lines()[0]);
    }
    // What is drawn is the component: its body in the middle of the form.
    ASSERT_EQ(S_OK, preview->ShowComponent(WideString("RES").c_bstr(), WideString(library).c_bstr(), 1, nullptr));
    // PaintTo draws onto a canvas that is handed in, so the picture can be checked without a
    // holder or a visible window.
    TBitmap bitmap(200, 200);
    shown->PaintTo(bitmap.Canvas(), RECT{0, 0, 200, 200});
    EXPECT_EQ(SymbolBodyColor, ColorToRGB(bitmap.Canvas().Pixel(100, 92)));
    // Null strings clear the form just as empty ones do.
    ASSERT_EQ(S_OK, preview->ShowComponent(nullptr, nullptr, 1, nullptr));
    shown->PaintTo(bitmap.Canvas(), RECT{0, 0, 200, 200});
    // The bitmap still held the drawn body at this pixel. White here means that painting an empty
    // form covers the old picture instead of leaving it.
    EXPECT_EQ(TColor(clWhite), ColorToRGB(bitmap.Canvas().Pixel(100, 92)));
}

TEST_F(HostPreviewForms, TheSheetPreviewDrawsTheSheetDocumentOnceRefreshed) {
    const std::string path = Folder.File("Amp.SchSheet");
    // One title line and two placement lines, which give the two objects and the single title
    // block entry expected below.
    TTempFolder::Write(path, "Title=Amplifier\n39|2|RES-0001-A|Main\n39|2|CAP-0002-W|Main\n");
    ComPtr<IUnknown> document;
    // The document has to come from the schematic server itself, since SetSheet shows nothing for
    // any other object, as the end of this test checks.
    ASSERT_EQ(S_OK, Sch()->GetSchematicDocumentByPath(WideString(path).c_bstr(), document.Put()));
    ASSERT_TRUE(document);
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, Sch()->CreateSheetPreviewForm(form.Put()));
    ComPtr<ISchSheetPreview> preview = form.As<ISchSheetPreview>();
    auto* sheet = Implementation<THostSheetPreview>(form.Get());
    HostLog().Clear();

    ASSERT_EQ(S_OK, preview->SetSheet(document.Get()));
    EXPECT_FALSE(sheet->Drawn());  // not before it is refreshed
    // SetSheet merely hands over the document; SheetSet is the refresh that makes the drawing. A
    // caller that leaves out the second call keeps an empty preview.
    ASSERT_EQ(S_OK, preview->SheetSet());
    ASSERT_TRUE(sheet->Drawn());
    EXPECT_EQ(2u, sheet->Drawn()->Objects.size());
    ASSERT_EQ(1u, sheet->Drawn()->TitleBlock.size());
    EXPECT_EQ("Amplifier", sheet->Drawn()->TitleBlock[0].second);
    TBitmap bitmap(313, 226);
    sheet->PaintTo(bitmap.Canvas(), RECT{0, 0, 313, 226});
    EXPECT_EQ(SheetObjectColor, ColorToRGB(bitmap.Canvas().Pixel(22, 23)));

    // Nil empties it; an object that is no sheet of the server shows nothing.
    ASSERT_EQ(S_OK, preview->SetSheet(nullptr));
    // Refreshing with nothing set is no failure: the call returns S_OK and the drawing made before
    // is dropped.
    ASSERT_EQ(S_OK, preview->SheetSet());
    EXPECT_FALSE(sheet->Drawn());
    ComPtr<IExternalForm> foreign;
    ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(foreign.Put()));
    // A preview form serves as the foreign object. The call still returns S_OK, so the refusal
    // shows in the log and in the empty drawing, not in the result.
    ASSERT_EQ(S_OK, preview->SetSheet(foreign.Get()));
    ASSERT_EQ(S_OK, preview->SheetSet());
    EXPECT_FALSE(sheet->Drawn());
    // The same bitmap is used again, so the white pixel proves that the old sheet object was
    // painted over.
    sheet->PaintTo(bitmap.Canvas(), RECT{0, 0, 313, 226});
    EXPECT_EQ(TColor(clWhite), ColorToRGB(bitmap.Canvas().Pixel(22, 23)));

    const std::vector<std::string> expected = {
        "preview sheet SetSheet -> 2 objects",
        "preview sheet SheetSet -> drawn",
        "preview sheet SetSheet nil",
        "preview sheet SheetSet -> nothing to draw",
    };
    // Makes sure that four lines exist before the range up to begin() + 4 is built. The later
    // lines, from the foreign object, are left out of the comparison and looked up separately.
    ASSERT_LE(expected.size(), HostLog().Lines().size());
    EXPECT_EQ(expected, std::vector<std::string>(HostLog().Lines().begin(), HostLog().Lines().begin() + 4));
    EXPECT_TRUE(Logged("preview sheet SetSheet -> not a sheet of the server"));
}

// The module's PcbExportToPainter reaches the PCB editor's entry point, which paints the
// footprint named like the library into the form.
class HostFootprintPreview : public HostPreviewForms {
protected:
    // The module is registered before the binding is reset, so the first export of a test binds
    // with the module in place and not through a binding kept from an earlier test.
    void SetUp() override {
        HostPreviewForms::SetUp();
        HostPcbEditor().Clear();
        RegisterOstrelModule();
        velmora::ResetPcbApiBinding();
    }
    // Undoes SetUp in reverse. The binding is reset after the module is unregistered, so that
    // nothing bound to it carries over into the next test, and the base class goes last.
    void TearDown() override {
        UnregisterOstrelModule();
        velmora::ResetPcbApiBinding();
        HostPcbEditor().Clear();
        HostPreviewForms::TearDown();
    }
};

TEST_F(HostFootprintPreview, TheEditorPaintsTheFootprintOfTheLibraryAndAnEmptyExportClearsIt) {
    const std::string library = Folder.File("R0603.FpLib");
    // Pad values are the designator, the centre, the size and the shape. Pad 1 is centred at -30,0
    // and is 30 by 40, so it spans x -45 to -15 and y -20 to 20. Pad3 has size 0 by 0 and is
    // skipped, which leaves two pads, while the outline's two corners become four segments.
    TTempFolder::Write(library, "[R0603]\nOutline=-50,-30,50,30\nPad1=1,-30,0,30,40,Rectangle\n"
                                "Pad2=2,30,0,30,40,Round\nPad3=3,0,0,0,0,Round\n");
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, Pcb()->CreateFootprintPreviewForm(form.Put()));
    auto* footprint = Implementation<THostFootprintPreview>(form.Get());
    ComPtr<IPcbFootprintPainter> painter = form.As<IPcbFootprintPainter>();
    HostLog().Clear();

    // This export comes first so that the empty one after it has a drawing to remove.
    PcbExportToPainter(painter.Get(), "R0603", library);
    EXPECT_EQ("R0603", footprint->Shown().Name);
    ASSERT_EQ(2u, footprint->Shown().Pads.size());
    EXPECT_EQ("2", footprint->Shown().Pads[1].Designator);
    EXPECT_EQ(PcbPadShapeRound, footprint->Shown().Pads[1].Shape);
    EXPECT_EQ(4u, footprint->Shown().Outline.size());
    TBitmap bitmap(200, 140);
    footprint->PaintTo(bitmap.Canvas(), RECT{0, 0, 200, 140});
    EXPECT_EQ(FootprintPadColor, ColorToRGB(bitmap.Canvas().Pixel(23, 40)));
    EXPECT_TRUE(Logged("pcb Export_ToPainter \"R0603\" -> 2 pads, Pad3 skipped"));
    EXPECT_TRUE(Logged("preview footprint AddPad \"1\" -30 0 30 40 Rectangle"));
    EXPECT_TRUE(Logged("preview footprint EndFootprint \"R0603\" -> 2 pads, 4 outline segments"));

    // The module clears by exporting nothing from no library.
    PcbExportToPainter(painter.Get(), "", "");
    // An empty export leaves neither name nor pads. In the last case below the pads are empty too,
    // but the name that was asked for stays.
    EXPECT_EQ("", footprint->Shown().Name);
    EXPECT_TRUE(footprint->Shown().Pads.empty());
    footprint->PaintTo(bitmap.Canvas(), RECT{0, 0, 200, 140});
    EXPECT_EQ(FootprintBackgroundColor, ColorToRGB(bitmap.Canvas().Pixel(23, 40)));
    EXPECT_TRUE(Logged("pcb Export_ToPainter \"\" -> nothing asked"));

    // A library whose footprint has another name: an empty drawing of that name.
    PcbExportToPainter(painter.Get(), "R0805", library);
    // The name shown comes from the request, although the library holds just R0603. A footprint
    // that is not found is thus still a finished drawing, and the earlier pads do not linger.
    EXPECT_EQ("R0805", footprint->Shown().Name);
    EXPECT_TRUE(footprint->Shown().Pads.empty());
    EXPECT_TRUE(Logged("pcb Export_ToPainter \"R0805\" -> none"));
}

TEST_F(HostFootprintPreview, APainterTakesPartsOnlyBetweenBeginAndEnd) {
    ComPtr<IExternalForm> form;
    ASSERT_EQ(S_OK, Pcb()->CreateFootprintPreviewForm(form.Put()));
    ComPtr<IPcbFootprintPainter> painter = form.As<IPcbFootprintPainter>();
    auto* footprint = Implementation<THostFootprintPreview>(form.Get());
    // Before BeginFootprint there is no drawing to add to, so each of the three calls is refused
    // with E_UNEXPECTED.
    EXPECT_EQ(E_UNEXPECTED, painter->AddPad(WideString("1").c_bstr(), 0, 0, 10, 10, PcbPadShapeRound));
    EXPECT_EQ(E_UNEXPECTED, painter->AddOutline(0, 0, 1, 1));
    EXPECT_EQ(E_UNEXPECTED, painter->EndFootprint());
    ASSERT_EQ(S_OK, painter->BeginFootprint(WideString("X").c_bstr()));
    // A width of 0 and the shape value 7 are both invalid. Neither refusal ends the drawing, as
    // the valid pad after them is still accepted.
    EXPECT_EQ(E_INVALIDARG, painter->AddPad(WideString("1").c_bstr(), 0, 0, 0, 10, PcbPadShapeRound));
    EXPECT_EQ(E_INVALIDARG, painter->AddPad(WideString("1").c_bstr(), 0, 0, 10, 10, 7));
    EXPECT_EQ(S_OK, painter->AddPad(WideString("1").c_bstr(), 0, 0, 10, 10, PcbPadShapeOctagon));
    // Until the drawing ends, the form keeps showing the one before.
    EXPECT_EQ("", footprint->Shown().Name);
    ASSERT_EQ(S_OK, painter->EndFootprint());
    EXPECT_EQ("X", footprint->Shown().Name);
    // One pad out of four AddPad calls: the one before BeginFootprint and the two with invalid
    // values left nothing behind.
    EXPECT_EQ(1u, footprint->Shown().Pads.size());
    // A painter that is not the host's gets nothing; a nil painter is no failure.
    ComPtr<IExternalForm> other;
    ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(other.Put()));
    HostLog().Clear();
    PcbExportToPainter(other.Get(), "R0603", "/lib/R0603.FpLib");
    PcbExportToPainter(nullptr, "R0603", "/lib/R0603.FpLib");
    // Rules out any line that contains "preview ", which is how the forms' own log lines begin.
    // Other lines may appear without failing the test.
    for (const auto& line : HostLog().Lines()) EXPECT_EQ(std::string::npos, line.find("preview ")) << line;
}

// A holder of the module's: a panel of a form, whose window the preview goes into.
class TPanelHolder : public TImplements<TInterfacedObjectNoRef, IExternalFormHolder> {
public:
    // Keeps a plain pointer and does not own the panel, so the panel must outlive every call that
    // asks for the handle.
    explicit TPanelHolder(TPanel* panel) : Panel(panel) {}
    HRESULT GetHandle(HWND* Handle) override {
        *Handle = Panel->Handle();
        return S_OK;
    }
    HRESULT SetDialogHandle(HWND) override { return S_OK; }
    TPanel* Panel;
};

TEST_F(HostPreviewForms, AFormLivesInItsHoldersWindowAndLeavesItOnDetach) {
    // The window has no owner and is freed by hand at the end of the test. The panel is owned by
    // the window and goes with it.
    TForm* window = Create<TForm>(nullptr, TCustomForm::TNew{});
    window->SetBounds(0, 0, 400, 300);
    TPanel* panel = Create<TPanel>(window);
    panel->SetParent(window);
    panel->SetBounds(10, 10, 180, 120);
    window->Show();
    // The holder lives on the stack, outside the inner block, so it is still there when the form
    // is released at the end of that block.
    TPanelHolder holder(panel);
    {
        // The block ends the last reference to the form while the window still exists, which lets
        // the test look for the "freed" line after it.
        ComPtr<IExternalForm> form;
        ASSERT_EQ(S_OK, Sch()->CreateComponentPreviewForm(form.Put()));
        auto* preview = Implementation<THostComponentPreview>(form.Get());
        BSTR caption = nullptr;
        ASSERT_EQ(S_OK, form->GetCaption(&caption));
        // GetCaption hands the string to the caller, and Adopt takes it over so that it is
        // released.
        EXPECT_EQ("Component Preview", WideString::Adopt(caption).ToUtf8());

        ASSERT_EQ(S_OK, form->SetHolder(&holder));
        ASSERT_EQ(S_OK, form->AttachToHolder());
        HWND handle = nullptr;
        ASSERT_EQ(S_OK, form->GetHandle(&handle));
        ASSERT_TRUE(handle);
        EXPECT_EQ(panel->Handle(), GetParent(handle));
        EXPECT_TRUE(preview->Form().Visible());
        int32_t left = -1, top = -1, width = 0, height = 0;
        ASSERT_EQ(S_OK, form->GetBounds(&left, &top, &width, &height));
        // The bounds count from the panel's own corner. The form fills the panel's 180 by 120 from
        // 0,0, not from 10,10, which is where the panel sits in the window.
        EXPECT_EQ((std::vector<int32_t>{0, 0, 180, 120}), (std::vector<int32_t>{left, top, width, height}));
        ASSERT_EQ(S_OK, form->SetBounds(0, 0, 100, 50));
        EXPECT_EQ(100, preview->Form().Width());
        // A negative width is refused with E_INVALIDARG.
        EXPECT_EQ(E_INVALIDARG, form->SetBounds(0, 0, -1, 50));

        ASSERT_EQ(S_OK, form->Detach());
        EXPECT_FALSE(preview->Form().Visible());
        // Detach does more than hide the form: its window handle is gone as well, so the panel
        // keeps no child window of the preview.
        EXPECT_FALSE(preview->Form().HandleAllocated());
        // Without a holder there is nothing to attach to: the form stays hidden.
        ASSERT_EQ(S_OK, form->SetHolder(nullptr));
        // Attaching without a holder returns S_OK, so a caller has to look at visibility or the
        // log to tell it from a real attach.
        ASSERT_EQ(S_OK, form->AttachToHolder());
        EXPECT_FALSE(preview->Form().Visible());
        EXPECT_TRUE(Logged("preview component AttachToHolder window"));
        EXPECT_TRUE(Logged("preview component AttachToHolder no window"));
    }
    EXPECT_TRUE(Logged("preview component freed"));
    window->Free();
}

}  // namespace
