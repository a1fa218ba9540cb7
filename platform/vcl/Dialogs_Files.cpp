// The open, save, folder and font dialogs as the toolkit's own forms, with the list they share.
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/VclHookPoints.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

using namespace velmora;
namespace fs = std::filesystem;

// The parent pointers repeat the C++ inheritance, with the save dialog under the open dialog, so a
// lookup by class can climb from TSaveDialog through TOpenDialog to TCommonDialog.
const TClassInfo TCommonDialog::Class = ClassInfoOf<TCommonDialog>("TCommonDialog", &TComponent::Class);
const TClassInfo TOpenDialog::Class = ClassInfoOf<TOpenDialog>("TOpenDialog", &TCommonDialog::Class);
const TClassInfo TSaveDialog::Class = ClassInfoOf<TSaveDialog>("TSaveDialog", &TOpenDialog::Class);
const TClassInfo TFontDialog::Class = ClassInfoOf<TFontDialog>("TFontDialog", &TCommonDialog::Class);

namespace {

// A list of texts, one selected, scrolled with the window's scroll bar.
class TDialogList : public TCustomControl {
public:
    explicit TDialogList(TComponent* owner) : TCustomControl(owner) {
        FTabStop = true;
        FColor = clWindow;
        FParentColor = false;
        FBrush.SetColor(FColor);
        FWidth = 200;
        FHeight = 150;
    }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    std::vector<std::string> Items;
    int ItemIndex = -1;
    TNotifyEvent OnChange;
    TNotifyEvent OnActivate;

    // Replacing the items drops the selection and scrolls to the top without calling OnChange, so
    // a dialog that refills its list does not disturb the name already typed.
    void SetItems(std::vector<std::string> items) {
        Items = std::move(items);
        ItemIndex = -1;
        FTop = 0;
        UpdateScroll();
        Invalidate();
    }
    void Select(int index) {
        // Out-of-range indexes are pulled to the nearest end, which lets the key handling pass
        // ItemIndex - 1 or ItemIndex + rows unchecked. With nothing selected (-1), both Up and
        // Down therefore land on item 0; an empty list always gives -1.
        index = Items.empty() ? -1 : std::clamp(index, 0, int(Items.size()) - 1);
        // Selecting the current item again does nothing, so OnChange fires on real changes only.
        if (index == ItemIndex) return;
        ItemIndex = index;
        const int rows = VisibleRows();
        // Scrolls just far enough to show the selection. With 8 rows and FTop at 0, selecting item
        // 10 sets FTop to 3, so items 3 to 10 are visible.
        if (ItemIndex >= 0 && ItemIndex < FTop) FTop = ItemIndex;
        if (ItemIndex >= FTop + rows) FTop = ItemIndex - rows + 1;
        UpdateScroll();
        Invalidate();
        // Called last, when the selection and scroll position are settled, since the handler may
        // refill this very list.
        if (OnChange) OnChange(this);
    }
    // The comparison ignores case and takes the whole text as shown, so a folder in the file
    // dialog is found only with its brackets, as "[docs]". Gives -1 when nothing matches.
    int IndexOf(const std::string& text) const {
        for (size_t i = 0; i < Items.size(); ++i)
            if (SameText(Items[i], text)) return int(i);
        return -1;
    }
    void CreateParams(TCreateParams& params) override {
        TCustomControl::CreateParams(params);
        params.ExStyle |= WS_EX_CLIENTEDGE;
    }

protected:
    // Measured on a screen device context, so it does not need the list's own window. The result
    // is at least 1 because other methods divide by it.
    int RowHeight() {
        TEXTMETRICW metrics{};
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, FFont.Handle());
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        return std::max<int>(1, metrics.tmHeight + 2);
    }
    int VisibleRows() { return std::max(1, ClientHeight() / RowHeight()); }
    void UpdateScroll() {
        // Before the window exists there is no scroll bar to set; the WM_SIZE handling calls this
        // again later.
        if (!HandleAllocated()) return;
        SCROLLINFO info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // Windows lets the thumb reach nMax - nPage + 1, which equals the limit used when
        // scrolling. With 20 items and 8 visible rows nMax is 19 and the last top row is 12.
        info.nMax = std::max(0, int(Items.size()) - 1);
        info.nPage = UINT(VisibleRows());
        info.nPos = FTop;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    void Paint() override {
        RECT r = ClientRect();
        Canvas().Brush().SetColor(FColor);
        Canvas().FillRect(r);
        const int height = RowHeight();
        HDC dc = Canvas().Handle();
        HGDIOBJ old = SelectObject(dc, FFont.Handle());
        SetBkMode(dc, TRANSPARENT);
        // Starts at the first visible item and stops once a row would begin below the client area,
        // so a partly visible last row is still drawn.
        for (int i = FTop, y = 0; i < int(Items.size()) && y < r.bottom; ++i, y += height) {
            RECT row{0, y, r.right, y + height};
            const bool selected = i == ItemIndex;
            if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            const std::u16string text = rtl::Utf8ToUtf16(Items[size_t(i)]);
            row.left += 2;
            // DT_NOPREFIX keeps an "&" in a file name from being taken as an accelerator mark, and
            // long names end in an ellipsis.
            DrawTextW(dc, text.c_str(), int(text.size()), &row, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (selected && Focused()) {
                // Undoes the text indent so that the focus rectangle covers the full row.
                row.left -= 2;
                DrawFocusRect(dc, &row);
            }
        }
        // The previous font goes back into the device context, which must not be left holding this
        // control's font.
        SelectObject(dc, old);
    }
    // Messages handled completely return from their case; those that break out, such as keys the
    // list does not use, go on to the inherited handling at the end.
    void Dispatch(TMessage& m) override {
        switch (m.Msg) {
            // Without this answer the dialog's keyboard navigation would take the arrow keys to
            // move between controls.
            case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK: {
                if (CanFocus() && !Focused()) SetFocus();
                // The click position is relative to the client area, so the first visible row has
                // to be added. With FTop at 5, a click in the third row gives index 7.
                const int index = FTop + m.YPos() / RowHeight();
                if (index < int(Items.size())) Select(index);
                if (m.Msg == WM_LBUTTONDBLCLK && OnActivate) OnActivate(this);
                return;
            }
            case WM_KEYDOWN: {
                const int rows = VisibleRows();
                switch (m.WParam) {
                    case VK_UP: Select(ItemIndex - 1); return;
                    case VK_DOWN: Select(ItemIndex + 1); return;
                    case VK_PRIOR: Select(ItemIndex - rows); return;
                    case VK_NEXT: Select(ItemIndex + rows); return;
                    case VK_HOME: Select(0); return;
                    case VK_END: Select(int(Items.size()) - 1); return;
                    default: break;
                }
                break;
            }
            case WM_VSCROLL: {
                const int rows = VisibleRows();
                switch (LOWORD(m.WParam)) {
                    case SB_LINEUP: --FTop; break;
                    case SB_LINEDOWN: ++FTop; break;
                    case SB_PAGEUP: FTop -= rows; break;
                    case SB_PAGEDOWN: FTop += rows; break;
                    case SB_THUMBTRACK:
                    case SB_THUMBPOSITION: FTop = int16_t(HIWORD(m.WParam)); break;
                    default: break;
                }
                // The cases above move FTop freely; this one clamp keeps the last page full, and
                // pins FTop to 0 when all items fit.
                FTop = std::clamp(FTop, 0, std::max(0, int(Items.size()) - rows));
                UpdateScroll();
                Invalidate();
                return;
            }
            case WM_MOUSEWHEEL:
                // Three rows for each wheel notch. Turning towards the user gives a negative
                // delta, so from FTop 10 one notch of -120 leads to 13, and one of +120 to 7.
                FTop = std::clamp(FTop - int16_t(HIWORD(m.WParam)) / WHEEL_DELTA * 3, 0,
                                  std::max(0, int(Items.size()) - VisibleRows()));
                UpdateScroll();
                Invalidate();
                m.Result = 1;
                return;
            case WM_SETFOCUS:
            // The focus rectangle is drawn only while the list has the focus, so both gaining and
            // losing it need a repaint; the inherited handling still follows.
            case WM_KILLFOCUS: Invalidate(); break;
            case WM_SIZE:
                // The inherited handling comes first, so that the page size is computed after the
                // control has dealt with its new size.
                TCustomControl::Dispatch(m);
                UpdateScroll();
                return;
            default: break;
        }
        TCustomControl::Dispatch(m);
    }
    void KeyDown(WORD& key, TShiftState shift) override {
        // The key is passed by reference and the inherited method runs first: if it changes the
        // key, Enter no longer activates the item.
        TCustomControl::KeyDown(key, shift);
        if (key == VK_RETURN && OnActivate) OnActivate(this);
    }

private:
    int FTop = 0;
};
const TClassInfo TDialogList::Class = ClassInfoOf<TDialogList>("TDialogList", &TCustomControl::Class);

// The constant exists for its initializer, which registers the handlers during static
// initialization, before any dialog is made. They let a control be driven by item text, through
// the same Select that mouse and keyboard use, so OnChange runs as well.
const bool ChoosersRegistered = [] {
    vcl::RegisterItemChooser(TDialogList::Class, [](TControl& c, const std::string& item, std::string& error) {
        auto& list = static_cast<TDialogList&>(c);
        const int index = list.IndexOf(item);
        if (index < 0) {
            // A refused choice reports the item and the control's name through error and leaves
            // the selection as it was.
            error = "no item " + item + " in " + c.Name();
            return false;
        }
        list.Select(index);
        return true;
    });
    vcl::RegisterItemLister(TDialogList::Class, [](TControl& c) { return static_cast<TDialogList&>(c).Items; });
    // Check boxes take their state as the item, in any case: "checked" or "true", "unchecked" or
    // "false", and "grayed". Any other text is refused and the state kept.
    vcl::RegisterItemChooser(TCustomCheckBox::Class, [](TControl& c, const std::string& item, std::string& error) {
        auto& box = static_cast<TCustomCheckBox&>(c);
        if (SameText(item, "checked") || SameText(item, "true")) box.SetState(cbChecked);
        else if (SameText(item, "unchecked") || SameText(item, "false")) box.SetState(cbUnchecked);
        else if (SameText(item, "grayed")) box.SetState(cbGrayed);
        else {
            error = "a check box is checked, unchecked or grayed, not " + item;
            return false;
        }
        return true;
    });
    return true;
}();

// Makes a control owned by and placed on the form, so it is freed with the form and callers keep
// plain pointers. The name matters: InitDialog finds the file name edit by it, and scripts address
// controls by it.
template <class T>
T* Place(TForm* form, const char* name, RECT bounds) {
    T* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    c->SetBoundsRect(bounds);
    return c;
}

// The form has no owner, so whoever runs it must free it: RunForm does so for the common dialogs,
// SelectDirectory does it itself. Width and height are those of the client area, the space in
// which the controls are laid out.
TForm* NewDialogForm(const std::string& caption, int width, int height) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBorderStyle(bsDialog);
    form->SetPosition(poScreenCenter);
    form->SetCaption(caption);
    form->SetClientWidth(width);
    form->SetClientHeight(height);
    return form;
}

// Lays the buttons out from the right edge: in a form 420 wide, OK spans 250 to 325 and Cancel 335
// to 410. Only Cancel gets a modal result. OK gets none, so the caller's click handler can check
// the input and close the form with mrOk, or leave it open.
TButton* OkCancel(TForm* form, const std::string& okCaption, int y) {
    const int width = form->ClientWidth();
    TButton* ok = Place<TButton>(form, "Button_OK", RECT{width - 170, y, width - 95, y + 25});
    ok->SetCaption(okCaption);
    ok->SetDefault(true);
    TButton* cancel = Place<TButton>(form, "Button_Cancel", RECT{width - 85, y, width - 10, y + 25});
    cancel->SetCaption("Cancel");
    cancel->SetCancel(true);
    cancel->SetModalResult(mrCancel);
    return ok;
}

// Purely textual: "/a/b/../c" becomes "/a/c" without looking at the disk, so it also works for a
// file that does not exist yet.
std::string Native(const fs::path& p) { return p.lexically_normal().string(); }

struct TFilter {
    std::string Description;
    std::string Masks;
};

// Splits at each bar and pairs the parts up. "Text|*.txt|All" gives three parts and one filter, as
// a description without patterns is dropped. The result is never empty, since callers index into
// it: an empty filter text yields the "All files" entry.
std::vector<TFilter> ParseFilter(const std::string& filter) {
    std::vector<TFilter> list;
    size_t start = 0;
    std::vector<std::string> parts;
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) list.push_back(TFilter{parts[i], parts[i + 1]});
    if (list.empty()) list.push_back(TFilter{"All files", "*"});
    return list;
}

// Walks mask and name together, ignoring case. A "*" tries the rest of the mask at every remaining
// position: for "*.txt" and "a.txt", ".txt" fails against "a.txt" and then matches ".txt". Without
// a star both must end at the same time.
bool Matches(const char* mask, const char* name) {
    for (;; ++mask, ++name) {
        if (*mask == '*') {
            while (*mask == '*') ++mask;
            // A trailing star accepts whatever is left, including nothing.
            if (!*mask) return true;
            for (; *name; ++name)
                if (Matches(mask, name)) return true;
            return false;
        }
        if (!*mask) return !*name;
        if (!*name) return false;
        if (*mask != '?' && std::tolower(static_cast<unsigned char>(*mask)) != std::tolower(static_cast<unsigned char>(*name)))
            return false;
    }
}

}  // namespace

bool MatchesFileMask(const std::string& fileName, const std::string& masks) {
    size_t start = 0;
    while (start <= masks.size()) {
        const size_t semicolon = masks.find(';', start);
        std::string mask = Trim(masks.substr(start, semicolon == std::string::npos ? std::string::npos : semicolon - start));
        // Taken literally, "*.*" would demand a dot and hide names such as "README"; by Windows
        // custom it means every file.
        if (mask == "*.*") mask = "*";
        // Empty pieces, as in "*.txt;;*.log", are skipped, so an empty mask list matches nothing.
        if (!mask.empty() && Matches(mask.c_str(), fileName.c_str())) return true;
        if (semicolon == std::string::npos) break;
        start = semicolon + 1;
    }
    return false;
}

// ---- TCommonDialog ----

TCommonDialog::TCommonDialog(TComponent* owner) : TComponent(owner) {}

// Goes through the hook point, so an installed replacement sees every dialog started without an
// explicit owner. Execute with a window does not pass through it.
bool TCommonDialog::Execute() { return VclHookPoints().CommonDialogExecute(*this); }

bool TCommonDialog::DefaultExecute(TCommonDialog& dialog) {
    TCustomForm* active = Screen()->ActiveForm();
    // A form whose window does not exist yet is not used as owner; the dialog then runs without
    // one.
    return dialog.Execute(active && active->HandleAllocated() ? active->Handle() : nullptr);
}

// Takes over the form: it is freed on every way out, so callers must not touch it or its controls
// afterwards and should copy results out in their handlers. The order is fixed: position, window,
// owner, InitDialog, WM_ENTERIDLE, OnShow, the modal loop, OnClose.
TModalResult TCommonDialog::RunForm(TForm* form, HWND owner) {
    FForm = form;
    TModalResult result = mrNone;
    try {
        // Placed now rather than when it shows, so that what hears of its start sees it where it
        // will be, and may move it.
        if (form->Position() == poScreenCenter) {
            form->MoveToPosition();
            form->SetPosition(poDesigned);
        }
        // Asking for the handle creates the window, which has to exist before it can be given an
        // owner or be handed to InitDialog's hooks.
        HWND window = form->Handle();
        // For a top-level window this index sets the owner, not a parent, which keeps the dialog
        // above that window. A handle that no longer names a window is ignored.
        if (owner && IsWindow(owner)) SetWindowLongPtrW(window, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
        InitDialog(form);
        // The owner is tested again because InitDialog has run hook code in between, which may
        // have destroyed it.
        if (owner && IsWindow(owner)) SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, reinterpret_cast<LPARAM>(window));
        if (OnShow) OnShow(this);
        result = form->ShowModal();
        if (OnClose) OnClose(this);
    } catch (...) {
        // Cleared before the form is freed, so Form() does not hand out a form that is going away.
        // Exceptions from InitDialog, the event handlers and the modal loop all pass through here.
        FForm = nullptr;
        form->Free();
        throw;
    }
    FForm = nullptr;
    form->Free();
    return result;
}

// ---- Open and save ----

TOpenDialog::TOpenDialog(TComponent* owner) : TCommonDialog(owner), FFiles(new TStringList) {}

TOpenDialog::~TOpenDialog() { delete FFiles; }

UINT_PTR DefaultFileDialogHook(HWND, UINT, WPARAM, LPARAM) { return 0; }

UINT_PTR FileDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return VclHookPoints().FileDialogHookProc(window, message, wParam, lParam);
}

// The record lives on this stack frame, so it is valid only during the call. The lambda works from
// the pointer it is given rather than from the local record, so an override of TaskModalDialog may
// change the record or pass another one.
bool TOpenDialog::Execute(HWND ParentWnd) {
    OPENFILENAMEA record;
    record.hwndOwner = ParentWnd;
    record.lpfnHook = &FileDialogHook;
    return TaskModalDialog(
        [this](void* data) {
            auto* given = static_cast<OPENFILENAMEA*>(data);
            return RunFileDialog(*given);
        },
        &record);
}

void TOpenDialog::InitDialog(TForm* form) {
    // FRecord is set only while RunFileDialog is running the form, and a record may have had its
    // hook removed.
    if (!FRecord || !FRecord->lpfnHook) return;
    // The hook's window is a child of the dialog, as the system's template child is.
    HWND child = nullptr;
    if (auto* edit = form->Find<TWinControl>("Edit_FileName")) child = edit->Handle();
    // Built on the stack for this one call, so a hook must not keep the pointer. The hook's answer
    // is not used.
    OFNOTIFYA notify;
    notify.hdr.hwndFrom = child;
    notify.hdr.code = CDN_INITDONE;
    notify.lpOFN = FRecord;
    FRecord->lpfnHook(child, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
}

// Builds the form and runs it. The lambdas share folder, filterIndex and isFolder by reference,
// which works because RunForm returns only after the dialog has closed. FileName is written by
// accept; FilterIndex and Files follow only after confirmation.
bool TOpenDialog::RunFileDialog(OPENFILENAMEA& record) {
    const bool saving = IsSaveDialog();
    const std::vector<TFilter> filters = ParseFilter(Filter);
    // Turns the 1-based property into a valid 0-based index: with two filters, 0 becomes entry 0
    // and 9 becomes entry 1.
    int filterIndex = std::clamp(FilterIndex, 1, int(filters.size())) - 1;
    std::error_code ec;
    // InitialDir wins over the folder of FileName; if the one chosen is empty or not a directory,
    // the current directory is used.
    fs::path folder = !InitialDir.empty() ? fs::path(InitialDir) : fs::path(FileName).parent_path();
    if (folder.empty() || !fs::is_directory(folder, ec)) folder = fs::current_path(ec);
    TForm* form = NewDialogForm(Title.empty() ? (saving ? "Save As" : "Open") : Title, 420, 330);
    auto* folderLabel = Place<TLabel>(form, "Label_Folder", RECT{8, 10, 330, 26});
    folderLabel->SetAutoSize(false);
    auto* up = Place<TButton>(form, "Button_Up", RECT{337, 6, 412, 30});
    up->SetCaption("&Up");
    auto* files = Place<TDialogList>(form, "List_Files", RECT{8, 36, 412, 206});
    Place<TLabel>(form, "Label_FileName", RECT{8, 218, 90, 234})->SetCaption("File &name:");
    auto* name = Place<TEdit>(form, "Edit_FileName", RECT{96, 214, 412, 235});
    Place<TLabel>(form, "Label_Filter", RECT{8, 244, 90, 260})->SetCaption("Files of &type:");
    auto* filterList = Place<TDialogList>(form, "List_Filter", RECT{96, 242, 412, 290});
    TButton* ok = OkCancel(form, saving ? "&Save" : "&Open", 298);
    name->SetText(fs::path(FileName).filename().string());
    std::vector<std::string> descriptions;
    for (const TFilter& f : filters) descriptions.push_back(f.Description);
    filterList->SetItems(descriptions);
    filterList->ItemIndex = filterIndex;

    // Runs parallel to the items of the file list, one flag per row. Whatever replaces the items
    // must rebuild it too, because the handlers index it with ItemIndex.
    std::vector<bool> isFolder;
    // Rereads the folder: names starting with a dot are left out, subfolders are listed whatever
    // the filter says, and files must match the current filter. Folders come first, each group
    // sorted by name.
    auto fill = [&] {
        folderLabel->SetCaption(Native(folder));
        std::vector<std::string> folders, names;
        for (const auto& entry : fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec)) {
            const std::string leaf = entry.path().filename().string();
            if (leaf.empty() || leaf[0] == '.') continue;
            std::error_code kind;
            if (entry.is_directory(kind)) folders.push_back(leaf);
            else if (MatchesFileMask(leaf, filters[size_t(filterIndex)].Masks)) names.push_back(leaf);
        }
        std::sort(folders.begin(), folders.end(), [](const auto& a, const auto& b) { return AnsiCompareText(a, b) < 0; });
        std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return AnsiCompareText(a, b) < 0; });
        std::vector<std::string> items;
        isFolder.clear();
        for (const std::string& f : folders) {
            // The brackets mark folders for the user; OnActivate strips them again before using
            // the name.
            items.push_back("[" + f + "]");
            isFolder.push_back(true);
        }
        for (const std::string& n : names) {
            items.push_back(n);
            isFolder.push_back(false);
        }
        files->SetItems(items);
    };
    // Canonicalizing resolves ".." and symbolic links, so the label shows the real folder and the
    // Up button leads to its real parent.
    auto enter = [&](const fs::path& target) {
        folder = fs::weakly_canonical(target, ec);
        fill();
    };
    // Decides what the typed name means, and is true only once FileName has been set. A folder is
    // entered, a wildcard pattern relists the files, and a failed check shows a message; in these
    // cases the dialog stays open.
    auto accept = [&]() -> bool {
        std::string text = Trim(name->Text());
        if (text.empty()) return false;
        fs::path target = fs::path(text).is_absolute() ? fs::path(text) : folder / text;
        // Tested before the default extension is added, as otherwise a folder named "docs" would
        // turn into "docs.txt" and never open.
        if (fs::is_directory(target, ec)) {
            enter(target);
            name->SetText("");
            return false;
        }
        if (text.find_first_of("*?") != std::string::npos) {
            folderLabel->SetCaption(Native(folder));
            std::vector<std::string> items;
            isFolder.clear();
            for (const auto& entry : fs::directory_iterator(folder, ec))
                if (MatchesFileMask(entry.path().filename().string(), text)) {
                    items.push_back(entry.path().filename().string());
                    isFolder.push_back(false);
                }
            files->SetItems(items);
            return false;
        }
        // Done before the existence checks, so they and their messages concern the file that will
        // really be used. With DefaultExt "txt", "report" in "/docs" becomes "/docs/report.txt"; a
        // name with an extension is kept.
        if (!DefaultExt.empty() && target.extension().empty()) target += "." + DefaultExt;
        if (saving) {
            // The question comes last in the condition, so it is asked only if the option is set
            // and the file exists; any answer but Yes returns to the dialog.
            if (Options.Contains(ofOverwritePrompt) && fs::exists(target, ec) &&
                MessageDlg(Native(target) + " already exists.\nDo you want to replace it?", mtWarning, {mbYes, mbNo}) != mrYes)
                return false;
            if (Options.Contains(ofPathMustExist) && !fs::is_directory(target.parent_path(), ec)) {
                MessageDlg(Native(target.parent_path()) + "\nThe folder does not exist.", mtError, {mbOK});
                return false;
            }
        } else if (Options.Contains(ofFileMustExist) && !fs::exists(target, ec)) {
            MessageDlg(Native(target) + "\nFile not found.", mtError, {mbOK});
            return false;
        }
        FileName = Native(target);
        return true;
    };
    files->OnChange = [&](TObject*) {
        // Selecting a folder leaves the typed name alone, so a name entered for saving survives
        // browsing.
        if (files->ItemIndex >= 0 && !isFolder[size_t(files->ItemIndex)]) name->SetText(files->Items[size_t(files->ItemIndex)]);
    };
    files->OnActivate = [&](TObject*) {
        if (files->ItemIndex < 0) return;
        // A copy, because entering a folder replaces the list's items. For "[src]", five
        // characters long, substr(1, 3) gives "src".
        const std::string item = files->Items[size_t(files->ItemIndex)];
        if (isFolder[size_t(files->ItemIndex)]) enter(folder / item.substr(1, item.size() - 2));
        else if (accept()) form->SetModalResult(mrOk);
    };
    filterList->OnChange = [&](TObject*) {
        if (filterList->ItemIndex < 0) return;
        filterIndex = filterList->ItemIndex;
        fill();
    };
    // At the root of the file system parent_path gives the root itself, so the folder stays the
    // same.
    up->OnClick = [&](TObject*) { enter(folder.parent_path()); };
    ok->OnClick = [&](TObject*) {
        // With no name typed, a folder chosen in the list is opened.
        if (Trim(name->Text()).empty() && files->ItemIndex >= 0 && isFolder[size_t(files->ItemIndex)]) {
            files->OnActivate(files);
            return;
        }
        if (accept()) form->SetModalResult(mrOk);
    };
    fill();
    form->SetActiveControl(name);
    // Set just around RunForm, since InitDialog is called from inside it; cleared on both ways out
    // because the record belongs to the caller.
    FRecord = &record;
    bool done = false;
    try {
        done = RunForm(form, record.hwndOwner) == mrOk;
    } catch (...) {
        FRecord = nullptr;
        throw;
    }
    FRecord = nullptr;
    if (done) {
        // Back to the 1-based form, so the next run starts with the filter the user left selected.
        FilterIndex = std::max(filterIndex, 0) + 1;
        FFiles->Clear();
        FFiles->Add(FileName);
    }
    return done;
}

// ---- Font ----

TFontDialog::TFontDialog(TComponent* owner) : TCommonDialog(owner) {}

void TFontDialog::DefaultWndProc(TFontDialog&, TMessage&) {}

void TFontDialog::InitDialog(TForm* form) {
    // No real window message arrives here; one is made up so that the hook point hears
    // WM_INITDIALOG once the form's window exists.
    TMessage message{WM_INITDIALOG, 0, 0, 0};
    VclHookPoints().FontDialogWndProc(*this, message);
}

// All edits go to a copy of the font, which reaches FFont only when the user confirms; Cancel
// leaves the property as it was.
bool TFontDialog::Execute(HWND ParentWnd) {
    TForm* form = NewDialogForm("Font", 360, 250);
    Place<TLabel>(form, "Label_Font", RECT{8, 8, 200, 24})->SetCaption("&Font:");
    auto* fonts = Place<TDialogList>(form, "List_Fonts", RECT{8, 26, 200, 160});
    Place<TLabel>(form, "Label_Size", RECT{210, 8, 280, 24})->SetCaption("&Size:");
    auto* size = Place<TEdit>(form, "Edit_Size", RECT{210, 26, 280, 47});
    auto* bold = Place<TCheckBox>(form, "Check_Bold", RECT{210, 56, 350, 73});
    bold->SetCaption("&Bold");
    auto* italic = Place<TCheckBox>(form, "Check_Italic", RECT{210, 78, 350, 95});
    italic->SetCaption("&Italic");
    auto* underline = Place<TCheckBox>(form, "Check_Underline", RECT{210, 100, 350, 117});
    underline->SetCaption("&Underline");
    auto* strike = Place<TCheckBox>(form, "Check_StrikeOut", RECT{210, 122, 350, 139});
    strike->SetCaption("Stri&keout");
    auto* sample = Place<TPanel>(form, "Panel_Sample", RECT{8, 168, 352, 210});
    sample->SetBevelOuter(bvLowered);
    sample->SetCaption("AaBbYyZz");
    TButton* ok = OkCancel(form, "OK", 218);
    ok->SetModalResult(mrNone);
    fonts->SetItems(Screen()->Fonts());
    fonts->Select(fonts->IndexOf(FFont.Name()));
    size->SetText(std::to_string(FFont.Size()));
    bold->SetChecked(FFont.Style().Contains(fsBold));
    italic->SetChecked(FFont.Style().Contains(fsItalic));
    underline->SetChecked(FFont.Style().Contains(fsUnderline));
    strike->SetChecked(FFont.Style().Contains(fsStrikeOut));
    TFont chosen;
    chosen.Assign(&FFont);
    // Rebuilds the copy from all controls and shows it in the sample. While the size is being
    // typed and is empty or not a positive number, the last good size stays in effect.
    auto update = [&](TObject*) {
        if (fonts->ItemIndex >= 0) chosen.SetName(fonts->Items[size_t(fonts->ItemIndex)]);
        int points = 0;
        if (TryStrToInt(Trim(size->Text()), points) && points > 0) chosen.SetSize(points);
        TFontStyles style;
        style.Set(fsBold, bold->Checked()).Set(fsItalic, italic->Checked());
        style.Set(fsUnderline, underline->Checked()).Set(fsStrikeOut, strike->Checked());
        chosen.SetStyle(style);
        sample->Font().Assign(&chosen);
    };
    // Attached after the controls have their starting values, so filling them in does not run
    // update with half of them set; one explicit call below draws the first sample.
    fonts->OnChange = update;
    size->OnChange = update;
    for (TCheckBox* box : {bold, italic, underline, strike}) box->OnClick = update;
    // A limit of 0 or less means no limit on that side. With limits 8 and 72, typing 6 shows "Size
    // must be a number between 8 and 72." and the dialog stays open with the entry for correction.
    ok->OnClick = [&](TObject*) {
        int points = 0;
        if (!TryStrToInt(Trim(size->Text()), points) || points <= 0 || (MinFontSize > 0 && points < MinFontSize) ||
            (MaxFontSize > 0 && points > MaxFontSize)) {
            MessageDlg("Size must be a number" +
                           (MinFontSize > 0 || MaxFontSize > 0
                                ? " between " + std::to_string(std::max(1, MinFontSize)) + " and " +
                                      std::to_string(MaxFontSize > 0 ? MaxFontSize : 1638)
                                : std::string()) +
                           ".",
                       mtError, {mbOK});
            return;
        }
        // Takes the final values once more, so the copy matches the controls whatever events came
        // before.
        update(nullptr);
        form->SetModalResult(mrOk);
    };
    update(nullptr);
    form->SetActiveControl(fonts);
    const bool done = RunForm(form, ParentWnd) == mrOk;
    if (done) FFont.Assign(&chosen);
    return done;
}

// ---- Folder ----

bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory) {
    return SelectDirectory(caption, root, directory, TSelectDirOptions{});
}

namespace {

// A name for a new folder that nothing in the folder has yet.
fs::path FreeFolderName(const fs::path& folder) {
    std::error_code ec;
    fs::path candidate = folder / "New Folder";
    for (int n = 2; fs::exists(candidate, ec); ++n)
        candidate = folder / ("New Folder (" + std::to_string(n) + ")");
    return candidate;
}

// Centres the form on the monitor of the active window (or of the owner).
void CentreOnActiveMonitor(TForm* form, HWND owner) {
    HWND reference = GetActiveWindow();
    if (!reference) reference = owner;
    if (!reference) return;
    MONITORINFO info;
    if (!GetMonitorInfoW(MonitorFromWindow(reference, MONITOR_DEFAULTTONEAREST), &info)) return;
    const RECT& area = info.rcWork;
    // With poScreenCenter left in place, showing the form would centre it anew and discard the
    // position set here. If no window or monitor is found, that setting stays as the fallback.
    form->SetPosition(poDesigned);
    // Centres within the work area, which excludes the taskbar: on one from 0 to 1920, a form 320
    // wide goes to 800. Adding area.left matters for monitors that do not begin at 0.
    form->SetLeft(area.left + (area.right - area.left - form->Width()) / 2);
    form->SetTop(area.top + (area.bottom - area.top - form->Height()) / 2);
}

}  // namespace

// Runs its form directly, without RunForm, as there is no dialog component behind it, and
// therefore frees the form itself. The directory argument gives the starting folder when no
// Selection is set, and is written only when the user confirms.
bool SelectDirectory(const std::string& caption, const std::string& root, std::string& directory,
                     const TSelectDirOptions& options) {
    std::error_code ec;
    // An empty top means the user may go anywhere; inside then accepts every path.
    const fs::path top = root.empty() ? fs::path() : fs::weakly_canonical(root, ec);
    const std::string start = !options.Selection.empty() ? options.Selection : directory;
    fs::path folder = start.empty() ? (top.empty() ? fs::current_path(ec) : top) : fs::weakly_canonical(start, ec);
    if (!fs::is_directory(folder, ec)) folder = top.empty() ? fs::current_path(ec) : top;
    // One extra strip serves both the edit box and the new-folder button: the form grows from 300
    // to 330 and the button row moves from 266 to 296.
    const int extra = options.EditBox || options.NewFolderButton ? 30 : 0;
    TForm* form = NewDialogForm(caption.empty() ? "Browse for Folder" : caption, 320, 300 + extra);
    auto* folderLabel = Place<TLabel>(form, "Label_Folder", RECT{8, 10, 230, 26});
    folderLabel->SetAutoSize(false);
    auto* up = Place<TButton>(form, "Button_Up", RECT{237, 6, 312, 30});
    up->SetCaption("&Up");
    auto* list = Place<TDialogList>(form, "List_Folders", RECT{8, 36, 312, 258});
    TEdit* edit = nullptr;
    if (options.EditBox) edit = Place<TEdit>(form, "Edit_Folder", RECT{8, 264, 312, 285});
    TButton* newFolder = nullptr;
    if (options.NewFolderButton) {
        newFolder = Place<TButton>(form, "Button_NewFolder", RECT{8, 266 + extra, 110, 291 + extra});
        newFolder->SetCaption("&Make New Folder");
    }
    TButton* ok = OkCancel(form, "OK", 266 + extra);
    ok->SetModalResult(mrNone);
    auto inside = [&](const fs::path& p) {
        if (top.empty()) return true;
        const std::string a = p.lexically_normal().string(), b = top.lexically_normal().string();
        // Comparing the prefix alone is not enough: with the root "/data/in", "/data/inbox" shares
        // the prefix, but the next character is "b" and not a separator, so it is refused, while
        // "/data/in/x" passes.
        return a.compare(0, b.size(), b) == 0 && (a.size() == b.size() || a[b.size()] == '/');
    };
    std::vector<bool> isFolder;
    auto fill = [&] {
        folderLabel->SetCaption(Native(folder));
        std::vector<std::string> folders, files;
        for (const auto& entry : fs::directory_iterator(folder, fs::directory_options::skip_permission_denied, ec)) {
            std::error_code kind;
            const std::string leaf = entry.path().filename().string();
            if (leaf.empty() || leaf[0] == '.') continue;
            if (entry.is_directory(kind)) folders.push_back(leaf);
            else if (options.IncludeFiles) files.push_back(leaf);
        }
        auto byName = [](const auto& a, const auto& b) { return AnsiCompareText(a, b) < 0; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(files.begin(), files.end(), byName);
        // Builds the flags in the order of the joined list: two folders and one file give true,
        // true, false.
        isFolder.assign(folders.size(), true);
        isFolder.resize(folders.size() + files.size(), false);
        folders.insert(folders.end(), files.begin(), files.end());
        list->SetItems(folders);
        // Up is disabled where it would leave the permitted root, and at the root of the file
        // system, whose parent is itself.
        up->SetEnabled(inside(folder.parent_path()) && folder.has_parent_path() && folder.parent_path() != folder);
    };
    list->OnActivate = [&](TObject*) {
        // Files cannot be opened, so activating one does nothing; it can still be selected and
        // confirmed with OK.
        if (list->ItemIndex < 0 || !isFolder[size_t(list->ItemIndex)]) return;
        folder /= list->Items[size_t(list->ItemIndex)];
        fill();
    };
    up->OnClick = [&](TObject*) {
        if (inside(folder.parent_path())) folder = folder.parent_path();
        fill();
    };
    if (newFolder) {
        newFolder->OnClick = [&](TObject*) {
            const fs::path made = FreeFolderName(folder);
            std::error_code made_ec;
            // If the folder cannot be created, the list and selection stay as they are.
            if (!fs::create_directory(made, made_ec)) return;
            fill();
            // The list has to be refilled first, since the new folder is found by its name among
            // the items.
            list->Select(list->IndexOf(made.filename().string()));
        };
    }
    std::string chosen;
    // The answer is taken in order: a typed path that exists and lies within the root, then the
    // selected item, then the folder shown.
    ok->OnClick = [&](TObject*) {
        const std::string typed = edit ? edit->Text() : std::string();
        if (!typed.empty()) {
            const fs::path path = fs::path(typed).is_absolute() ? fs::path(typed) : folder / typed;
            std::error_code kind;
            const bool found = options.IncludeFiles ? fs::exists(path, kind) : fs::is_directory(path, kind);
            // The path is resolved before the root test, so one that climbs out with ".." or
            // through a symbolic link is treated like a path that was not found.
            if (found && inside(fs::weakly_canonical(path, kind))) {
                chosen = Native(path);
                form->SetModalResult(mrOk);
                return;
            }
            // Only an answer of false keeps the dialog open; with true, or without a callback, the
            // typed text is dropped and the list decides.
            if (options.ValidateFailed && !options.ValidateFailed(typed)) return;
        }
        chosen = Native(list->ItemIndex >= 0 ? folder / list->Items[size_t(list->ItemIndex)] : folder);
        form->SetModalResult(mrOk);
    };
    fill();
    form->SetActiveControl(list);
    CentreOnActiveMonitor(form, options.Owner);
    TModalResult result = mrNone;
    try {
        result = form->ShowModal();
    } catch (...) {
        form->Free();
        throw;
    }
    // The handlers have already copied the answer into chosen, so nothing is read from the form
    // after this.
    form->Free();
    if (result != mrOk) return false;
    directory = chosen;
    return true;
}
