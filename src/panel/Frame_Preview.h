#pragma once
// The preview of one document revision's file inside a tab. Its layout is the form file
// "Frame_Preview.dfm": a page control with hidden tabs and one page per kind of preview.
//   - ".SymLib", ".FpLib", ".SchSheet": the host's component, footprint and sheet previews
//     (TPreviewFrame_SymLib, _FpLib, _SchSheet);
//   - ".jpg", ".gif", ".bmp": the picture, drawn fitted into the image panel;
//   - ".htm", ".html", ".pdf": the browser page;
//   - anything else (".jpeg", ".png" and ".tif" too), a missing file or a file beyond the size
//     limit: "No Preview Available".
// The extension is compared in upper case, so ".JPG" and ".jpg" are alike.
//
// Pictures and pages are shown from a temporary copy of the file, so that the cached file stays
// free for the document manager. At most one copy exists: every ShowFile and ClearPreview deletes
// the previous one (and the empty file the temporary name was reserved with), destruction the
// last. When no temporary name can be had, the blank page is shown.
//
// Earlier host previews are not cleared by a later picture or page; they stay hidden behind it
// until ClearPreview.
#include "platform/vcl/Forms.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class TBitmap;
class TCanvas;
class TGraphic;
class TXPExtPanel;
class TXPLabel;
class TXPPageControl;
class TXPTabSheet;
class TxpWebBrowser;

namespace velmora {

class TPreviewFrame_FpLib;
class TPreviewFrame_SchSheet;
class TPreviewFrame_SymLib;

// Files larger than this are not previewed unless the setting or the frame says otherwise.
constexpr int64_t DefaultPreviewFileSizeLimit = int64_t(50) << 20;

// The preview's settings in the user's registry, below HKEY_CURRENT_USER: "Velmora\Preview"
// under the preference key.
std::string PreviewSettingsKey();
// Its "MaxFileSizeMB" (a positive integer, megabytes) in bytes; the default when it is not set.
int64_t ReadPreviewFileSizeLimit();

class TPreviewFrame : public TFrame {
public:
    explicit TPreviewFrame(TComponent* AOwner);
    ~TPreviewFrame() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // Binds the form file's components, then starts the host's servers and makes the sub-frames.
    void AfterConstruction() override;

    // Loads the revision's file unless that revision is the one shown.
    void ShowRevision(const std::string& RevisionGUID);
    // Loads the shown revision's file again (after it changed).
    void ReloadRevision();
    // Brings the revision's file into the local cache (Force: download even when cached) and
    // shows it; the blank page when there is no file.
    void LoadRevision(const std::string& RevisionGUID, bool Force);
    // Shows a local file by its extension.
    void ShowFile(const std::string& FileName);
    // Empties every preview, shows the blank page and forgets the shown revision, so that showing
    // it again loads it anew.
    void ClearPreview();
    // Deletes the temporary copy and drops the picture.
    void ReleaseImage();

    const std::string& ShownRevisionGUID() const { return FRevisionGUID; }
    // The temporary copy of the file shown; empty when there is none.
    const std::string& TemporaryCopy() const { return FTemporaryCopy; }
    // The picture shown on the image page; nil when none.
    TBitmap* Image() const { return FImage.get(); }
    TXPTabSheet* ActivePage() const;

    // Files larger than this many bytes get the blank page (the browser is told the same limit).
    // A new frame takes ReadPreviewFileSizeLimit.
    int64_t FileSizeLimit() const { return FFileSizeLimit; }
    void SetFileSizeLimit(int64_t Bytes);

    // Where LoadRevision gets a revision's local file: the document manager's
    // GetLocalRevisionFile unless replaced; an empty path when there is none.
    using TRevisionFileSource = std::function<std::string(const std::string& RevisionGUID, bool Force)>;
    void SetRevisionFileSource(TRevisionFileSource Source) { FRevisionFileSource = std::move(Source); }

    void Panel_ImagePaint(TObject* Sender);
    void Panel_ImageResize(TObject* Sender);

    TXPPageControl* PageControl_Previews = nullptr;
    TXPTabSheet* PreviewPage_Blank = nullptr;
    TXPTabSheet* PreviewPage_SchSheet = nullptr;
    TXPTabSheet* PreviewPage_SymLib = nullptr;
    TXPTabSheet* PreviewPage_FpLib = nullptr;
    TXPTabSheet* PreviewPage_Image = nullptr;
    TXPTabSheet* PreviewPage_Browser = nullptr;
    TXPLabel* Label_NoPreview = nullptr;
    TXPExtPanel* Panel_Image = nullptr;
    TxpWebBrowser* WebBrowser = nullptr;
    TPreviewFrame_SymLib* SymLibFrame = nullptr;
    TPreviewFrame_FpLib* FpLibFrame = nullptr;
    TPreviewFrame_SchSheet* SchSheetFrame = nullptr;

private:
    void CreatePreviewPages();
    void KeepBlankPageLook();
    // A fresh temporary copy of FileName with the upper-cased extension; false (and no copy)
    // when no temporary name can be had or the copy fails.
    bool MakeTemporaryCopy(const std::string& FileName, const std::string& UpperExtension);
    bool ShowPicture(const std::string& FileName, const std::string& UpperExtension);
    bool ShowPage(const std::string& FileName, const std::string& UpperExtension);

    std::string FRevisionGUID;
    std::string FTemporaryCopy;
    // The empty file GetTemporaryFileName made for the copy's name.
    std::string FReservedName;
    std::unique_ptr<TBitmap> FImage;
    int64_t FFileSizeLimit = DefaultPreviewFileSizeLimit;
    TRevisionFileSource FRevisionFileSource;
};

// Where a picture of ImageWidth x ImageHeight goes in a W x H area: as large as fits, its aspect
// kept, centred along the other direction (lengths rounded half to even). Empty when any size
// is not positive.
RECT FittedImageRect(int W, int H, int ImageWidth, int ImageHeight);
// Draws the picture into that rectangle of the canvas; nothing for an empty picture or area.
void DrawImageFitted(TCanvas& Canvas, TGraphic* Image, int W, int H);

// The text of the form file, as registered.
std::string_view PreviewFrameFormText();

}  // namespace velmora
