#pragma once
// The image combo box: a list-style combo box whose items are drawn with an image of an image
// list beside their text, in the drop-down list and, with icbDrawImageInEditor, in the edit area
// (the currency boxes). Item i shows image i by default; ImageIndexes and OnGetImageIndex choose
// others.
#include "platform/vcl/ImgList.h"
#include "rtl/xp/XPCombo.h"

#include <functional>

enum TXPImageComboBoxOption {
    icbDrawImageOnly,
    icbDrawImageInEditor,
    icbDrawImageFirst,
    icbUseDefaultIndexes,
    icbNoGapForMissingImage
};
using TXPImageComboBoxOptions = TSet<TXPImageComboBoxOption>;
using TGetImageIndexEvent = std::function<void(TObject* Sender, int AnIndex, int& ImageIndex)>;

// The drop-down list of an image combo box: its rows are at least as high as the images + 2.
class TXPPopupImageListBox : public TXPPopupListBox {
public:
    using TXPPopupListBox::TXPPopupListBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AdjustRowHeight(int& height) override;
};

class TXPCustomImageComboBox : public TXPCustomComboBox {
public:
    explicit TXPCustomImageComboBox(TComponent* owner);
    ~TXPCustomImageComboBox() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The image of an item: its own index with icbUseDefaultIndexes (else -1), then its line of
    // ImageIndexes when it has one and that is a number, then OnGetImageIndex.
    int GetImageIndex(int index);
    // Draws an item in the list (Control the list) or in the edit area (Control the combo box).
    void DrawImageItem(TWinControl* control, int index, RECT rect, TOwnerDrawState state);
    // The images changed: the height is measured again and the box repaints.
    void ImagesChanged(TObject* sender);

    TCustomImageList* Images() const { return FImages; }
    void SetImages(TCustomImageList* value);
    TStrings& ImageIndexes() { return *FImageIndexes; }
    void SetImageIndexes(const TStrings& value);
    int GapOutside() const { return FGapOutside; }
    void SetGapOutside(int value);
    int GapInside() const { return FGapInside; }
    void SetGapInside(int value);
    TXPImageComboBoxOptions Options() const { return FOptions; }
    void SetOptions(TXPImageComboBoxOptions value);
    TGetImageIndexEvent OnGetImageIndex;

    int GetTextHeight() override;
    int GetItemWidth(int index) override;
    void DrawTextPart(const RECT& r, TColor background, TColor frameColour, TColor selTextColour,
                      TColor selBackground, TColor textColour) override;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    TCustomImageList* FImages = nullptr;
    TStrings* FImageIndexes;
    int FGapOutside = 2;
    int FGapInside = 8;
    TXPImageComboBoxOptions FOptions{icbDrawImageFirst, icbUseDefaultIndexes};
    TChangeLink* FImageChangeLink;
};

class TXPImageComboBox : public TXPCustomImageComboBox {
public:
    using TXPCustomImageComboBox::TXPCustomImageComboBox;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
