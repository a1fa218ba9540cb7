// What form files may set on tree lists, their columns and bands, and the classes they name.
#include "platform/dx/TreeList.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/TypInfo.h"

namespace {

// The names carry no numbers, so their order has to match the order of TAlignment. The list must
// also stay above the registration object at the end: objects in one source file are constructed
// from top to bottom, and the property functions use it.
const std::vector<std::string> AlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};

// Ties each name in a form file to a getter and setter of the list. Values arrive through the
// setters, so loading one has the same effects as setting it in code, such as a new layout after
// SetShowLines. Renaming an entry breaks forms that were saved with the old name.
void TreeListProperties(TPropertyList& l) {
    using T = TdxTreeList;
    // As with the enum lists, a name's place decides which option it stands for. A new option must
    // go to the same place here and in TdxTreeListOption, or the names after it would shift to the
    // wrong options.
    l.SetOf<T, TdxTreeListOption>("Options",
                                  {"aoEditing", "aoTabThrough", "aoImmediateEditor", "aoMultiSelect", "aoColumnSizing",
                                   "aoColumnMoving", "aoCaseInsensitive", "aoRowSelect", "aoAutoWidth", "aoAutoSort",
                                   "aoDrawEndEllipsis", "aoShowTooltips", "aoHotTrack", "aoExtMultiSelect"},
                                  &T::Options, &T::SetOptions);
    l.SetOf<T, TdxTreeListOptionEx>("OptionsEx",
                                    {"aoUseBitmap", "aoBandHeaderWidth", "aoAutoCalcPreviewLines", "aoBandSizing", "aoBandMoving",
                                     "aoDragScroll", "aoDragExpand", "aoShowHourGlass", "aoMultiSort", "aoAutoSortRefresh",
                                     "aoAutoSearch", "aoAnsiSort"},
                                    &T::OptionsEx, &T::SetOptionsEx);
    l.Bool<T>("ShowGrid", &T::ShowGrid, &T::SetShowGrid);
    l.Bool<T>("ShowLines", &T::ShowLines, &T::SetShowLines);
    l.Bool<T>("ShowRoot", &T::ShowRoot, &T::SetShowRoot);
    l.Bool<T>("ShowButtons", &T::ShowButtons, &T::SetShowButtons);
    l.Bool<T>("ShowHeader", &T::ShowHeader, &T::SetShowHeader);
    l.Bool<T>("ShowBands", &T::ShowBands, &T::SetShowBands);
    l.Bool<T>("ShowFooter", &T::ShowFooter, &T::SetShowFooter);
    l.Enum<T, TdxScrollBars>("ScrollBars", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"}, &T::ScrollBars, &T::SetScrollBars);
    // Colours are registered as integers, and ColorProp is then applied to the entry that Int
    // returns.
    ColorProp(l.Int<T>("GridLineColor", &T::GridLineColor, &T::SetGridLineColor));
    ColorProp(l.Int<T>("TreeLineColor", &T::TreeLineColor, &T::SetTreeLineColor));
    ColorProp(l.Int<T>("HeaderColor", &T::HeaderColor, &T::SetHeaderColor));
    ColorProp(l.Int<T>("BandColor", &T::BandColor, &T::SetBandColor));
    // No setter is given: the function hands out the font the list already owns, and the nested
    // properties are applied to that object.
    l.Object<T>("HeaderFont", TFont::Class, [](T& t) { return &t.HeaderFont(); });
    l.Object<T>("BandFont", TFont::Class, [](T& t) { return &t.BandFont(); });
    l.Enum<T, TBorderStyle>("BorderStyle", {"bsNone", "bsSingle"}, &T::BorderStyle, &T::SetBorderStyle);
    l.Enum<T, TdxLookAndFeel>("LookAndFeel", {"lfStandard", "lfFlat", "lfUltraFlat"}, &T::LookAndFeel, &T::SetLookAndFeel);
    l.Bool<T>("DrawTransparent", &T::DrawTransparent, &T::SetDrawTransparent);
    // Only a setter is needed to resolve the reference. SetImages also asks for the free
    // notification, which lets the list drop the pointer when the image list is destroyed.
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    l.Int<T>("HeaderPanelRowCount", &T::HeaderPanelRowCount, &T::SetHeaderPanelRowCount);
    l.Bool<T>("EnableUnicodeSupport", &T::EnableUnicodeSupport, &T::SetEnableUnicodeSupport);
    l.Object<T>("Bands", TdxTreeListBands::Class, [](T& t) { return t.Bands(); });
    // Events are bound straight to the handler members, so assigning one causes no repaint or new
    // layout by itself.
    l.Event("OnChangeNode", &T::OnChangeNode);
    l.Event("OnChangeColumn", &T::OnChangeColumn);
    l.Event("OnSelectionChanged", &T::OnSelectionChanged);
    l.Event("OnExpanding", &T::OnExpanding);
    l.Event("OnCollapsing", &T::OnCollapsing);
    l.Event("OnExpanded", &T::OnExpanded);
    l.Event("OnCollapsed", &T::OnCollapsed);
    l.Event("OnDeletion", &T::OnDeletion);
    l.Event("OnCustomDraw", &T::OnCustomDraw);
    l.Event("OnCustomDrawCell", &T::OnCustomDrawCell);
    l.Event("OnCustomDrawCellWide", &T::OnCustomDrawCellWide);
    l.Event("OnCustomDrawFooterCell", &T::OnCustomDrawFooterCell);
    l.Event("OnGetTooltip", &T::OnGetTooltip);
    l.Event("OnCompare", &T::OnCompare);
    l.Event("OnEditing", &T::OnEditing);
    l.Event("OnEdited", &T::OnEdited);
    l.Event("OnToggleClick", &T::OnToggleClick);
}

void BandProperties(TPropertyList& l) {
    using T = TdxTreeListBand;
    l.Str<T>("Caption", &T::Caption, &T::SetCaption);
    l.Bool<T>("Visible", &T::Visible, &T::SetVisible);
    l.Int<T>("Width", &T::Width, &T::SetWidth);
    l.Enum<T, TAlignment>("Alignment", AlignmentNames, &T::Alignment, &T::SetAlignment);
}

// Holds what all column kinds share. The functions for check, image, spin and pick columns below
// list only what each kind adds, so a common property belongs here.
void ColumnProperties(TPropertyList& l) {
    using T = TdxTreeListColumn;
    l.Str<T>("Caption", &T::Caption, &T::SetCaption);
    l.Int<T>("Width", &T::Width, &T::SetWidth);
    l.Int<T>("MinWidth", &T::MinWidth, &T::SetMinWidth);
    // The form file name differs from the member name: Sizing is stored through SetSizable.
    l.Bool<T>("Sizing", &T::Sizable, &T::SetSizable);
    l.Bool<T>("Visible", &T::Visible, &T::SetVisible);
    l.Int<T>("BandIndex", &T::BandIndex, &T::SetBandIndex);
    l.Enum<T, TAlignment>("Alignment", AlignmentNames, &T::Alignment, &T::SetAlignment);
    l.Enum<T, TAlignment>("HeaderAlignment", AlignmentNames, &T::HeaderAlignment, &T::SetHeaderAlignment);
    l.Object<T>("Font", TFont::Class, [](T& c) { return &c.Font(); });
    // Font and ParentFont work together: drawing uses the column's own font only while ParentFont
    // is false, and the list's font otherwise.
    l.Bool<T>("ParentFont", &T::ParentFont, &T::SetParentFont);
    l.Enum<T, TdxTreeListColumnSort>("Sorted", {"csNone", "csUp", "csDown"}, &T::Sorted, &T::SetSorted);
    l.Bool<T>("ReadOnly", &T::ReadOnly, &T::SetReadOnly);
    l.Bool<T>("DisableEditor", &T::DisableEditor, &T::SetDisableEditor);
    l.Int<T>("MaxLength", &T::MaxLength, &T::SetMaxLength);
    l.Enum<T, TEditCharCase>("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, &T::CharCase, &T::SetCharCase);
    l.Str<T>("FooterText", &T::FooterText, &T::SetFooterText);
    l.Bool<T>("OEMConvert", &T::OEMConvert, &T::SetOEMConvert);
    l.Enum<T, TdxVerticalAlignment>("VertAlignment", {"tlvaTop", "tlvaCenter", "tlvaBottom"}, &T::VertAlignment, &T::SetVertAlignment);
    l.Bool<T>("WordWrap", &T::WordWrap, &T::SetWordWrap);
}

void CheckColumnProperties(TPropertyList& l) {
    using T = TdxTreeListCheckColumn;
    l.Str<T>("ValueChecked", &T::ValueChecked, &T::SetValueChecked);
    l.Str<T>("ValueUnchecked", &T::ValueUnchecked, &T::SetValueUnchecked);
}

void ImageColumnProperties(TPropertyList& l) {
    using T = TdxTreeListImageColumn;
    // The three string lists are reached through their accessors alone, without setters. The image
    // indexes are therefore kept as text too.
    l.StringList<T>("Values", &T::Values);
    l.StringList<T>("ImageIndexes", &T::ImageIndexes);
    l.StringList<T>("Descriptions", &T::Descriptions);
    // This image list belongs to the column and is separate from the tree list's own Images, which
    // PaintIndent draws beside the nodes.
    l.Reference<T, TCustomImageList>("Images", TCustomImageList::Class, &T::SetImages);
    l.Bool<T>("ShowDescription", &T::ShowDescription, &T::SetShowDescription);
}

void SpinColumnProperties(TPropertyList& l) {
    using T = TdxTreeListSpinColumn;
    l.Float<T>("MinValue", &T::MinValue, &T::SetMinValue);
    l.Float<T>("MaxValue", &T::MaxValue, &T::SetMaxValue);
    l.Float<T>("Increment", &T::Increment, &T::SetIncrement);
}

void PickColumnProperties(TPropertyList& l) {
    using T = TdxTreeListPickColumn;
    l.StringList<T>("Items", &T::Items);
    // Another name that differs from its member: DropDownSorted is stored through SetItemsSorted.
    l.Bool<T>("DropDownSorted", &T::ItemsSorted, &T::SetItemsSorted);
    l.Bool<T>("CaseSensitive", &T::CaseSensitive, &T::SetCaseSensitive);
    l.Int<T>("DropDownRows", &T::DropDownRows, &T::SetDropDownRows);
}

// The constructor does all the work. It first attaches the property functions to their classes,
// then registers the classes themselves, so that a form file can name them.
struct TTreeListPropertiesRegistration {
    TTreeListPropertiesRegistration() {
        RegisterClassProperties(TdxTreeList::Class, TreeListProperties);
        RegisterClassProperties(TdxTreeListBand::Class, BandProperties);
        RegisterClassProperties(TdxTreeListColumn::Class, ColumnProperties);
        RegisterClassProperties(TdxTreeListCheckColumn::Class, CheckColumnProperties);
        RegisterClassProperties(TdxTreeListImageColumn::Class, ImageColumnProperties);
        RegisterClassProperties(TdxTreeListSpinColumn::Class, SpinColumnProperties);
        RegisterClassProperties(TdxTreeListPickColumn::Class, PickColumnProperties);
        // The date column is registered as a class but has no property function of its own. Bands
        // are the reverse: they have properties but are not in this list, as a form reaches them
        // through the Bands object of the tree list.
        RegisterClasses({&TdxTreeList::Class, &TdxTreeListColumn::Class, &TdxTreeListCheckColumn::Class,
                         &TdxTreeListImageColumn::Class, &TdxTreeListSpinColumn::Class, &TdxTreeListPickColumn::Class,
                         &TdxTreeListDateColumn::Class});
    }
};
// Nothing reads this object; constructing it at program start performs the registration. It has to
// remain the last definition here, after AlignmentNames.
const TTreeListPropertiesRegistration TreeListPropertiesRegistration;

}  // namespace
