#pragma once
// Small routines the panel's tabs and dialogs share so that values look the same everywhere:
// combo boxes whose items carry a GUID, the currency lists with their flags, money, date and
// contact texts, and the first-node focus of a tree list. None keeps state.
#include "platform/dx/TreeList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/StringList.h"
#include "platform/vcl/Classes.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>

class TGIFImage;
class TImage;
class TCustomXPEdit;
class TXPCustomComboBox;
class TXPCustomImageComboBox;
class TdxTreeListImageColumn;

// The object of every item of a GUID combo box; whoever fills the box frees the holders
// (ClearGuidCombo).
class TGuidHolder : public TObject {
public:
    explicit TGuidHolder(const std::string& GUID) : GUID(GUID) {}
    std::string GUID;
};

// Each does nothing (or answers its empty result) for a nil box.
void AddGuidItem(TXPCustomComboBox* Box, const std::string& Text, const std::string& GUID);
void InsertGuidItem(TXPCustomComboBox* Box, const std::string& Text, const std::string& GUID, int Index);
// Frees the holders, clears the items and empties the text.
void ClearGuidCombo(TXPCustomComboBox* Box);
// The selected item's GUID; empty when none is selected or its object holds none.
void GetSelectedGuid(TXPCustomComboBox* Box, std::string& GUID);
// The first item whose GUID is exactly this one; -1 when none or for an empty GUID.
int IndexOfGuid(TXPCustomComboBox* Box, const std::string& GUID);
// Selects the first item whose GUID is exactly this one (an empty GUID finds an item with an
// empty GUID); False and the selection left when there is none.
bool SelectGuid(TXPCustomComboBox* Box, const std::string& GUID);

// An edit box's text, and setting it; an empty text and nothing for a nil box (a dialog's
// form may leave a box out).
std::string EditText(TCustomXPEdit* Edit);
void SetEditText(TCustomXPEdit* Edit, const std::string& Value);

// The main image list's flag of a currency code (-1 when it has none).
int CurrencyFlagImageIndex(const std::string& Code);
// Appends the flag index of each code, as text, in order.
void CurrencyFlagImageIndexes(const TStrings& Codes, TStrings& Indexes);
// The FIN exchange rates' currency codes with their flags; nothing when the box has items.
void FillCurrencyCombo(TXPCustomImageComboBox* Box);
// The same for a tree list's image column; nothing when it has values.
void FillCurrencyColumn(TdxTreeListImageColumn* Column);
// The item of the code (letter case ignored), else "USD", else none.
void SelectCurrency(TXPCustomImageComboBox* Box, const std::string& Code);

// Fixed notation with 2 decimals in the user's separator, no thousands separators; empty for NaN.
void MoneyToText(std::string& Text, long double Value);
// The UTC date and time in local time as "yyyy-mm-dd hh:nn:ss".
void UTCToDisplayText(std::string& Text, TDateTime DateTime);
// First name, a blank, last name (the blank kept when either is empty); empty for nil.
void ContactDisplayName(IPRT_Contact* Contact, std::string& Text);

// The spinner: an image showing the host's "Spinner.gif".
// The image's picture when it is a GIF; nil otherwise.
TGIFImage* GetAnimatedGif(TImage* Image);
// Hides the image and, when the host's System folder has "Spinner.gif", loads it transparent
// and standing still.
void LoadSpinner(TImage* Image);
// Shows and animates the spinner, or hides and stops it; nothing without a GIF.
void ShowSpinner(TImage* Image, bool On);

// Selects and then focuses the tree's first top node, unless Skip or the tree is empty.
void FocusFirstNode(TdxTreeList* Tree, bool Skip);

// Paints a cell in its row's own colour, whatever the selection, except the focused cell of a
// highlighted row: that one keeps the selection's colours the list gave it and gets the focus
// rectangle, so a row painted by its state still shows where the focus is.
void PaintRowColor(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info, TColor RowColor);
