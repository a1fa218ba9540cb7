// The published properties of the toolkit's classes, and the classes form files may name.
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/TypInfo.h"

namespace {

// ---- Identifiers of integer values ----

bool ColorIdent(std::string_view ident, int64_t& value) {
    // IdentToColor writes into a TColor, so the result passes through a local and value stays
    // untouched when the name is unknown.
    TColor color;
    if (!IdentToColor(ident, color)) return false;
    value = color;
    return true;
}

// Resolver for the Cursor property. It returns false and leaves value alone for an unknown name, a
// rule the other resolvers here share.
bool CursorIdent(std::string_view ident, int64_t& value) {
    // Static, so the table is set up once and not for each name looked up. Names and values stand
    // side by side, so the order of the rows is free.
    static const struct {
        const char* Name;
        TCursor Value;
    } cursors[] = {{"crDefault", crDefault},     {"crNone", crNone},         {"crArrow", crArrow},
                   {"crCross", crCross},         {"crIBeam", crIBeam},       {"crSizeNESW", crSizeNESW},
                   {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE},
                   {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
                   {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},     {"crVSplit", crVSplit},
                   {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},   {"crNo", crNo},
                   {"crAppStart", crAppStart},   {"crHelp", crHelp},         {"crHandPoint", crHandPoint},
                   {"crSizeAll", crSizeAll},     {"crSize", crSize}};
    // A plain search from the top; the names differ, so at most one row fits.
    for (const auto& c : cursors)
        if (SameText(c.Name, ident)) {
            value = c.Value;
            return true;
        }
    return false;
}

// Resolver for the font's Charset property. A charset that has no row here is not known by name.
bool CharsetIdent(std::string_view ident, int64_t& value) {
    // The numbers are those Windows gives the constants of the same names, written out, so
    // RUSSIAN_CHARSET yields 204.
    static const struct {
        const char* Name;
        int Value;
    } charsets[] = {{"ANSI_CHARSET", 0},      {"DEFAULT_CHARSET", 1},   {"SYMBOL_CHARSET", 2},
                    {"MAC_CHARSET", 77},      {"SHIFTJIS_CHARSET", 128}, {"HANGEUL_CHARSET", 129},
                    {"JOHAB_CHARSET", 130},   {"GB2312_CHARSET", 134},  {"CHINESEBIG5_CHARSET", 136},
                    {"GREEK_CHARSET", 161},   {"TURKISH_CHARSET", 162}, {"VIETNAMESE_CHARSET", 163},
                    {"HEBREW_CHARSET", 177},  {"ARABIC_CHARSET", 178},  {"BALTIC_CHARSET", 186},
                    {"RUSSIAN_CHARSET", 204}, {"THAI_CHARSET", 222},    {"EASTEUROPE_CHARSET", 238},
                    {"OEM_CHARSET", 255}};
    for (const auto& c : charsets)
        if (SameText(c.Name, ident)) {
            value = c.Value;
            return true;
        }
    return false;
}

bool ModalResultIdent(std::string_view ident, int64_t& value) {
    // The position of a name is its value, so nothing may be inserted or sorted: mrOk is 1,
    // mrCancel 2 and mrYesToAll 10. Up to mrNo, 7, the numbers agree with IDOK to IDNO of Windows.
    static const char* const names[] = {"mrNone", "mrOk",  "mrCancel", "mrAbort", "mrRetry",   "mrIgnore",
                                        "mrYes",  "mrNo",  "mrAll",    "mrNoToAll", "mrYesToAll"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (SameText(names[i], ident)) {
            // The index needs no table of values beside it: "mrRetry" is found at 4 and gives 4.
            value = int64_t(i);
            return true;
        }
    return false;
}

bool ShortCutIdent(std::string_view ident, int64_t& value) {
    // TextToShortCut wants a string, so the view is copied for the call.
    const TShortCut s = TextToShortCut(std::string(ident));
    // scNone is the sign of failure here, so a text that means no shortcut at all is reported as
    // unknown too.
    if (s == scNone) return false;
    value = s;
    return true;
}

// These lists carry no values, so the order of the names has to be that of the enumerators. They
// must also stay above ClassPropertiesRegistration: objects of one source file are constructed
// from top to bottom, and its constructor hands out the functions that read them.
const std::vector<std::string> AlignNames{"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient", "alCustom"};
// Names for the elements of a set, not for single values: Anchors can hold several at once.
const std::vector<std::string> AnchorNames{"akLeft", "akTop", "akRight", "akBottom"};
// Shared by labels, check boxes and panels, so a change reaches the three of them. The centre
// comes last, after left and right.
const std::vector<std::string> AlignmentNames{"taLeftJustify", "taRightJustify", "taCenter"};
// Used for the TFormBorderStyle of forms and for the TBorderStyle of edits and panels, two types
// that must agree with this one order.
const std::vector<std::string> BorderStyleNames{"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"};
// Serves both BevelInner and BevelOuter of a panel.
const std::vector<std::string> BevelCutNames{"bvNone", "bvLowered", "bvRaised", "bvSpace"};

// ---- Graphics ----

void FontProperties(TPropertyList& l) {
    // Int returns the record of the new property, so a resolver can be hung on in the same
    // statement. Only the way from name to number is given; ColorProp below sets both ways.
    l.Int<TFont>("Charset", &TFont::Charset, &TFont::SetCharset).IdentToInt = CharsetIdent;
    ColorProp(l.Int<TFont>("Color", &TFont::Color, &TFont::SetColor));
    l.Int<TFont>("Height", &TFont::Height, &TFont::SetHeight);
    l.Str<TFont>("Name", &TFont::Name, [](TFont& f, const std::string& v) { f.SetName(v); });
    // The list is written in place because no other property in this file uses it; the lists
    // shared by several stand above.
    l.Enum<TFont, TFontPitch>("Pitch", {"fpDefault", "fpVariable", "fpFixed"}, &TFont::Pitch, &TFont::SetPitch);
    l.Int<TFont>("Size", &TFont::Size, &TFont::SetSize);
    // A set property: bold and italic together are two elements, not a value of their own.
    l.SetOf<TFont, TFontStyle>("Style", {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}, &TFont::Style, &TFont::SetStyle);
}

void BrushProperties(TPropertyList& l) {
    // ColorProp takes the record that Int returns and adds the colour names to it.
    ColorProp(l.Int<TBrush>("Color", &TBrush::Color, &TBrush::SetColor));
    // Other types here have names starting with bs as well, such as the border styles and the
    // bevel shapes. They don't get mixed up, as each property brings its own list.
    l.Enum<TBrush, TBrushStyle>("Style",
                                {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross",
                                 "bsDiagCross"},
                                &TBrush::Style, &TBrush::SetStyle);
}

void PenProperties(TPropertyList& l) {
    ColorProp(l.Int<TPen>("Color", &TPen::Color, &TPen::SetColor));
    // The order differs from that of the R2_ constants of Windows: pmWhite comes second here,
    // while R2_WHITE is the last of the sixteen. A list sorted after those would give wrong modes.
    l.Enum<TPen, TPenMode>("Mode",
                           {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy", "pmMergePenNot", "pmMaskPenNot",
                            "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor",
                            "pmNotXor"},
                           &TPen::Mode, &TPen::SetMode);
    l.Enum<TPen, TPenStyle>("Style", {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"},
                            &TPen::Style, &TPen::SetStyle);
    l.Int<TPen>("Width", &TPen::Width, &TPen::SetWidth);
}

void ConstraintsProperties(TPropertyList& l) {
    // TSizeConstraints has its limits as plain fields without getters and setters, so the records
    // are filled by hand from a pointer to the field. This lambda is used only within the function
    // and may capture by reference.
    auto field = [&](const char* name, int TSizeConstraints::*member) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Integer;
        // member is captured by value, because the accessors live on in the record after this call
        // has returned. The cast relies on the list being registered for TSizeConstraints.
        p.GetOrd = [member](TPersistent& o) { return int64_t(static_cast<TSizeConstraints&>(o).*member); };
        p.SetOrd = [member](TPersistent& o, int64_t v) {
            auto& c = static_cast<TSizeConstraints&>(o);
            c.*member = int(v);
            // Writing the field tells nobody, so Changed() has to follow it. It runs after every
            // limit set this way, so setting four limits calls it four times.
            c.Changed();
        };
        // The record is moved into the list, so p must not be used past this line.
        l.Add(std::move(p));
    };
    // Four properties of one kind; a further limit needs just its field in the class and a line
    // here.
    field("MaxHeight", &TSizeConstraints::MaxHeight);
    field("MaxWidth", &TSizeConstraints::MaxWidth);
    field("MinHeight", &TSizeConstraints::MinHeight);
    field("MinWidth", &TSizeConstraints::MinWidth);
}

void ImageListProperties(TPropertyList& l) {
    // Registered for the custom class, which has the accessors. TImageList, the class a form file
    // may name, has no list of its own in this file.
    l.Int<TCustomImageList>("Width", &TCustomImageList::Width, &TCustomImageList::SetWidth);
    l.Int<TCustomImageList>("Height", &TCustomImageList::Height, &TCustomImageList::SetHeight);
    l.Int<TCustomImageList>("AllocBy", &TCustomImageList::AllocBy, &TCustomImageList::SetAllocBy);
    l.Bool<TCustomImageList>("Masked", &TCustomImageList::Masked, &TCustomImageList::SetMasked);
    // Both colours go through ColorProp, so they can be given as a name or a number.
    ColorProp(l.Int<TCustomImageList>("BkColor", &TCustomImageList::BkColor, &TCustomImageList::SetBkColor));
    ColorProp(l.Int<TCustomImageList>("BlendColor", &TCustomImageList::BlendColor, &TCustomImageList::SetBlendColor));
    l.Enum<TCustomImageList, TDrawingStyle>("DrawingStyle", {"dsFocus", "dsSelected", "dsNormal", "dsTransparent"},
                                            &TCustomImageList::DrawingStyle, &TCustomImageList::SetDrawingStyle);
    l.Enum<TCustomImageList, TImageType>("ImageType", {"itImage", "itMask"}, &TCustomImageList::ImageType,
                                         &TCustomImageList::SetImageType);
    // An event is registered with the member for its handler alone; there is no pair of accessors
    // as for values.
    l.Event("OnChange", &TCustomImageList::OnChange);
}

// ---- Components and controls ----

void ComponentProperties(TPropertyList& l) {
    // Tag is the one property registered at TComponent itself, so what belongs to controls must
    // not be added here: timers, menus and image lists are components too.
    l.Int<TComponent>("Tag", &TComponent::Tag, &TComponent::SetTag);
}

void ControlProperties(TPropertyList& l) {
    // What controls have in common is listed once here, and the lists of the single classes below
    // add their own. A property put here is offered for controls of any kind, with a window or
    // without.
    l.Int<TControl>("Left", &TControl::Left, &TControl::SetLeft);
    l.Int<TControl>("Top", &TControl::Top, &TControl::SetTop);
    l.Int<TControl>("Width", &TControl::Width, &TControl::SetWidth);
    l.Int<TControl>("Height", &TControl::Height, &TControl::SetHeight);
    // The client size has setters of its own beside those of the outer size, so both ways of
    // giving a size are accepted.
    l.Int<TControl>("ClientWidth", &TControl::ClientWidth, &TControl::SetClientWidth);
    l.Int<TControl>("ClientHeight", &TControl::ClientHeight, &TControl::SetClientHeight);
    l.Enum<TControl, TAlign>("Align", AlignNames, &TControl::Align, &TControl::SetAlign);
    // Anchors is a set over AnchorNames, while Align above picks exactly one name.
    l.SetOf<TControl, TAnchorKind>("Anchors", AnchorNames, &TControl::Anchors, &TControl::SetAnchors);
    // Constraints() returns a reference, hence the address. No setter is given: the object belongs
    // to the control and is filled in place, through the properties ConstraintsProperties lists.
    l.Object<TControl>("Constraints", TSizeConstraints::Class, [](TControl& c) { return &c.Constraints(); });
    l.Bool<TControl>("AutoSize", &TControl::AutoSize, &TControl::SetAutoSize);
    l.Bool<TControl>("Visible", &TControl::Visible, &TControl::SetVisible);
    l.Bool<TControl>("Enabled", &TControl::Enabled, &TControl::SetEnabled);
    l.Str<TControl>("Caption", &TControl::Caption, &TControl::SetCaption);
    ColorProp(l.Int<TControl>("Color", &TControl::Color, &TControl::SetColor));
    l.Bool<TControl>("ParentColor", &TControl::ParentColor, &TControl::SetParentColor);
    // Filled in place like Constraints, with the properties of FontProperties.
    l.Object<TControl>("Font", TFont::Class, [](TControl& c) { return &c.Font(); });
    l.Bool<TControl>("ParentFont", &TControl::ParentFont, &TControl::SetParentFont);
    l.Str<TControl>("Hint", &TControl::Hint, &TControl::SetHint);
    l.Bool<TControl>("ShowHint", &TControl::ShowHint, &TControl::SetShowHint);
    l.Bool<TControl>("ParentShowHint", &TControl::ParentShowHint, &TControl::SetParentShowHint);
    // CursorIdent lets a form file say crHandPoint instead of its number.
    l.Int<TControl>("Cursor", &TControl::Cursor, &TControl::SetCursor).IdentToInt = CursorIdent;
    // A reference to another component: there is a setter but no getter, and the class beside it
    // tells which kind of component it can take.
    l.Reference<TControl, TPopupMenu>("PopupMenu", TPopupMenu::Class, &TControl::SetPopupMenu);
    l.Int<TControl>("HelpContext", &TControl::HelpContext, &TControl::SetHelpContext);
    l.Enum<TControl, TDragMode>("DragMode", {"dmManual", "dmAutomatic"}, &TControl::DragMode, &TControl::SetDragMode);
    // The events common to controls; those that need a window, such as the keys and the focus, are
    // in WinControlProperties.
    l.Event("OnClick", &TControl::OnClick);
    l.Event("OnDblClick", &TControl::OnDblClick);
    l.Event("OnMouseDown", &TControl::OnMouseDown);
    l.Event("OnMouseUp", &TControl::OnMouseUp);
    l.Event("OnMouseMove", &TControl::OnMouseMove);
    l.Event("OnResize", &TControl::OnResize);
    l.Event("OnCanResize", &TControl::OnCanResize);
    l.Event("OnContextPopup", &TControl::OnContextPopup);
    l.Event("OnDragOver", &TControl::OnDragOver);
    l.Event("OnDragDrop", &TControl::OnDragDrop);
    l.Event("OnStartDrag", &TControl::OnStartDrag);
    l.Event("OnEndDrag", &TControl::OnEndDrag);
}

void WinControlProperties(TPropertyList& l) {
    // Properties that make sense only with a window: focus order, border and keyboard.
    // TSpeedButton, a TGraphicControl, doesn't get them.
    l.Int<TWinControl>("TabOrder", &TWinControl::TabOrder, &TWinControl::SetTabOrder);
    l.Bool<TWinControl>("TabStop", &TWinControl::TabStop, &TWinControl::SetTabStop);
    l.Int<TWinControl>("BorderWidth", &TWinControl::BorderWidth, &TWinControl::SetBorderWidth);
    // Ctl3D has a Parent property beside it, like Color, Font and ShowHint above.
    l.Bool<TWinControl>("Ctl3D", &TWinControl::Ctl3D, &TWinControl::SetCtl3D);
    l.Bool<TWinControl>("ParentCtl3D", &TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D);
    l.Bool<TWinControl>("ParentBackground", &TWinControl::ParentBackground, &TWinControl::SetParentBackground);
    l.Bool<TWinControl>("DoubleBuffered", &TWinControl::DoubleBuffered, &TWinControl::SetDoubleBuffered);
    l.Event("OnEnter", &TWinControl::OnEnter);
    l.Event("OnExit", &TWinControl::OnExit);
    l.Event("OnKeyDown", &TWinControl::OnKeyDown);
    l.Event("OnKeyUp", &TWinControl::OnKeyUp);
    l.Event("OnKeyPress", &TWinControl::OnKeyPress);
    l.Event("OnMouseWheel", &TWinControl::OnMouseWheel);
}

void FormProperties(TPropertyList& l) {
    // The form's own border type, with the names it shares with edits and panels.
    l.Enum<TCustomForm, TFormBorderStyle>("BorderStyle", BorderStyleNames, &TCustomForm::BorderStyle, &TCustomForm::SetBorderStyle);
    // The icons are a set, so a form can have the system menu without the minimize button.
    l.SetOf<TCustomForm, TBorderIcon>("BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"},
                                      &TCustomForm::BorderIcons, &TCustomForm::SetBorderIcons);
    l.Enum<TCustomForm, TPosition>("Position",
                                   {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter",
                                    "poDesktopCenter", "poMainFormCenter", "poOwnerFormCenter"},
                                   &TCustomForm::Position, &TCustomForm::SetPosition);
    l.Enum<TCustomForm, TWindowState>("WindowState", {"wsNormal", "wsMinimized", "wsMaximized"}, &TCustomForm::WindowState,
                                      &TCustomForm::SetWindowState);
    l.Enum<TCustomForm, TFormStyle>("FormStyle", {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"},
                                    &TCustomForm::FormStyle, &TCustomForm::SetFormStyle);
    l.Bool<TCustomForm>("KeyPreview", &TCustomForm::KeyPreview, &TCustomForm::SetKeyPreview);
    // Takes any windowed control, hence the class TWinControl and not a more special one.
    l.Reference<TCustomForm, TWinControl>("ActiveControl", TWinControl::Class,
                                          &TCustomForm::SetActiveControl);
    l.Int<TCustomForm>("PixelsPerInch", &TCustomForm::PixelsPerInch, &TCustomForm::SetPixelsPerInch);
    // The icon is an object of the form and is filled in place.
    l.Object<TCustomForm>("Icon", TIcon::Class, [](TCustomForm& f) { return &f.Icon(); });
    // Kept by the designer of the layouts, without effect here.
    l.Bool<TCustomForm>("OldCreateOrder", [](TCustomForm&) { return false; }, [](TCustomForm&, bool) {});
    // The setter drops the value and the getter answers a constant: a form that says Scaled =
    // False still reads back as True.
    l.Bool<TCustomForm>("Scaled", [](TCustomForm&) { return true; }, [](TCustomForm&, bool) {});
    l.Bool<TCustomForm>("AutoScroll", [](TCustomForm&) { return false; }, [](TCustomForm&, bool) {});
    // Whatever the form file gives, 13 is read back.
    l.Int<TCustomForm>("TextHeight", [](TCustomForm&) { return 13; }, [](TCustomForm&, int) {});
    // Events of the form as a whole, on top of those that controls have.
    l.Event("OnCreate", &TCustomForm::OnCreate);
    l.Event("OnDestroy", &TCustomForm::OnDestroy);
    l.Event("OnShow", &TCustomForm::OnShow);
    l.Event("OnHide", &TCustomForm::OnHide);
    l.Event("OnActivate", &TCustomForm::OnActivate);
    l.Event("OnDeactivate", &TCustomForm::OnDeactivate);
    l.Event("OnPaint", &TCustomForm::OnPaint);
    l.Event("OnClose", &TCustomForm::OnClose);
    l.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
    l.Event("OnShortCut", &TCustomForm::OnShortCut);
}

void DataModuleProperties(TPropertyList& l) {
    // Here too the setters drop the value, so that a module's file can carry the entry without any
    // effect.
    l.Bool<TDataModule>("OldCreateOrder", [](TDataModule&) { return false; }, [](TDataModule&, bool) {});
    // A data module has no place or size on the screen. The four numbers are accepted and
    // forgotten, and read back as 0.
    l.Int<TDataModule>("Left", [](TDataModule&) { return 0; }, [](TDataModule&, int) {});
    l.Int<TDataModule>("Top", [](TDataModule&) { return 0; }, [](TDataModule&, int) {});
    l.Int<TDataModule>("Width", [](TDataModule&) { return 0; }, [](TDataModule&, int) {});
    l.Int<TDataModule>("Height", [](TDataModule&) { return 0; }, [](TDataModule&, int) {});
    // The events are the part of this list that does something.
    l.Event("OnCreate", &TDataModule::OnCreate);
    l.Event("OnDestroy", &TDataModule::OnDestroy);
}

void LabelProperties(TPropertyList& l) {
    // TAlignment is also the type of a panel's Alignment, which uses the same names.
    l.Enum<TCustomLabel, TAlignment>("Alignment", AlignmentNames, &TCustomLabel::Alignment, &TCustomLabel::SetAlignment);
    l.Enum<TCustomLabel, TTextLayout>("Layout", {"tlTop", "tlCenter", "tlBottom"}, &TCustomLabel::Layout, &TCustomLabel::SetLayout);
    l.Bool<TCustomLabel>("WordWrap", &TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap);
    l.Bool<TCustomLabel>("ShowAccelChar", &TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar);
    l.Bool<TCustomLabel>("Transparent", &TCustomLabel::Transparent, &TCustomLabel::SetTransparent);
    // Refers to a windowed control, as ActiveControl of a form does.
    l.Reference<TCustomLabel, TWinControl>("FocusControl", TWinControl::Class, &TCustomLabel::SetFocusControl);
}

void ButtonProperties(TPropertyList& l) {
    // Registered for TButton itself and not for a custom class, so the list applies to TButton and
    // what derives from it.
    l.Bool<TButton>("Default", &TButton::Default, &TButton::SetDefault);
    l.Bool<TButton>("Cancel", &TButton::Cancel, &TButton::SetCancel);
    // Takes a name as well as a number: mrCancel and 2 mean the same.
    l.Int<TButton>("ModalResult", &TButton::ModalResult, &TButton::SetModalResult).IdentToInt = ModalResultIdent;
    // The accessors are those of TButtonControl, though the list is registered for TButton. This
    // holds as long as TButton derives from it.
    l.Bool<TButtonControl>("WordWrap", &TButtonControl::WordWrap, &TButtonControl::SetWordWrap);
}

void EditProperties(TPropertyList& l) {
    // Text comes in addition to the Caption that controls have from ControlProperties.
    l.Str<TCustomEdit>("Text", &TCustomEdit::Text, &TCustomEdit::SetText);
    l.Int<TCustomEdit>("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength);
    l.Bool<TCustomEdit>("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly);
    // The character travels as a text: 0 is the empty string, and of a longer text only the first
    // byte counts, so "*" gives 0x2A. The cast to unsigned char keeps a byte such as 0xE9 at
    // 0x00E9; a signed char would be widened to 0xFFE9.
    TPropInfo& password = l.Str<TCustomEdit>(
        "PasswordChar", [](TCustomEdit& e) { return std::string(e.PasswordChar() ? 1 : 0, char(e.PasswordChar())); },
        [](TCustomEdit& e, const std::string& v) { e.SetPasswordChar(v.empty() ? 0 : char16_t(static_cast<unsigned char>(v[0]))); });
    (void)password;
    l.Enum<TCustomEdit, TEditCharCase>("CharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"}, &TCustomEdit::CharCase,
                                       &TCustomEdit::SetCharCase);
    l.Bool<TCustomEdit>("AutoSelect", &TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect);
    l.Bool<TCustomEdit>("HideSelection", &TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection);
    // Has the type TBorderStyle, not the TFormBorderStyle of forms, but reads the same list of
    // names.
    l.Enum<TCustomEdit, TBorderStyle>("BorderStyle", BorderStyleNames, &TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle);
    l.Event("OnChange", &TCustomEdit::OnChange);
}

void CheckBoxProperties(TPropertyList& l) {
    // State has three values and Checked two; both are offered, each with its own setter.
    l.Enum<TCustomCheckBox, TCheckBoxState>("State", {"cbUnchecked", "cbChecked", "cbGrayed"}, &TCustomCheckBox::State,
                                            &TCustomCheckBox::SetState);
    l.Bool<TCustomCheckBox>("Checked", &TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked);
    l.Bool<TCustomCheckBox>("AllowGrayed", &TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed);
    // TLeftRight is a type of its own that reads the list meant for TAlignment, so its values for
    // left and right must be the same.
    l.Enum<TCustomCheckBox, TLeftRight>("Alignment", AlignmentNames, &TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment);
}

void PanelProperties(TPropertyList& l) {
    l.Enum<TCustomPanel, TAlignment>("Alignment", AlignmentNames, &TCustomPanel::Alignment, &TCustomPanel::SetAlignment);
    // Inner and outer bevel differ only in their accessors; type and names are the same.
    l.Enum<TCustomPanel, TBevelCut>("BevelInner", BevelCutNames, &TCustomPanel::BevelInner, &TCustomPanel::SetBevelInner);
    l.Enum<TCustomPanel, TBevelCut>("BevelOuter", BevelCutNames, &TCustomPanel::BevelOuter, &TCustomPanel::SetBevelOuter);
    l.Int<TCustomPanel>("BevelWidth", &TCustomPanel::BevelWidth, &TCustomPanel::SetBevelWidth);
    l.Enum<TCustomPanel, TBorderStyle>("BorderStyle", BorderStyleNames, &TCustomPanel::BorderStyle, &TCustomPanel::SetBorderStyle);
    l.Bool<TCustomPanel>("FullRepaint", &TCustomPanel::FullRepaint, &TCustomPanel::SetFullRepaint);
    l.Bool<TCustomPanel>("Locked", &TCustomPanel::Locked, &TCustomPanel::SetLocked);
}

void TimerProperties(TPropertyList& l) {
    // A timer is a component and no control, so it needs an Enabled of its own.
    l.Bool<TTimer>("Enabled", &TTimer::Enabled, &TTimer::SetEnabled);
    l.Int<TTimer>("Interval", &TTimer::Interval, &TTimer::SetInterval);
    l.Event("OnTimer", &TTimer::OnTimer);
}

void SplitterProperties(TPropertyList& l) {
    l.Bool<TSplitter>("AutoSnap", &TSplitter::AutoSnap, &TSplitter::SetAutoSnap);
    l.Bool<TSplitter>("Beveled", &TSplitter::Beveled, &TSplitter::SetBeveled);
    l.Int<TSplitter>("MinSize", &TSplitter::MinSize, &TSplitter::SetMinSize);
    // These names belong to the splitter alone, so they are listed in place.
    l.Enum<TSplitter, TResizeStyle>("ResizeStyle", {"rsNone", "rsLine", "rsUpdate", "rsPattern"}, &TSplitter::ResizeStyle,
                                    &TSplitter::SetResizeStyle);
    // OnCanResize is a name ControlProperties registers too; here it stands for the member as
    // TSplitter sees it.
    l.Event("OnCanResize", &TSplitter::OnCanResize);
    l.Event("OnMoved", &TSplitter::OnMoved);
    l.Event("OnPaint", &TSplitter::OnPaint);
}

void ImageProperties(TPropertyList& l) {
    // Picture() returns a pointer already, so there is no address to take as with Font or Icon.
    l.Object<TImage>("Picture", TPicture::Class, [](TImage& i) { return i.Picture(); });
    l.Bool<TImage>("Stretch", &TImage::Stretch, &TImage::SetStretch);
    l.Bool<TImage>("Center", &TImage::Center, &TImage::SetCenter);
    l.Bool<TImage>("Proportional", &TImage::Proportional, &TImage::SetProportional);
    l.Bool<TImage>("Transparent", &TImage::Transparent, &TImage::SetTransparent);
}

void BevelProperties(TPropertyList& l) {
    // The seven shapes are told apart by position, like other enumerations here, so a new shape
    // goes where TBevelShape has it.
    l.Enum<TBevel, TBevelShape>("Shape", {"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine", "bsSpacer"},
                                &TBevel::Shape, &TBevel::SetShape);
    l.Enum<TBevel, TBevelStyle>("Style", {"bsLowered", "bsRaised"}, &TBevel::Style, &TBevel::SetStyle);
}

void SpeedButtonProperties(TPropertyList& l) {
    l.Bool<TSpeedButton>("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
    // SetDown turns true into false while GroupIndex is 0. A button that is to start down
    // therefore needs its GroupIndex set before Down, and so it is listed first.
    l.Int<TSpeedButton>("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex);
    l.Bool<TSpeedButton>("Down", &TSpeedButton::Down, &TSpeedButton::SetDown);
    l.Bool<TSpeedButton>("Flat", &TSpeedButton::Flat, &TSpeedButton::SetFlat);
    // The button's own bitmap is handed out and filled in place. SetGlyph isn't called on this
    // way, so the cell count it works out from the size doesn't come about, and NumGlyphs below
    // has to bring it.
    l.Object<TSpeedButton>("Glyph", TBitmap::Class, [](TSpeedButton& b) { return b.Glyph(); });
    l.Int<TSpeedButton>("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs);
    l.Enum<TSpeedButton, TButtonLayout>("Layout", {"blGlyphLeft", "blGlyphRight", "blGlyphTop", "blGlyphBottom"},
                                        &TSpeedButton::Layout, &TSpeedButton::SetLayout);
    // SetMargin turns anything below -1 into -1, the value for centred contents.
    l.Int<TSpeedButton>("Margin", &TSpeedButton::Margin, &TSpeedButton::SetMargin);
    l.Int<TSpeedButton>("Spacing", &TSpeedButton::Spacing, &TSpeedButton::SetSpacing);
    l.Bool<TSpeedButton>("Transparent", &TSpeedButton::Transparent, &TSpeedButton::SetTransparent);
}

void ProgressBarProperties(TPropertyList& l) {
    // The range and the position are separate properties with separate setters, so they reach the
    // bar one at a time.
    l.Int<TProgressBar>("Min", &TProgressBar::Min, &TProgressBar::SetMin);
    l.Int<TProgressBar>("Max", &TProgressBar::Max, &TProgressBar::SetMax);
    l.Int<TProgressBar>("Position", &TProgressBar::Position, &TProgressBar::SetPosition);
    l.Int<TProgressBar>("Step", &TProgressBar::Step, &TProgressBar::SetStep);
    l.Bool<TProgressBar>("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth);
    l.Enum<TProgressBar, TProgressBarOrientation>("Orientation", {"pbHorizontal", "pbVertical"}, &TProgressBar::Orientation,
                                                  &TProgressBar::SetOrientation);
}

void MenuItemProperties(TPropertyList& l) {
    // A menu item is no control, so Caption, Enabled, Visible, Hint and OnClick are registered
    // anew for it.
    l.Str<TMenuItem>("Caption", &TMenuItem::Caption, &TMenuItem::SetCaption);
    l.Bool<TMenuItem>("Checked", &TMenuItem::Checked, &TMenuItem::SetChecked);
    l.Bool<TMenuItem>("Enabled", &TMenuItem::Enabled, &TMenuItem::SetEnabled);
    l.Bool<TMenuItem>("Visible", &TMenuItem::Visible, &TMenuItem::SetVisible);
    l.Bool<TMenuItem>("Default", &TMenuItem::Default, &TMenuItem::SetDefault);
    l.Bool<TMenuItem>("RadioItem", &TMenuItem::RadioItem, &TMenuItem::SetRadioItem);
    l.Bool<TMenuItem>("AutoCheck", &TMenuItem::AutoCheck, &TMenuItem::SetAutoCheck);
    l.Int<TMenuItem>("GroupIndex", &TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex);
    // The property is called ShortCut, but its getter is ShortCutKey. A text is turned into a
    // number by ShortCutIdent.
    l.Int<TMenuItem>("ShortCut", &TMenuItem::ShortCutKey, &TMenuItem::SetShortCut).IdentToInt = ShortCutIdent;
    l.Int<TMenuItem>("ImageIndex", &TMenuItem::ImageIndex, &TMenuItem::SetImageIndex);
    l.Str<TMenuItem>("Hint", &TMenuItem::Hint, &TMenuItem::SetHint);
    l.Event("OnClick", &TMenuItem::OnClick);
    // The drawing and measuring events belong to the item, while the OwnerDraw switch is a
    // property of the menu.
    l.Event("OnDrawItem", &TMenuItem::OnDrawItem);
    l.Event("OnAdvancedDrawItem", &TMenuItem::OnAdvancedDrawItem);
    l.Event("OnMeasureItem", &TMenuItem::OnMeasureItem);
}

void MenuProperties(TPropertyList& l) {
    // Asks for the custom class, so a TImageList or another descendant can be named.
    l.Reference<TMenu, TCustomImageList>("Images", TCustomImageList::Class, &TMenu::SetImages);
    l.Bool<TMenu>("OwnerDraw", &TMenu::OwnerDraw, &TMenu::SetOwnerDraw);
}

void PopupMenuProperties(TPropertyList& l) {
    // Adds what a popup menu has beyond MenuProperties.
    l.Bool<TPopupMenu>("AutoPopup", &TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup);
    l.Enum<TPopupMenu, TPopupAlignment>("Alignment", {"paLeft", "paRight", "paCenter"}, &TPopupMenu::Alignment,
                                        &TPopupMenu::SetAlignment);
    l.Event("OnPopup", &TPopupMenu::OnPopup);
}

// Exists for its constructor, which ties the functions above to their classes. A new component
// needs its line here and, if form files may name it, its entry in the list at the end.
struct TClassPropertiesRegistration {
    TClassPropertiesRegistration() {
        // The class objects are defined in other source files, and C++ sets no order of
        // construction between files. This constructor therefore passes them on without reading
        // anything from them.
        RegisterClassProperties(TFont::Class, FontProperties);
        RegisterClassProperties(TBrush::Class, BrushProperties);
        RegisterClassProperties(TPen::Class, PenProperties);
        RegisterClassProperties(TSizeConstraints::Class, ConstraintsProperties);
        RegisterClassProperties(TCustomImageList::Class, ImageListProperties);
        // From here on the common classes come before the special ones: component, control,
        // windowed control, then the single kinds.
        RegisterClassProperties(TComponent::Class, ComponentProperties);
        RegisterClassProperties(TControl::Class, ControlProperties);
        RegisterClassProperties(TWinControl::Class, WinControlProperties);
        RegisterClassProperties(TCustomForm::Class, FormProperties);
        RegisterClassProperties(TDataModule::Class, DataModuleProperties);
        RegisterClassProperties(TCustomLabel::Class, LabelProperties);
        RegisterClassProperties(TButton::Class, ButtonProperties);
        RegisterClassProperties(TCustomEdit::Class, EditProperties);
        RegisterClassProperties(TCustomCheckBox::Class, CheckBoxProperties);
        RegisterClassProperties(TCustomPanel::Class, PanelProperties);
        RegisterClassProperties(TTimer::Class, TimerProperties);
        RegisterClassProperties(TSplitter::Class, SplitterProperties);
        RegisterClassProperties(TImage::Class, ImageProperties);
        RegisterClassProperties(TBevel::Class, BevelProperties);
        RegisterClassProperties(TSpeedButton::Class, SpeedButtonProperties);
        RegisterClassProperties(TProgressBar::Class, ProgressBarProperties);
        RegisterClassProperties(TMenuItem::Class, MenuItemProperties);
        RegisterClassProperties(TMenu::Class, MenuProperties);
        RegisterClassProperties(TPopupMenu::Class, PopupMenuProperties);
        // These classes can be named in a form file. Fonts, brushes and constraints are missing
        // because they are reached as objects of a property, and custom classes because their
        // descendants are named instead.
        RegisterClasses({&TForm::Class, &TFrame::Class, &TDataModule::Class, &TLabel::Class, &TButton::Class, &TEdit::Class,
                         &TCheckBox::Class, &TPanel::Class, &TTimer::Class, &TSplitter::Class, &TImage::Class,
                         &TBevel::Class, &TSpeedButton::Class, &TProgressBar::Class, &TPopupMenu::Class,
                         &TMenuItem::Class, &TImageList::Class});
    }
};
// Nothing refers to this object by name; constructing it is what does the registering, during
// static initialisation. It stays below the name lists, which must exist by then.
const TClassPropertiesRegistration ClassPropertiesRegistration;

}  // namespace

// Outside the unnamed namespace, so other source files can use it for their own colour properties.
// It returns the record it was given, so further settings can follow in the same expression.
TPropInfo& ColorProp(TPropInfo& p) {
    p.IdentToInt = ColorIdent;
    // The way back from number to name. Values are kept as int64_t in the record, hence the cast
    // to TColor.
    p.IntToIdent = [](int64_t v) { return ColorToString(TColor(v)); };
    return p;
}
