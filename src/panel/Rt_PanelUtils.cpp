/*
 * Fills, reads and selects the panel's combo boxes and turns values into display text. AddGuidItem
 * and InsertGuidItem hang a newly allocated holder on each item, the lookups read it back through
 * HolderOf, and ClearGuidCombo must run before the items are dropped, or the holders leak. The
 * currency lists take their codes first and then one flag index per code, matched by position.
 * ShowSpinner works only after LoadSpinner, or another load, has put a GIF into the image.
 */
#include "src/panel/Rt_PanelUtils.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/GifImg.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/Images.h"
#include "rtl/Rt_Currency.h"
#include "rtl/xp/XPEdits2.h"
#include "rtl/xp/XPExtCombo.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Panel.h"
#include "src/model/LifeCycleManager_Records.h"

#include <cmath>

namespace {

// The holder of an item; nil when the item has no object. Items of a GUID combo carry holders
// or nothing.
TGuidHolder* HolderOf(TXPCustomComboBox* Box, int Index) {
    if (Index < 0 || Index >= Box->GetItems().Count()) return nullptr;
    // The cast gives nil for an item without an object and for an object of another class, so
    // callers need only one test.
    return dynamic_cast<TGuidHolder*>(static_cast<TObject*>(Box->GetItems().Objects(Index)));
}

// Ties the first two letters of a currency code to a position in the main image list; GB and UK
// share 193.
struct TFlag {
    const char* Prefix;
    int Index;
};

// The first prefix the code starts with wins.
constexpr TFlag Flags[] = {
    {"AU", 188}, {"CH", 189}, {"CN", 190}, {"DK", 191}, {"EU", 192}, {"GB", 193}, {"HK", 194},
    {"JP", 195}, {"KR", 196}, {"SE", 197}, {"TW", 198}, {"UK", 193}, {"US", 187},
};

}  // namespace

void AddGuidItem(TXPCustomComboBox* Box, const std::string& Text, const std::string& GUID) {
    if (!Box) return;
    Box->GetItems().AddObject(Text, static_cast<TObject*>(new TGuidHolder(GUID)));
}

void InsertGuidItem(TXPCustomComboBox* Box, const std::string& Text, const std::string& GUID, int Index) {
    if (!Box) return;
    Box->GetItems().InsertObject(Index, Text, static_cast<TObject*>(new TGuidHolder(GUID)));
}

void ClearGuidCombo(TXPCustomComboBox* Box) {
    if (!Box) return;
    TStrings& items = Box->GetItems();
    for (int i = 0; i < items.Count(); ++i) {
        // The slot is emptied right after its holder is freed, so no item points to a freed object
        // while the list is being cleared.
        delete HolderOf(Box, i);
        items.PutObject(i, nullptr);
    }
    items.Clear();
    Box->SetText(std::string());
}

void GetSelectedGuid(TXPCustomComboBox* Box, std::string& GUID) {
    GUID.clear();
    if (!Box) return;
    if (TGuidHolder* holder = HolderOf(Box, Box->GetItemIndex())) GUID = holder->GUID;
}

int IndexOfGuid(TXPCustomComboBox* Box, const std::string& GUID) {
    if (!Box || GUID.empty()) return -1;
    for (int i = 0; i < Box->GetItems().Count(); ++i) {
        TGuidHolder* holder = HolderOf(Box, i);
        if (holder && velmora::WideStringsEqual(holder->GUID, GUID)) return i;
    }
    return -1;
}

bool SelectGuid(TXPCustomComboBox* Box, const std::string& GUID) {
    if (!Box) return false;
    // IndexOfGuid cannot do this search: it answers -1 for an empty GUID, while here an empty GUID
    // may pick an item that carries one.
    for (int i = 0; i < Box->GetItems().Count(); ++i) {
        TGuidHolder* holder = HolderOf(Box, i);
        if (holder && velmora::WideStringsEqual(holder->GUID, GUID)) {
            Box->SetItemIndex(i);
            return true;
        }
    }
    return false;
}

int CurrencyFlagImageIndex(const std::string& Code) {
    // The code "usd" is cut to "us", which matches "US" whatever the letter case and gives 187. A
    // code shorter than two characters matches nothing and ends at -1.
    for (const TFlag& flag : Flags)
        if (Code.size() >= 2 && SameText(Code.substr(0, 2), flag.Prefix)) return flag.Index;
    return -1;
}

void CurrencyFlagImageIndexes(const TStrings& Codes, TStrings& Indexes) {
    // A code without a flag still adds its -1, which keeps both lists aligned by position.
    for (int i = 0; i < Codes.Count(); ++i) Indexes.Add(IntToStr(CurrencyFlagImageIndex(Codes[i])));
}

void FillCurrencyCombo(TXPCustomImageComboBox* Box) {
    if (!Box || Box->GetItems().Count() > 0) return;
    TStringList codes;
    GetCurrencyCodes(codes);
    Box->GetItems().Assign(codes);
    // The box sorts its items: each flag is looked up by the code where it now stands.
    TStringList indexes;
    CurrencyFlagImageIndexes(Box->GetItems(), indexes);
    Box->SetImageIndexes(indexes);
    Box->SetImages(GetMainImageList());
}

void FillCurrencyColumn(TdxTreeListImageColumn* Column) {
    if (!Column || Column->Values()->Count() > 0) return;
    TStringList codes;
    GetCurrencyCodes(codes);
    Column->Values()->Assign(codes);
    // CurrencyFlagImageIndexes only appends, so indexes left in the list would shift the flags
    // against the codes.
    Column->ImageIndexes()->Clear();
    CurrencyFlagImageIndexes(codes, *Column->ImageIndexes());
    Column->Descriptions()->Assign(codes);
    Column->SetImages(GetMainImageList());
}

void SelectCurrency(TXPCustomImageComboBox* Box, const std::string& Code) {
    if (!Box) return;
    TStrings& items = Box->GetItems();
    auto find = [&items](const std::string& text) {
        for (int i = 0; i < items.Count(); ++i)
            if (AnsiSameText(items[i], text)) return i;
        return -1;
    };
    int index = find(Code);
    if (index < 0) index = find("USD");
    Box->SetItemIndex(index);
}

void MoneyToText(std::string& Text, long double Value) {
    if (std::isnan(Value)) {
        Text.clear();
        return;
    }
    // With a point as the separator, 1234.5 becomes "1234.50".
    Text = FloatToStrF(double(Value), ffFixed, 18, 2);
}

void UTCToDisplayText(std::string& Text, TDateTime DateTime) {
    Text = velmora::DateTimeToDisplayText(velmora::UTCToLocalTime(DateTime));
}

void ContactDisplayName(IPRT_Contact* Contact, std::string& Text) {
    Text.clear();
    if (!Contact) return;
    // A contact with neither name gives a single blank, not an empty text.
    Text = velmora::records::Text(Contact, &IPRT_Contact::GetFirstName) + " " +
           velmora::records::Text(Contact, &IPRT_Contact::GetLastName);
}

TGIFImage* GetAnimatedGif(TImage* Image) {
    if (!Image || !Image->Picture()) return nullptr;
    return dynamic_cast<TGIFImage*>(Image->Picture()->Graphic());
}

void LoadSpinner(TImage* Image) {
    if (!Image) return;
    // Hidden before anything else, so the early returns below leave no empty picture on show.
    Image->SetVisible(false);
    const std::string file = GetSystemFolder() + "Spinner.gif";
    if (!FileExists(file)) return;
    try {
        Image->Picture()->LoadFromFile(file);
    } catch (const Exception&) {
        // A spinner that cannot be read is left out; the panel works without it.
        Image->Picture()->SetGraphic(nullptr);
        return;
    }
    Image->SetTransparent(true);
    if (TGIFImage* gif = GetAnimatedGif(Image)) gif->SetAnimate(false);
}

void ShowSpinner(TImage* Image, bool On) {
    TGIFImage* gif = GetAnimatedGif(Image);
    if (!gif) return;
    Image->SetVisible(On);
    gif->SetAnimate(On);
}

void FocusFirstNode(TdxTreeList* Tree, bool Skip) {
    // The count is checked first because the node from TopNode is used without a test.
    if (!Tree || Skip || Tree->Count() == 0) return;
    TdxTreeListNode* node = Tree->TopNode();
    node->SetSelected(true);
    node->SetFocused(true);
}

std::string EditText(TCustomXPEdit* Edit) { return Edit ? Edit->GetText() : std::string(); }

void SetEditText(TCustomXPEdit* Edit, const std::string& Value) {
    if (Edit) Edit->SetText(Value);
}

void PaintRowColor(TdxTreeList* Tree, TdxTreeListDrawCellInfo& Info, TColor RowColor) {
    if (!Tree || !Info.Column) return;
    int focusedColumn = Tree->FocusedColumn();
    // With no focused column, the first one in display order stands in. Below, a cell colour that
    // differs from the tree's own is read as the list's highlight, so that test needs Info.Color
    // as the list set it, before RowColor replaces it.
    if (focusedColumn < 0) focusedColumn = Tree->PositionToColumnIndex(0);
    const bool highlighted = Info.Color != Tree->Color();
    if (Info.Focused && highlighted && Info.Column->Index() == focusedColumn) {
        Info.FocusRect = true;
        return;
    }
    Info.Color = RowColor;
    // A selected row keeps a readable font on its own colour.
    if (Info.Selected && Info.Font) Info.Font->SetColor(clWindowText);
}
