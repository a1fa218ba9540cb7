/*
 * Previews the local file of a document revision on one of six tab pages, chosen by the file's
 * extension. A revision GUID is turned into a path by a replaceable source function, and ShowFile
 * then hands the file to a library or sheet frame, the picture panel or the browser; whatever
 * cannot be shown ends on the blank page. Pictures and browser pages work on a temporary copy,
 * which ReleaseImage deletes before the next file is shown and when the frame is destroyed.
 * AfterConstruction must have run before anything is shown, since it finds the controls and
 * creates the three preview frames.
 */
#include "src/panel/Frame_Preview.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/Registry.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_HostPreviews.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "rtl/xp/XPTabs.h"
#include "src/documents/DocumentManager.h"
#include "src/documents/FileCopy.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/Frame_PreviewFpLib.h"
#include "src/panel/Frame_PreviewSchSheet.h"
#include "src/panel/Frame_PreviewSymLib.h"
#include "src/panel/PreviewPictures.h"

#include <cmath>

namespace velmora {

const TClassInfo TPreviewFrame::Class = ClassInfoOf<TPreviewFrame>("TPreviewFrame", &TFrame::Class);

namespace {

// The default revision source. Without a document manager the path stays empty, which LoadRevision
// answers by clearing the preview.
std::string LocalRevisionFile(const std::string& RevisionGUID, bool Force) {
    std::string path;
    if (TDocumentManager* manager = GetDocumentManager()) manager->GetLocalRevisionFile(RevisionGUID, Force, path);
    return path;
}

// A PNG document gets no picture here, though supplier item pictures read PNG.
bool IsPictureExtension(const std::string& Ext) { return Ext == ".JPG" || Ext == ".GIF" || Ext == ".BMP"; }
// Like the picture test, this compares upper-case text with the dot, so callers pass the extension
// through UpperCase first.
bool IsPageExtension(const std::string& Ext) { return Ext == ".HTM" || Ext == ".HTML" || Ext == ".PDF"; }

}  // namespace

std::string PreviewSettingsKey() { return "\\" + GetPreferenceRegistryKey() + "\\Velmora\\Preview"; }

// A missing key, a missing value, a value of another type and a number of zero or less all give
// the default limit.
int64_t ReadPreviewFileSizeLimit() {
    TRegistry registry(KEY_READ);
    registry.SetRootKey(HKEY_CURRENT_USER);
    // The order counts: the value's existence and type are tested before ReadInteger, which raises
    // an exception on a value of another type.
    if (!registry.OpenKeyReadOnly(PreviewSettingsKey()) || !registry.ValueExists("MaxFileSizeMB") ||
        registry.GetDataType("MaxFileSizeMB") != TRegDataType::rdInteger)
        return DefaultPreviewFileSizeLimit;
    const int megabytes = registry.ReadInteger("MaxFileSizeMB");
    // The shift turns megabytes into bytes: 5 becomes 5242880. Widening to 64 bits comes first, as
    // 4096 would already overflow a 32-bit int.
    return megabytes > 0 ? int64_t(megabytes) << 20 : DefaultPreviewFileSizeLimit;
}

TPreviewFrame::TPreviewFrame(TComponent* AOwner)
    : TFrame(AOwner), FFileSizeLimit(ReadPreviewFileSizeLimit()), FRevisionFileSource(LocalRevisionFile) {
    PublishMethod("Panel_ImagePaint", TNotifyEvent([this](TObject* sender) { Panel_ImagePaint(sender); }));
    PublishMethod("Panel_ImageResize", TNotifyEvent([this](TObject* sender) { Panel_ImageResize(sender); }));
}

TPreviewFrame::~TPreviewFrame() {
    // The panel goes with the frame: nothing is left to repaint.
    Panel_Image = nullptr;
    // Deletes the temporary files; with Panel_Image nil it skips the repaint.
    ReleaseImage();
}

// The steps depend on each other: the browser takes the size limit once it is found,
// KeepBlankPageLook needs the label, and CreatePreviewPages needs the tab sheets as parents.
void TPreviewFrame::AfterConstruction() {
    TFrame::AfterConstruction();
    using panel::NeedComponent;
    const TComponent& root = *this;
    PageControl_Previews = NeedComponent<TXPPageControl>(root, "PageControl_Previews");
    PreviewPage_Blank = NeedComponent<TXPTabSheet>(root, "PreviewPage_Blank");
    PreviewPage_SchSheet = NeedComponent<TXPTabSheet>(root, "PreviewPage_SchSheet");
    PreviewPage_SymLib = NeedComponent<TXPTabSheet>(root, "PreviewPage_SymLib");
    PreviewPage_FpLib = NeedComponent<TXPTabSheet>(root, "PreviewPage_FpLib");
    PreviewPage_Image = NeedComponent<TXPTabSheet>(root, "PreviewPage_Image");
    PreviewPage_Browser = NeedComponent<TXPTabSheet>(root, "PreviewPage_Browser");
    Label_NoPreview = NeedComponent<TXPLabel>(root, "Label_NoPreview");
    Panel_Image = NeedComponent<TXPExtPanel>(root, "Panel_Image");
    WebBrowser = NeedComponent<TxpWebBrowser>(root, "WebBrowser");
    WebBrowser->SetMaxFileSize(FFileSizeLimit);
    KeepBlankPageLook();
    CreatePreviewPages();
}

void TPreviewFrame::KeepBlankPageLook() {
    // The host's default font reaches every control placed on the panel; on the black page it
    // would make the text vanish, so the label takes its own font back after every change.
    TXPLabel* label = Label_NoPreview;
    TControl::TWndMethod inherited = label->WindowProc;
    // The font's name, height and colour are captured by value now, so this must run while the
    // label still has its own look. The earlier handler is kept and called at the end.
    label->WindowProc = [label, inherited, name = label->Font().Name(), height = label->Font().Height(),
                         color = label->Font().Color()](TMessage& message) {
        // If name and colour both differ, SetName re-enters here, that call runs SetColor, and the
        // innermost call finds no difference and passes the message on. The outer calls return
        // without doing so, so the inherited handler sees only the restored font.
        if (message.Msg == CM_FONTCHANGED) {
            TFont& font = label->Font();
            // Each setter changes the font again and comes back here with one difference fewer.
            if (font.Name() != name) return font.SetName(name);
            if (font.Height() != height) return font.SetHeight(height);
            if (font.Color() != color) return font.SetColor(color);
        }
        inherited(message);
    };
}

// Takes effect from the next file shown; the one on screen is not checked again. Before
// AfterConstruction only the field is set, and the browser gets the value there.
void TPreviewFrame::SetFileSizeLimit(int64_t Bytes) {
    FFileSizeLimit = Bytes;
    if (WebBrowser) WebBrowser->SetMaxFileSize(Bytes);
}

// Both editor servers are started before the frames are created. ShowFile and ClearPreview use the
// three frames without a nil check, so they rely on this having run.
void TPreviewFrame::CreatePreviewPages() {
    StartSchematicServer();
    StartPcbServer();
    SymLibFrame = Create<TPreviewFrame_SymLib>(this);
    SymLibFrame->SetParent(PreviewPage_SymLib);
    SymLibFrame->SetAlign(alClient);
    FpLibFrame = Create<TPreviewFrame_FpLib>(this);
    FpLibFrame->SetParent(PreviewPage_FpLib);
    FpLibFrame->SetAlign(alClient);
    SchSheetFrame = Create<TPreviewFrame_SchSheet>(this);
    SchSheetFrame->SetParent(PreviewPage_SchSheet);
    SchSheetFrame->SetAlign(alClient);
}

TXPTabSheet* TPreviewFrame::ActivePage() const { return PageControl_Previews ? PageControl_Previews->ActivePage() : nullptr; }

// Selecting the same revision again does nothing; ReloadRevision is the way to refresh it. The
// GUID is stored before loading because ClearPreview empties it when no file is found, so
// selecting that revision again makes a new attempt.
void TPreviewFrame::ShowRevision(const std::string& RevisionGUID) {
    if (WideStringsEqual(RevisionGUID, FRevisionGUID)) return;
    FRevisionGUID = RevisionGUID;
    LoadRevision(RevisionGUID, false);
}

// Passes the field itself by reference, and ClearPreview may empty it during the call, so
// LoadRevision must not use its GUID parameter after clearing.
void TPreviewFrame::ReloadRevision() { LoadRevision(FRevisionGUID, false); }

void TPreviewFrame::LoadRevision(const std::string& RevisionGUID, bool Force) {
    const std::string path = FRevisionFileSource ? FRevisionFileSource(RevisionGUID, Force) : std::string();
    if (!path.empty() && FileExists(path))
        ShowFile(path);
    else
        ClearPreview();
}

// Each branch activates its page only after the content has loaded, and any failure falls through
// to the blank page. Unlike ClearPreview it keeps FRevisionGUID, so selecting a revision whose
// file could not be shown does not try again.
void TPreviewFrame::ShowFile(const std::string& FileName) {
    ReleaseImage();
    bool shown = false;
    // A file of exactly the limit is still shown.
    if (!FileName.empty() && FileExists(FileName) && FileSize(FileName) <= FFileSizeLimit) {
        const std::string ext = UpperCase(ExtractFileExt(FileName));
        if (ext == ".SYMLIB") {
            if (SymLibFrame->ShowFile(FileName)) {
                PageControl_Previews->SetActivePage(PreviewPage_SymLib);
                shown = true;
            }
        } else if (ext == ".FPLIB") {
            if (FpLibFrame->ShowFile(FileName)) {
                PageControl_Previews->SetActivePage(PreviewPage_FpLib);
                shown = true;
            }
        } else if (ext == ".SCHSHEET") {
            if (SchSheetFrame->ShowFile(FileName)) {
                PageControl_Previews->SetActivePage(PreviewPage_SchSheet);
                shown = true;
            }
        } else if (IsPictureExtension(ext)) {
            shown = ShowPicture(FileName, ext);
        } else if (IsPageExtension(ext)) {
            shown = ShowPage(FileName, ext);
        }
    }
    if (!shown) PageControl_Previews->SetActivePage(PreviewPage_Blank);
}

bool TPreviewFrame::MakeTemporaryCopy(const std::string& FileName, const std::string& UpperExtension) {
    // The name is reserved by an empty file of its own; the copy lives beside it with the
    // extension the picture decoders and the browser go by, and both go in ReleaseImage.
    FReservedName = GetTemporaryFileName();
    if (FReservedName.empty()) return false;
    // Appends to the whole reserved name: "a.tmp" with ".PDF" gives "a.tmp.PDF". The field is set
    // before copying so that ReleaseImage also removes a copy that failed halfway. Earlier names
    // are overwritten here, so ReleaseImage must have run first, as ShowFile sees to.
    FTemporaryCopy = FReservedName + UpperExtension;
    std::string why;
    // Thrown away after use: no flush to the disk at every selection.
    return CopyFileOver(FileName, FTemporaryCopy, why, TCopyUse::Throwaway);
}

bool TPreviewFrame::ShowPicture(const std::string& FileName, const std::string& UpperExtension) {
    if (!MakeTemporaryCopy(FileName, UpperExtension)) return false;
    std::string why;
    FImage = LoadPreviewPicture(FTemporaryCopy, UpperExtension, TPreviewPictureLimits{}, why);
    if (!FImage) return false;
    PageControl_Previews->SetActivePage(PreviewPage_Image);
    // The image page may already be active with the previous picture, and then switching pages
    // alone would not repaint it.
    Panel_Image->Invalidate();
    return true;
}

// The copy has to stay on disk while the page is shown, so it is left for the next ReleaseImage.
// Only a failed copy gives False; an exception from Navigate still shows the browser page.
bool TPreviewFrame::ShowPage(const std::string& FileName, const std::string& UpperExtension) {
    if (!MakeTemporaryCopy(FileName, UpperExtension)) return false;
    // The page shows whatever the browser makes of the copy; its failures are not the preview's.
    try {
        WebBrowser->Navigate(rtl::Utf8ToUtf16(FTemporaryCopy));
    } catch (const std::exception&) {
    }
    PageControl_Previews->SetActivePage(PreviewPage_Browser);
    return true;
}

void TPreviewFrame::ClearPreview() {
    SymLibFrame->ClearPreview();
    SchSheetFrame->ClearPreview();
    FpLibFrame->ClearPreview();
    ReleaseImage();
    PageControl_Previews->SetActivePage(PreviewPage_Blank);
    FRevisionGUID.clear();
}

// Each name is cleared once its file is dealt with, so repeated calls do nothing more. The panel
// is repainted only if there was a picture to remove.
void TPreviewFrame::ReleaseImage() {
    if (!FTemporaryCopy.empty()) {
        DeleteFile(FTemporaryCopy);
        FTemporaryCopy.clear();
    }
    if (!FReservedName.empty()) {
        DeleteFile(FReservedName);
        FReservedName.clear();
    }
    if (FImage) {
        FImage.reset();
        if (Panel_Image) Panel_Image->Invalidate();
    }
}

void TPreviewFrame::Panel_ImagePaint(TObject*) {
    TCanvas& canvas = Panel_Image->Canvas();
    const RECT client = Panel_Image->ClientRect();
    // The whole panel is painted white first, because a fitted picture can leave margins on two
    // sides.
    canvas.Brush().SetColor(clWhite);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(client);
    if (FImage) DrawImageFitted(canvas, FImage.get(), client.right - client.left, client.bottom - client.top);
}

// A new size moves and scales the whole picture, so the entire panel is repainted, not just the
// newly exposed strip.
void TPreviewFrame::Panel_ImageResize(TObject*) { Panel_Image->Invalidate(); }

// Fits the picture into the area with its proportions kept, enlarging small ones, and centres it.
// An area of 400 x 300 and a picture of 800 x 400 give height 200 and y 50, so the rectangle is
// {0, 50, 400, 250}. A picture of 100 x 100 in the same area gives {50, 0, 350, 300}.
RECT FittedImageRect(int W, int H, int ImageWidth, int ImageHeight) {
    // Keeps the divisions below from meeting a zero; DrawImageFitted draws nothing for the empty
    // rectangle.
    if (W <= 0 || H <= 0 || ImageWidth <= 0 || ImageHeight <= 0) return RECT{0, 0, 0, 0};
    const double area = double(W) / double(H), image = double(ImageWidth) / double(ImageHeight);
    // std::nearbyint rounds halves to the even neighbour in the default rounding mode.
    if (area < image) {
        const int height = int(std::nearbyint(double(W) / double(ImageWidth) * double(ImageHeight)));
        const int y = (H - height) / 2;
        return RECT{0, y, W, y + height};
    }
    if (area > image) {
        const int width = int(std::nearbyint(double(H) / double(ImageHeight) * double(ImageWidth)));
        const int x = (W - width) / 2;
        return RECT{x, 0, x + width, H};
    }
    return RECT{0, 0, W, H};
}

void DrawImageFitted(TCanvas& Canvas, TGraphic* Image, int W, int H) {
    if (!Image || Image->Empty()) return;
    const RECT r = FittedImageRect(W, H, Image->Width(), Image->Height());
    // Also catches very flat pictures: 1000 x 1 in an area 10 wide rounds to height 0.
    if (r.right <= r.left || r.bottom <= r.top) return;
    // A shrunk photo is averaged, not sampled, so that its fine lines stay.
    if (auto* bitmap = dynamic_cast<TBitmap*>(Image))
        if (std::unique_ptr<TBitmap> shrunk = ShrinkPicture(*bitmap, r.right - r.left, r.bottom - r.top)) {
            Canvas.Draw(r.left, r.top, shrunk.get());
            return;
        }
    // Reached by graphics that are not bitmaps and by bitmaps for which ShrinkPicture returned
    // nothing.
    Canvas.StretchDraw(r, Image);
}

}  // namespace velmora
