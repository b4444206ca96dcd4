// The list view in report view, driven by messages and by the person through the headless backend.

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Utf16.h"
#include "platform/gdi/Gdi.h"
#include "platform/shell/Gesture.h"
#include "platform/user/Screen.h"
#include "platform/user/controls/CommonControls.h"
#include "platform/user/controls/ListViewModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace win;

// What the parent was told, flattened to what the tests compare.
struct Notice {
    UINT code;
    // What the number means depends on the code: a row index for the item, click and label edit
    // notices, the virtual key for LVN_KEYDOWN, and -1 for a notice that carries neither, such as
    // GN_CONTEXTMENU.
    int item = -1;
    UINT newState = 0;
    UINT oldState = 0;
    UINT changed = 0;
    // Equality covers the three state fields too, so an expected {NM_CLICK, 4} also demands that
    // they are zero. Procedure leaves them zero for codes that do not come with an NMLISTVIEW.
    bool operator==(const Notice&) const = default;
};

// Gives failure messages a readable code. Notification codes are negative numbers kept in an
// unsigned type, so an unlisted one is printed as a signed int to stay recognisable.
std::string CodeName(UINT code)
{
    switch (code) {
    case LVN_ITEMCHANGING: return "LVN_ITEMCHANGING";
    case LVN_ITEMCHANGED: return "LVN_ITEMCHANGED";
    case LVN_INSERTITEM: return "LVN_INSERTITEM";
    case LVN_DELETEITEM: return "LVN_DELETEITEM";
    case LVN_DELETEALLITEMS: return "LVN_DELETEALLITEMS";
    case LVN_BEGINLABELEDIT: return "LVN_BEGINLABELEDIT";
    case LVN_ENDLABELEDIT: return "LVN_ENDLABELEDIT";
    case LVN_KEYDOWN: return "LVN_KEYDOWN";
    case LVN_COLUMNCLICK: return "LVN_COLUMNCLICK";
    case NM_CLICK: return "NM_CLICK";
    case NM_DBLCLK: return "NM_DBLCLK";
    case GN_CONTEXTMENU: return "GN_CONTEXTMENU";
    default: return std::to_string(static_cast<int>(code));
    }
}

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Notice. Without it a mismatch would be shown as raw bytes.
void PrintTo(const Notice& n, std::ostream* os)
{
    *os << "{" << CodeName(n.code) << " item " << n.item << " new " << n.newState << " old " << n.oldState << " changed "
        << n.changed << "}";
}

constexpr const char16_t* ParentClass = u"ListViewTestParent";

// The parent window: records every WM_NOTIFY, and a test may answer some.
struct Parent {
    std::vector<Notice> notices;
    std::vector<NMRGINFO> gestures;
    // One entry for each LVN_ENDLABELEDIT: the text the person left, or nullopt when the list sent
    // a null text, which is how it reports a cancelled edit. Take does not clear this, nor
    // gestures, so a test that repeats must clear them itself.
    std::vector<std::optional<std::u16string>> endedWith;
    // Called after the notice is recorded. A value becomes the result of WM_NOTIFY; nullopt falls
    // through to the usual 0, so an answer needs to handle just the codes it cares about.
    std::function<std::optional<LRESULT>(NMHDR*)> answer;

    // A window procedure is a plain function without an object, so the running test's Parent is
    // reached through this pointer. SetUp sets it before the window is created and TearDown clears
    // it after the window is destroyed; while it is null, WM_NOTIFY goes to DefWindowProc.
    static inline Parent* current = nullptr;

    // Turns the structure behind lParam into a Notice according to its code, stores it, then lets
    // the test's answer decide the result. The structure belongs to the sender, so whatever a test
    // needs later is copied out here.
    static LRESULT Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message != WM_NOTIFY || !current)
            return DefWindowProc(hwnd, message, wParam, lParam);
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        Notice notice{header->code};
        switch (header->code) {
        case LVN_ITEMCHANGING:
        case LVN_ITEMCHANGED:
        case LVN_INSERTITEM:
        case LVN_DELETEITEM:
        case LVN_DELETEALLITEMS: {
            // These five codes share the NMLISTVIEW layout. Reading any other code through this
            // type would pick up fields that are not there, so a new code belongs here only if it
            // is sent with the same structure.
            auto* list = reinterpret_cast<NMLISTVIEW*>(lParam);
            notice = Notice{header->code, list->iItem, list->uNewState, list->uOldState, list->uChanged};
            break;
        }
        case NM_CLICK:
        case NM_DBLCLK: notice.item = reinterpret_cast<NMITEMACTIVATE*>(lParam)->iItem; break;
        case LVN_KEYDOWN: notice.item = reinterpret_cast<NMLVKEYDOWN*>(lParam)->wVKey; break;
        case LVN_BEGINLABELEDIT:
        case LVN_ENDLABELEDIT: {
            auto* display = reinterpret_cast<NMLVDISPINFO*>(lParam);
            notice.item = display->item.iItem;
            // The text is copied into a string of its own because pszText is the sender's pointer.
            // Null has to be tested first: it means cancelled, which differs from an empty label.
            if (header->code == LVN_ENDLABELEDIT)
                current->endedWith.push_back(display->item.pszText ? std::optional<std::u16string>(display->item.pszText)
                                                                    : std::nullopt);
            break;
        }
        case GN_CONTEXTMENU: current->gestures.push_back(*reinterpret_cast<NMRGINFO*>(lParam)); break;
        default: break;
        }
        // Recording comes before answering, so a change that the test refuses still shows up as
        // LVN_ITEMCHANGING, and the missing LVN_ITEMCHANGED proves the refusal.
        current->notices.push_back(notice);
        if (current->answer) {
            if (auto answered = current->answer(header))
                return *answered;
        }
        return 0;
    }

    // Hands over what was recorded, keeping only the given codes (all when empty).
    std::vector<Notice> Take(std::vector<UINT> only = {})
    {
        std::vector<Notice> taken;
        for (const Notice& n : notices) {
            if (only.empty() || std::find(only.begin(), only.end(), n.code) != only.end())
                taken.push_back(n);
        }
        // Notices that the filter left out are dropped as well. After Take({NM_CLICK}) a recorded
        // LVN_ITEMCHANGED is gone, so codes to be compared with one another must be asked for in a
        // single call. A bare Take() serves to forget what the preparation caused.
        notices.clear();
        return taken;
    }
};

const std::vector<UINT> StateNotices{LVN_ITEMCHANGING, LVN_ITEMCHANGED};
const std::vector<UINT> Changed{LVN_ITEMCHANGED};

class ListViewTest : public ::testing::Test {
protected:
    // The order matters: the screen is described before the backend starts, the control classes
    // and the parent's class are registered before windows of them are made, and Parent::current
    // is set before the first window can send anything.
    void SetUp() override
    {
        gdi::SetDeviceScreenForTesting({480, 640, 192});
        headless::Start();
        // A failed assertion in SetUp makes GoogleTest skip the test body, so no test runs against
        // a control class that is not registered.
        ASSERT_TRUE(InitCommonControls());
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = Parent::Procedure;
        // A class brush may be a system colour index plus one instead of a real handle; the one is
        // added so that colour 0 is not mistaken for no brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = ParentClass;
        RegisterClass(&windowClass);
        Parent::current = &parent;
        // The borderless popup starts at (0, 0) and covers the 480 by 640 screen, so its client
        // coordinates equal screen coordinates. Tests that tap at fixed points, such as (40, 300),
        // depend on this.
        top = CreateWindowEx(0, ParentClass, u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr);
        SetActiveWindow(top);
    }

    void TearDown() override
    {
        // The window goes first, taking its child lists along, while Parent::current still points
        // to a living object for notices sent on the way. The class can be unregistered once no
        // window uses it.
        DestroyWindow(top);
        Parent::current = nullptr;
        UnregisterClass(ParentClass, nullptr);
        headless::Stop();
        // The screenshot test changes the device screen to another resolution, so the common one
        // is put back for whatever runs next.
        gdi::SetDeviceScreenForTesting({480, 640, 192});
    }

    // A report list view with three columns at (x, y) of the screen.
    HWND MakeList(DWORD style, RECT at = RECT{0, 0, 480, 400}, DWORD exStyle = 0)
    {
        // The rectangle holds edges whereas CreateWindowEx wants a size, hence the subtractions:
        // {0, 0, 480, 300} becomes 480 wide and 300 high.
        HWND list = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | style, at.left,
                                   at.top, at.right - at.left, at.bottom - at.top, top, nullptr, nullptr, nullptr);
        if (exStyle)
            SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, exStyle, static_cast<LPARAM>(exStyle));
        const char16_t* names[] = {u"Channel", u"Users", u"Topic"};
        // The widths add up to 600, more than the 480 of the default list. The hit test expects
        // row bounds of 600, and the scrolling test needs the excess to get a horizontal bar.
        const int widths[] = {200, 100, 300};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMN column{};
            column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
            column.fmt = c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT;
            column.cx = widths[c];
            column.pszText = const_cast<char16_t*>(names[c]);
            SendMessage(list, LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
        }
        return list;
    }

    // Returns the index at which the list really put the row, or -1 when it refused. In a sorted
    // list that may differ from the index asked for: inserting b, c and d at 0 into an ascending
    // list gives 0, 1 and 2.
    static int Insert(HWND list, int index, std::u16string label, LPARAM param = 0, std::u16string users = u"",
                      std::u16string topic = u"")
    {
        LVITEM item{};
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = index;
        item.pszText = label.data();
        item.lParam = param;
        int at = static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
        // The other columns are addressed by the returned index, not the requested one; otherwise
        // a sorted list would get the texts on the wrong row.
        SetText(list, at, 1, users);
        SetText(list, at, 2, topic);
        return at;
    }

    // The row travels in wParam and the column in iSubItem, so no mask is needed. The text is
    // taken by value because pszText wants a writable buffer. Sub-item 0 is the label, and setting
    // it in a sorted list may move the row.
    static void SetText(HWND list, int index, int subItem, std::u16string text)
    {
        LVITEM item{};
        item.iSubItem = subItem;
        item.pszText = text.data();
        SendMessage(list, LVM_SETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }

    static std::u16string Text(HWND list, int index, int subItem = 0)
    {
        // The buffer starts zeroed, so if the list writes nothing the result is an empty string.
        // With the terminator there is room for 127 characters, well above the texts used in these
        // tests.
        char16_t buffer[128]{};
        LVITEM item{};
        item.iSubItem = subItem;
        item.pszText = buffer;
        item.cchTextMax = 128;
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }

    static std::vector<std::u16string> Labels(HWND list)
    {
        std::vector<std::u16string> labels;
        int count = static_cast<int>(SendMessage(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i)
            labels.push_back(Text(list, i));
        return labels;
    }

    static UINT StateOf(HWND list, int index)
    {
        return static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), LVIS_SELECTED | LVIS_FOCUSED));
    }

    // Only the bits in mask are touched: state 0 with mask LVIS_SELECTED deselects and leaves the
    // focus alone. Index -1 applies the change to every row, which some tests use to select or
    // clear the whole list.
    static void SetState(HWND list, int index, UINT state, UINT mask)
    {
        LVITEM item{};
        item.state = state;
        item.stateMask = mask;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }

    static std::vector<int> Selected(HWND list)
    {
        std::vector<int> selected;
        // LVM_GETNEXTITEM looks strictly after the index it is given, so the walk starts at -1 to
        // include row 0, feeds each hit back in, and ends when the list answers -1. The result is
        // therefore in ascending order.
        for (int i = -1; (i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
            selected.push_back(i);
        return selected;
    }

    // The same search from -1, which gives the focused row or -1 when there is none.
    static int Focused(HWND list) { return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED)); }

    // The middle of a row on the screen (the list's parent fills the screen from its corner).
    static POINT RowPoint(HWND list, int index, int x = 40)
    {
        // On input the left field says which part of the row is wanted; the list then overwrites
        // the whole rectangle with the answer in client coordinates.
        RECT rect{LVIR_BOUNDS, 0, 0, 0};
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect));
        // The default x of 40 lies within the 200 pixel label column, so a tap there hits the row
        // even without full-row selection.
        POINT p{rect.left + x, (rect.top + rect.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    }

    // Makes rows whose columns can be predicted: row 3 is "#chan103" with value 1003, users "21"
    // and topic "topic #chan103". Starting at 100 keeps the numbers three digits long, so
    // alphabetical and numeric order agree in sorted lists. The user count stays below 50, hence
    // at most two digits, which the column width test relies on.
    void Fill(HWND list, int count)
    {
        for (int i = 0; i < count; ++i) {
            std::u16string label = u"#chan" + Utf8ToUtf16(std::to_string(100 + i));
            Insert(list, i, label, 1000 + i, Utf8ToUtf16(std::to_string(i * 7 % 50)), u"topic " + label);
        }
    }

    // GoogleTest builds a new fixture object for each test, so the records and the answer start
    // out empty every time.
    Parent parent;
    HWND top = nullptr;
};

TEST(ListViewModelTest, KeepsFocusAndSelectionCountThroughChanges)
{
    controls::ListViewModel model;
    model.SetOrder(controls::ListViewModel::Order::Ascending);
    // Every row is inserted at 0, yet the ascending order decides: the result is Alpha, bravo,
    // charlie, delta, which makes charlie row 2 and delta row 3 below.
    for (const char16_t* label : {u"delta", u"Alpha", u"charlie", u"bravo"})
        model.Insert(0, label, 0, 0);
    model.SetState(2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED); // charlie
    model.SetState(3, LVIS_SELECTED, LVIS_SELECTED);                               // delta
    EXPECT_EQ(model.FocusedItem(), 2);
    EXPECT_EQ(model.SelectedCount(), 2);

    model.Insert(0, u"ALPHA", 0, 0); // after Alpha: the focus moves down with charlie
    EXPECT_EQ(model.Text(1, 0), u"ALPHA");
    EXPECT_EQ(model.FocusedItem(), 3);

    // SetText alone leaves the row where it is; Resort then moves it and returns its new index.
    // The order becomes aardvark, Alpha, ALPHA, bravo, delta, so delta stays row 4 for the Erase
    // below.
    model.SetText(3, 0, u"aardvark"); // charlie renamed: it moves to the top, the focus with it
    EXPECT_EQ(model.Resort(3), 0);
    EXPECT_EQ(model.FocusedItem(), 0);

    model.SetState(1, LVIS_FOCUSED, LVIS_FOCUSED); // focusing another takes it from the first
    EXPECT_EQ(model.State(0) & LVIS_FOCUSED, 0u);
    EXPECT_EQ(model.FocusedItem(), 1);

    model.Erase(4); // delta, selected
    EXPECT_EQ(model.SelectedCount(), 1);
    // This erases Alpha, which took the focus above. The focus is not handed to a neighbour but
    // becomes -1, while aardvark keeps its selection and is still found at 0.
    model.Erase(1);
    EXPECT_EQ(model.FocusedItem(), -1);
    EXPECT_EQ(model.Next(-1, LVIS_SELECTED), 0);

    // A row index that is remembered while another row moves between two places. Moving 5 to 1
    // pushes rows 1 to 4 down, so 3 becomes 4; moving 1 to 5 pulls rows 2 to 5 up, so 3 becomes 2.
    // Rows outside the span stay, the moved row itself follows, and -1 for none remains -1.
    struct Row {
        int kept, from, to, expected;
    };
    for (const Row& row : {Row{5, 5, 1, 1}, Row{3, 5, 1, 4}, Row{0, 5, 1, 0}, Row{3, 1, 5, 2}, Row{6, 1, 5, 6}, Row{-1, 1, 5, -1}})
        EXPECT_EQ(controls::ListViewModel::AfterMove(row.kept, row.from, row.to), row.expected)
            << row.kept << " " << row.from << "->" << row.to;
}

TEST_F(ListViewTest, SortedInsertionChoosesTheIndexByLabelWithoutRegardToCase)
{
    struct Step {
        const char16_t* label;
        int expected;
    };
    struct Case {
        const char* description;
        DWORD style;
        int index;
        std::vector<Step> steps;
        std::vector<std::u16string> order;
    };
    // In the first case "#alpha" lands at 1, behind its equal "#Alpha", and "#BETA" at 3, behind
    // "#beta" at 2. The accented label goes after "#Zeta" at 6, so an accented letter is not filed
    // under its plain form. The sorted cases also show that the requested index is ignored.
    const Case cases[] = {
        {"ascending, equal labels keep their arrival order", LVS_SORTASCENDING, 0,
         {{u"#mIRC", 0}, {u"#beta", 0}, {u"#Alpha", 0}, {u"#alpha", 1}, {u"#Zeta", 4}, {u"#BETA", 3}, {u"#\u00c9t\u00e9", 6}},
         {u"#Alpha", u"#alpha", u"#beta", u"#BETA", u"#mIRC", u"#Zeta", u"#\u00c9t\u00e9"}},
        {"descending", LVS_SORTDESCENDING, 5, {{u"b", 0}, {u"C", 0}, {u"a", 2}}, {u"C", u"b", u"a"}},
        {"unsorted: the index asked for, or the end when beyond it", 0, 7, {{u"x", 0}, {u"y", 1}, {u"z", 2}}, {u"x", u"y", u"z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND list = MakeList(c.style);
        for (const Step& step : c.steps)
            EXPECT_EQ(Insert(list, c.index, step.label), step.expected) << Utf16ToUtf8(step.label);
        EXPECT_EQ(Labels(list), c.order);
        DestroyWindow(list);
    }
    HWND list = MakeList(0);
    // An index beyond the end is pulled back to the end, as the third case shows, but a negative
    // one is refused and adds no row.
    EXPECT_EQ(Insert(list, -1, u"negative"), -1);
    // Renaming an item of a sorted list moves it to where it now sorts.
    HWND sorted = MakeList(LVS_SORTASCENDING);
    for (const char16_t* label : {u"b", u"c", u"d"})
        Insert(sorted, 0, label);
    // Row 2 is d; as A it sorts before b, again without regard to case, and the other two move
    // down.
    SetText(sorted, 2, 0, u"A");
    EXPECT_EQ(Labels(sorted), (std::vector<std::u16string>{u"A", u"b", u"c"}));
}

TEST_F(ListViewTest, GetNextItemWalksSelectedItemsWhileTheyAreDeleted)
{
    HWND list = MakeList(0);
    Fill(list, 10);
    for (int i : {0, 2, 3, 5, 9})
        SetState(list, i, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 5);

    // The values given by Fill name the rows independently of their index, which changes with
    // every deletion.
    std::vector<LPARAM> deleted;
    int i = -1;
    // After row 0 is deleted the search restarts from -1 and finds value 1002 at index 1. Once
    // that is gone, 1003 has moved to index 1 too; searching after 1 would miss it, which is why
    // the loop steps back before going on.
    while ((i = static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0) {
        LVITEM item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
        deleted.push_back(item.lParam);
        SendMessage(list, LVM_DELETEITEM, static_cast<WPARAM>(i), 0);
        --i; // the next item now has the deleted one's index
    }
    EXPECT_EQ(deleted, (std::vector<LPARAM>{1000, 1002, 1003, 1005, 1009}));
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);

    // LVNI_ALL steps one at a time; LVNI_FOCUSED finds the one focused item after the start.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 1, LVNI_ALL), 2);
    // Five rows remain, so 4 is the last one and nothing follows it.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 4, LVNI_ALL), -1);
    SetState(list, 3, LVIS_FOCUSED, LVIS_FOCUSED);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 3);
    // The start row is excluded from the search, so the focused row is not found when starting
    // from itself.
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 3, LVNI_FOCUSED), -1);
}

TEST_F(ListViewTest, FindItemByValueOrLabel)
{
    HWND list = MakeList(0);
    // Index 100 is beyond the end, so rows are appended in this order. The value is the length of
    // the label: 4, 4, 6 and 4. Three rows share the value 4, which lets the rows below tell where
    // a search began.
    for (const char16_t* label : {u"#one", u"#Two", u"#three", u"#two"})
        Insert(list, 100, label, static_cast<LPARAM>(std::u16string_view(label).size()));
    struct Row {
        const char* description;
        int start;
        LVFINDINFO find;
        int expected;
    };
    // A start of -1 includes row 0, while any other start is itself skipped: value 4 searched from
    // 0 gives row 1, though row 0 has it too. From row 3, the last, "#one" is found at 0 only when
    // LVFI_WRAP lets the search go round.
    const Row rows[] = {
        {"by value, from the top", -1, {LVFI_PARAM, nullptr, 6, {}, 0}, 2},
        {"by value, after the start", 0, {LVFI_PARAM, nullptr, 4, {}, 0}, 1},
        {"by value, none", -1, {LVFI_PARAM, nullptr, 99, {}, 0}, -1},
        {"by label, whole and without regard to case", -1, {LVFI_STRING, u"#TWO", 0, {}, 0}, 1},
        {"by label, after the start", 1, {LVFI_STRING, u"#two", 0, {}, 0}, 3},
        {"by label, not a prefix", -1, {LVFI_STRING, u"#t", 0, {}, 0}, -1},
        {"by prefix", -1, {LVFI_PARTIAL | LVFI_STRING, u"#T", 0, {}, 0}, 1},
        {"past the end without wrapping", 3, {LVFI_STRING, u"#one", 0, {}, 0}, -1},
        {"past the end, wrapping", 3, {LVFI_STRING | LVFI_WRAP, u"#one", 0, {}, 0}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SendMessage(list, LVM_FINDITEM, static_cast<WPARAM>(row.start), reinterpret_cast<LPARAM>(&row.find)),
                  row.expected)
            << row.description;
}

TEST_F(ListViewTest, HitTestFindsRowsAndSaysWhereElse)
{
    // Both modes run the same points, because LVS_EX_FULLROWSELECT alters whether the columns
    // beyond the label count as part of the item.
    for (DWORD exStyle : {DWORD{0}, LVS_EX_FULLROWSELECT}) {
        SCOPED_TRACE(exStyle ? "full-row selection" : "label only");
        HWND list = MakeList(0, RECT{0, 0, 480, 400}, exStyle);
        Fill(list, 3);
        RECT label{LVIR_LABEL, 0, 0, 0};
        SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&label));
        RECT bounds{LVIR_BOUNDS, 0, 0, 0};
        SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&bounds));
        // The label part is the first column, 200 wide, whereas the bounds span the three columns,
        // 600, although the list itself is only 480 wide.
        EXPECT_EQ(label.right - label.left, 200);
        EXPECT_EQ(bounds.right - bounds.left, 600);
        int y = (label.top + label.bottom) / 2;
        int rowHeight = label.bottom - label.top;
        struct Row {
            const char* description;
            POINT at;
            int item;
            UINT flags;
        };
        // The points are in the list's client coordinates, based on the middle of row 1. Three row
        // heights further down would be row 4, and only rows 0 to 2 exist. The points outside lie
        // beyond the 480 by 400 window, hence the directional flags.
        const Row rows[] = {
            {"on the label", {label.left + 5, y}, 1, LVHT_ONITEMLABEL},
            {"on the second column", {label.right + 20, y}, exStyle ? 1 : -1, exStyle ? LVHT_ONITEMLABEL : LVHT_NOWHERE},
            {"the row above", {label.left + 5, y - rowHeight}, 0, LVHT_ONITEMLABEL},
            {"below the last item", {label.left + 5, y + 3 * rowHeight}, -1, LVHT_NOWHERE},
            {"on the header", {label.left + 5, 2}, -1, LVHT_NOWHERE},
            {"above the list", {10, -5}, -1, LVHT_ABOVE},
            {"below the list", {10, 500}, -1, LVHT_BELOW},
            {"left of the list", {-3, y}, -1, LVHT_TOLEFT},
            {"right of the list", {490, y}, -1, LVHT_TORIGHT},
        };
        for (const Row& row : rows) {
            // The item starts as 99, so a hit test that returned the right value but forgot to
            // fill in the structure would be caught.
            LVHITTESTINFO info{row.at, 0, 99, 99};
            EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), row.item) << row.description;
            EXPECT_EQ(info.iItem, row.item) << row.description;
            EXPECT_EQ(info.flags, row.flags) << row.description;
        }
        // The sub-item test finds row 1 in the second column in both modes, even where the plain
        // hit test says nowhere.
        LVHITTESTINFO sub{POINT{label.right + 20, y}, 0, 0, 0};
        EXPECT_EQ(SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&sub)), 1);
        EXPECT_EQ(sub.iSubItem, 1);
        DestroyWindow(list);
    }
}

TEST_F(ListViewTest, StateChangesAreAnnouncedAndMayBeRefused)
{
    HWND list = MakeList(0);
    Fill(list, 4);
    // Forgets the insertion notices, so that the comparison below starts from the first state
    // change.
    parent.Take();

    SetState(list, 1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SetState(list, 2, LVIS_FOCUSED, LVIS_FOCUSED); // takes the focus from 1
    SetState(list, 2, LVIS_FOCUSED, LVIS_FOCUSED); // no change, no notice
    // In the numbers, 1 is focused and 2 is selected. Row 1 goes from 0 to 3; then giving row 2
    // the focus first takes it from row 1, 3 to 2, and afterwards sets row 2 from 0 to 1. Each
    // change is a pair, asked before and told after, and the repeated call adds none.
    EXPECT_EQ(parent.Take(StateNotices),
              (std::vector<Notice>{{LVN_ITEMCHANGING, 1, 3, 0, LVIF_STATE}, {LVN_ITEMCHANGED, 1, 3, 0, LVIF_STATE},
                                   {LVN_ITEMCHANGING, 1, 2, 3, LVIF_STATE}, {LVN_ITEMCHANGED, 1, 2, 3, LVIF_STATE},
                                   {LVN_ITEMCHANGING, 2, 1, 0, LVIF_STATE}, {LVN_ITEMCHANGED, 2, 1, 0, LVIF_STATE}}));

    // A parent that answers TRUE to LVN_ITEMCHANGING keeps the item as it was.
    parent.answer = [](NMHDR* header) -> std::optional<LRESULT> {
        if (header->code == LVN_ITEMCHANGING && reinterpret_cast<NMLISTVIEW*>(header)->iItem == 3)
            return TRUE;
        return std::nullopt;
    };
    // Index -1 addresses the four rows one by one, so the refusal for row 3 leaves the others to
    // be selected.
    SetState(list, -1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 3);
    // The refusal is lifted before clearing. Three notices are expected rather than four because
    // row 3 was not selected and so does not change.
    parent.answer = nullptr;
    parent.Take();
    SetState(list, -1, 0, LVIS_SELECTED);
    EXPECT_EQ(parent.Take(Changed).size(), 3u);
    EXPECT_EQ(SendMessage(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);

    // Single selection: selecting one clears the other.
    HWND single = MakeList(LVS_SINGLESEL);
    Fill(single, 3);
    SetState(single, 0, LVIS_SELECTED, LVIS_SELECTED);
    SetState(single, 2, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(Selected(single), std::vector<int>{2});
}

TEST_F(ListViewTest, TapSelectsFocusesAndNotifies)
{
    HWND list = MakeList(0);
    Fill(list, 5);
    headless::PumpUntilIdle();
    parent.Take();

    headless::Tap(RowPoint(list, 2).x, RowPoint(list, 2).y);
    EXPECT_EQ(GetFocus(), list);
    // Selection and focus arrive in one change, not two, and the click is reported after the state
    // is in place.
    EXPECT_EQ(parent.Take({LVN_ITEMCHANGED, NM_CLICK}),
              (std::vector<Notice>{{LVN_ITEMCHANGED, 2, LVIS_SELECTED | LVIS_FOCUSED, 0, LVIF_STATE}, {NM_CLICK, 2}}));

    headless::AdvanceTime(std::chrono::seconds(1)); // not a double tap
    headless::Tap(RowPoint(list, 4).x, RowPoint(list, 4).y);
    // The old row is deselected first and loses the focus in a second change; then the new row
    // gets both at once. The test fixes this order, so joining or swapping the steps in the
    // control would break it.
    EXPECT_EQ(parent.Take({LVN_ITEMCHANGED, NM_CLICK}),
              (std::vector<Notice>{{LVN_ITEMCHANGED, 2, LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED, LVIF_STATE},
                                   {LVN_ITEMCHANGED, 2, 0, LVIS_FOCUSED, LVIF_STATE},
                                   {LVN_ITEMCHANGED, 4, LVIS_SELECTED | LVIS_FOCUSED, 0, LVIF_STATE},
                                   {NM_CLICK, 4}}));

    // A second tap at once is a double tap.
    headless::Tap(RowPoint(list, 4).x, RowPoint(list, 4).y);
    // The second tap is reported as NM_DBLCLK alone, without another NM_CLICK.
    EXPECT_EQ(parent.Take({NM_CLICK, NM_DBLCLK}), (std::vector<Notice>{{NM_DBLCLK, 4}}));

    // Below the items: the selection goes, the focus stays.
    headless::AdvanceTime(std::chrono::seconds(1));
    // Five rows end above y 300 while the list reaches down to 400, so this tap falls on its empty
    // part. It is still reported as a click, with item -1.
    headless::Tap(40, 300);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(Focused(list), 4);
    EXPECT_EQ(parent.Take({NM_CLICK}), (std::vector<Notice>{{NM_CLICK, -1}}));
}

TEST_F(ListViewTest, CtrlAndShiftTapsExtendMultipleSelection)
{
    struct Step {
        int row;
        UINT key; // held during the tap, 0 for none
        std::vector<int> selected;
    };
    struct Case {
        const char* description;
        DWORD style;
        std::vector<Step> steps;
    };
    // The steps of a case build on one another. The Ctrl tap on 3 makes it the anchor, so Shift on
    // 6 selects 3 to 6 and drops 1; Ctrl on 4 then takes it out again. The focus goes to the
    // tapped row even when that row becomes deselected.
    const Case cases[] = {
        {"multiple selection", 0,
         {{1, 0, {1}},
          {3, VK_CONTROL, {1, 3}},
          {6, VK_SHIFT, {3, 4, 5, 6}},
          {4, VK_CONTROL, {3, 5, 6}},
          // A plain tap on one of several selected rows leaves only that one selected.
          {5, 0, {5}},
          {2, 0, {2}}}},
        {"single selection ignores the keys", LVS_SINGLESEL, {{1, 0, {1}}, {3, VK_CONTROL, {3}}, {6, VK_SHIFT, {6}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        HWND list = MakeList(c.style);
        Fill(list, 8);
        headless::PumpUntilIdle();
        for (const Step& step : c.steps) {
            // The key has to be down before the tap and released after it, since the list is to
            // see it held at the moment of the tap.
            if (step.key)
                headless::Key(step.key, true);
            POINT p = RowPoint(list, step.row);
            headless::Tap(p.x, p.y);
            if (step.key)
                headless::Key(step.key, false);
            // A second passes between the steps so that two taps are not joined into a double tap.
            headless::AdvanceTime(std::chrono::seconds(1));
            EXPECT_EQ(Selected(list), step.selected) << "tap on " << step.row;
            EXPECT_EQ(Focused(list), step.row);
        }
        DestroyWindow(list);
    }
}

TEST_F(ListViewTest, KeysMoveFocusAndSelection)
{
    HWND list = MakeList(0, RECT{0, 0, 480, 300});
    Fill(list, 40);
    SetFocus(list);
    SetState(list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    // The steps walk the focus down to row 3 and expect the view not to have scrolled; with fewer
    // visible rows the page down figure would not hold.
    ASSERT_GT(page, 3);
    struct Step {
        const char* description;
        std::vector<UINT> held;
        UINT key;
        int focus;
        std::vector<int> selected;
    };
    // The steps run on the same list, so their order matters. Page down moves by one less than a
    // page, keeping one row in common: with 10 rows to a page, focus 2 goes to 11. Shift with Home
    // extends from the anchor at 39 to 0, which is all 40 rows; its list is left empty here and
    // the loop checks the count.
    const Step steps[] = {
        {"down", {}, VK_DOWN, 1, {1}},
        {"shift down extends", {VK_SHIFT}, VK_DOWN, 2, {1, 2}},
        {"ctrl down moves the focus only", {VK_CONTROL}, VK_DOWN, 3, {1, 2}},
        {"space toggles the focused item", {}, VK_SPACE, 3, {1, 2, 3}},
        {"space again", {}, VK_SPACE, 3, {1, 2}},
        {"up", {}, VK_UP, 2, {2}},
        {"page down", {}, VK_NEXT, 2 + page - 1, {2 + page - 1}},
        {"end", {}, VK_END, 39, {39}},
        {"shift home", {VK_SHIFT}, VK_HOME, 0, {}},
        {"home", {}, VK_HOME, 0, {0}},
    };
    for (const Step& step : steps) {
        for (UINT key : step.held)
            headless::Key(key, true);
        headless::PressKey(step.key);
        for (UINT key : step.held)
            headless::Key(key, false);
        EXPECT_EQ(Focused(list), step.focus) << step.description;
        if (std::string(step.description) == "shift home") {
            EXPECT_EQ(Selected(list).size(), 40u) << step.description;
            continue;
        }
        EXPECT_EQ(Selected(list), step.selected) << step.description;
    }
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 0);
    headless::PressKey(VK_END);
    // The last row sits at the bottom of the view: with 10 rows to a page the top index is 30.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 40 - page);
    std::vector<Notice> keys = parent.Take({LVN_KEYDOWN});
    ASSERT_FALSE(keys.empty());
    // No Take was called during the steps, so the notices of the whole test are here; the last
    // belongs to the End key just pressed. Its item field holds the virtual key.
    EXPECT_EQ(keys.back(), (Notice{LVN_KEYDOWN, static_cast<int>(VK_END)}));
}

TEST_F(ListViewTest, TapAndHoldGivesTheParentAContextMenuNotice)
{
    HWND list = MakeList(0);
    Fill(list, 6);
    headless::PumpUntilIdle();
    SetState(list, 1, LVIS_SELECTED, LVIS_SELECTED);
    SetState(list, 2, LVIS_SELECTED, LVIS_SELECTED);

    struct Case {
        const char* description;
        int row;
        bool rightButton;
        std::vector<int> selected;
    };
    // One list serves the cases in turn, so the first depends on the selection of rows 1 and 2
    // made above, and the later ones replace what their predecessor left.
    const Case cases[] = {
        {"held on a selected item: the selection stays for the menu", 2, false, {1, 2}},
        {"held on another item: it alone is selected", 4, false, {4}},
        {"the desktop's right button is a hold at once", 0, true, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Take empties the notices but not the gestures, so both are cleared to make the count of
        // exactly one meaningful.
        parent.Take();
        parent.gestures.clear();
        POINT p = RowPoint(list, c.row);
        if (c.rightButton) {
            // The right button has pointer actions of its own for hold down and up, so no time
            // needs to pass, unlike the finger's hold in the other branch.
            screen::InjectPointer(screen::PointerAction::HoldDown, p.x, p.y);
            screen::InjectPointer(screen::PointerAction::HoldUp, p.x, p.y);
            headless::PumpUntilIdle();
        } else {
            headless::Hold(p.x, p.y);
        }
        ASSERT_EQ(parent.gestures.size(), 1u);
        EXPECT_EQ(parent.gestures[0].hdr.hwndFrom, list);
        // The gesture carries screen coordinates, so the point from RowPoint can be compared
        // without conversion.
        EXPECT_EQ(parent.gestures[0].ptAction.x, p.x);
        EXPECT_EQ(parent.gestures[0].ptAction.y, p.y);
        EXPECT_EQ(Selected(list), c.selected);
        EXPECT_EQ(Focused(list), c.row);
        EXPECT_TRUE(parent.Take({NM_CLICK}).empty()) << "a hold is not a tap";
        headless::AdvanceTime(std::chrono::seconds(1));
    }
}

TEST_F(ListViewTest, SetRedrawOffLeavesPaintingAndScrollBarsUntilTurnedOn)
{
    HWND list = MakeList(0, RECT{0, 0, 480, 300});
    // Lets the first painting finish, so that the update region is empty before drawing is turned
    // off; otherwise the check after filling would see the old one.
    headless::PumpUntilIdle();
    SendMessage(list, WM_SETREDRAW, FALSE, 0);
    Fill(list, 50);
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(list, &update, FALSE));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(list, SB_VERT, &info);
    // The range is still 0 and the bar absent although 50 rows exist: while redraw is off, the
    // list puts off the scroll bar as well as the painting.
    EXPECT_EQ(info.nMax, 0);
    EXPECT_FALSE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);

    SendMessage(list, WM_SETREDRAW, TRUE, 0);
    EXPECT_TRUE(GetUpdateRect(list, &update, FALSE));
    RECT client{};
    GetClientRect(list, &client);
    // Turning redraw on marks the whole client area for painting, not just the rows that were
    // added.
    EXPECT_TRUE(EqualRect(&update, &client));
    GetScrollInfo(list, SB_VERT, &info);
    // The maximum is the last row's index, not the count: 50 rows give 49.
    EXPECT_EQ(info.nMax, 49);
    EXPECT_EQ(static_cast<int>(info.nPage), SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));
    EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_VSCROLL);
}

TEST_F(ListViewTest, ScrollingKeepsTheTopRowAndFollowsRequests)
{
    HWND list = MakeList(LVS_SORTASCENDING, RECT{0, 0, 480, 300});
    Fill(list, 60);
    headless::PumpUntilIdle();
    int page = static_cast<int>(SendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0));

    EXPECT_TRUE(SendMessage(list, LVM_ENSUREVISIBLE, 30, FALSE));
    // The list scrolls no further than needed, so a row below the view ends up at the bottom: with
    // 10 rows to a page, row 30 gives a top of 21. Row 2, above the view, then becomes the top.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 30 - page + 1);
    EXPECT_TRUE(SendMessage(list, LVM_ENSUREVISIBLE, 2, FALSE));
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 2);

    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row));
    // LVM_SCROLL counts vertical distance in pixels in report view, so three rows are asked for as
    // three row heights: the top goes from 2 to 5.
    SendMessage(list, LVM_SCROLL, 0, 3 * (row.bottom - row.top));
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 5);
    SendMessage(list, WM_VSCROLL, SB_PAGEDOWN, 0);
    // The scroll bar moves by a full page, unlike the Page Down key, which keeps one row in
    // common.
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 5 + page);
    SendMessage(list, WM_VSCROLL, SB_BOTTOM, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 60 - page);
    EXPECT_EQ(GetScrollPos(list, SB_VERT), 60 - page);

    // A row sorted in above the view leaves the top index where it was.
    SendMessage(list, WM_VSCROLL, SB_TOP, 0);
    SendMessage(list, WM_VSCROLL, SB_LINEDOWN, 0);
    // "#a" sorts before "#chan100" and becomes row 0. The top index stays 1, so the view now
    // starts with the row that was 0 before.
    Insert(list, 0, u"#a");
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 1);

    // Columns wider than the view bring the horizontal bar.
    EXPECT_TRUE(GetWindowLong(list, GWL_STYLE) & WS_HSCROLL);
    SendMessage(list, WM_HSCROLL, SB_RIGHT, 0);
    RECT bounds{LVIR_BOUNDS, 0, 0, 0};
    SendMessage(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&bounds));
    RECT client{};
    GetClientRect(list, &client);
    // Scrolled fully right, the last column ends at the view's right edge. It may stop up to 3
    // pixels short of it but must not reach beyond.
    EXPECT_LE(bounds.right, client.right);
    EXPECT_GT(bounds.right, client.right - 4);
}

TEST_F(ListViewTest, ColumnsAndDeletionNotices)
{
    HWND list = MakeList(0);
    Fill(list, 3);
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 100);
    // The width travels in the low word of lParam, so the negative LVSCW_AUTOSIZE is cut to a WORD
    // first to keep its sign bits out of the high word.
    SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE), 0));
    int autoWidth = static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0));
    EXPECT_GT(autoWidth, 0);
    EXPECT_LT(autoWidth, 100); // two digits and the padding

    // Deleting the users column takes its texts; the topic becomes sub-item 1.
    EXPECT_TRUE(SendMessage(list, LVM_DELETECOLUMN, 1, 0));
    EXPECT_EQ(Text(list, 1, 1), u"topic #chan101");
    EXPECT_FALSE(SendMessage(list, LVM_DELETECOLUMN, 5, 0));

    parent.Take();
    EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 1, 0));
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 7, 0));
    // Taken without a filter, so this also proves that the refused deletion of row 7 sent nothing
    // and that deleting brings no other notice along.
    EXPECT_EQ(parent.Take(), (std::vector<Notice>{{LVN_DELETEITEM, 1}}));

    struct Case {
        const char* description;
        LRESULT answer;
        std::vector<Notice> expected;
    };
    const Case cases[] = {
        {"each item is told of", FALSE, {{LVN_DELETEALLITEMS, -1}, {LVN_DELETEITEM, 0}, {LVN_DELETEITEM, 1}}},
        {"a parent answering TRUE wants no more", TRUE, {{LVN_DELETEALLITEMS, -1}}},
    };
    // The list is emptied and refilled before the notices are forgotten, so every case begins with
    // two rows and a clean record.
    for (const Case& c : cases) {
        SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        Fill(list, 2);
        parent.Take();
        parent.answer = [&](NMHDR* header) -> std::optional<LRESULT> {
            if (header->code == LVN_DELETEALLITEMS)
                return c.answer;
            return std::nullopt;
        };
        SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        // TRUE declines the notices for the single items, not the deletion: the list is empty
        // afterwards in both cases.
        EXPECT_EQ(parent.Take(), c.expected) << c.description;
        EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 0);
    }
}

// Label editing needs the edit control; these skip until it is there.
class ListViewLabelEditTest : public ListViewTest {
protected:
    void SetUp() override
    {
        ListViewTest::SetUp();
        // Creating an edit control is the test for whether its class exists. A null handle skips
        // the test rather than failing it; otherwise the probe is destroyed again, so it does not
        // stay as a child of the parent window.
        HWND probe = CreateWindowEx(0, WC_EDIT, u"", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
        if (!probe)
            GTEST_SKIP() << "no edit control yet";
        DestroyWindow(probe);
        list = MakeList(LVS_EDITLABELS | LVS_SORTASCENDING);
        for (const char16_t* label : {u"#b", u"#c", u"#d"})
            Insert(list, 0, label);
        headless::PumpUntilIdle();
    }

    // A child of the parent window, so the inherited TearDown destroys it together with that
    // window.
    HWND list = nullptr;
};

TEST_F(ListViewLabelEditTest, EndsAcceptedRefusedOrCancelled)
{
    struct Case {
        const char* description;
        LRESULT beginAnswer;
        LRESULT endAnswer;
        std::u16string typed;
        UINT endKey; // 0: the focus goes elsewhere
        std::optional<std::u16string> told;
        std::vector<std::u16string> labels;
    };
    const std::vector<std::u16string> unchanged{u"#b", u"#c", u"#d"};
    // The edited row is 1, "#c". Accepted as "#a" it sorts to the top, as "#e" to the end. When
    // the parent answers FALSE it was still told the text, but the label stays. A cancelled edit
    // is told of with a null text, whatever the parent would answer.
    const Case cases[] = {
        {"Enter, accepted: the label is set and sorted", FALSE, TRUE, u"#a", VK_RETURN, u"#a", {u"#a", u"#b", u"#d"}},
        {"Enter, refused by the parent", FALSE, FALSE, u"#a", VK_RETURN, u"#a", unchanged},
        {"Escape cancels", FALSE, TRUE, u"#a", VK_ESCAPE, std::nullopt, unchanged},
        {"focus lost without a change cancels", FALSE, TRUE, u"", 0, std::nullopt, unchanged},
        {"focus lost after a change keeps it", FALSE, TRUE, u"#e", 0, u"#e", {u"#b", u"#d", u"#e"}},
        {"the parent refuses to begin", TRUE, TRUE, u"", VK_RETURN, std::nullopt, unchanged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        for (const char16_t* label : {u"#b", u"#c", u"#d"})
            Insert(list, 0, label);
        parent.Take();
        parent.endedWith.clear();
        parent.answer = [&](NMHDR* header) -> std::optional<LRESULT> {
            if (header->code == LVN_BEGINLABELEDIT)
                return c.beginAnswer;
            if (header->code == LVN_ENDLABELEDIT)
                return c.endAnswer;
            return std::nullopt;
        };
        HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_EDITLABEL, 1, 0));
        // The begin notice is sent even when the parent then refuses, since that notice is the
        // question itself.
        EXPECT_EQ(parent.Take({LVN_BEGINLABELEDIT}), (std::vector<Notice>{{LVN_BEGINLABELEDIT, 1}}));
        // A refused edit yields no window and leaves the list without an edit control, so there is
        // nothing to type into or to end.
        if (c.beginAnswer) {
            EXPECT_EQ(edit, nullptr);
            EXPECT_EQ(SendMessage(list, LVM_GETEDITCONTROL, 0, 0), 0);
            continue;
        }
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(list, LVM_GETEDITCONTROL, 0, 0)), edit);
        EXPECT_EQ(GetFocus(), edit);
        // The edit starts with the old label, so it is emptied before typing; otherwise the typed
        // text would be mixed with "#c". An empty string here means leaving the text untouched.
        if (!c.typed.empty()) {
            SetWindowText(edit, u"");
            headless::TypeText(c.typed);
        }
        // Without a key the edit is ended by moving the focus to the parent window, which keeps a
        // changed text and cancels an unchanged one.
        if (c.endKey)
            headless::PressKey(c.endKey);
        else
            SetFocus(top);
        headless::PumpUntilIdle();
        EXPECT_FALSE(IsWindow(edit));
        // Comparing the whole vector also checks that the end is reported once: losing the focus
        // while the edit is torn down must not send a second notice.
        EXPECT_EQ(parent.endedWith, std::vector<std::optional<std::u16string>>{c.told});
        EXPECT_EQ(Labels(list), c.labels);
    }
}

TEST_F(ListViewLabelEditTest, F2EditsTheFocusedItemAndCancelEditLabelEndsIt)
{
    SetFocus(list);
    // The F2 key acts on the focused row, so the focus is put on row 2, "#d", and the text in the
    // edit then shows that the right row was chosen.
    SetState(list, 2, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    headless::PressKey(0x71); // F2
    HWND edit = reinterpret_cast<HWND>(SendMessage(list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_NE(edit, nullptr);
    char16_t text[16]{};
    GetWindowText(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"#d");
    SendMessage(list, LVM_CANCELEDITLABEL, 0, 0);
    EXPECT_FALSE(IsWindow(edit));
    // Cancelling by message counts as a cancelled edit like Escape: the parent gets a null text,
    // and the focus returns to the list.
    EXPECT_EQ(parent.endedWith, std::vector<std::optional<std::u16string>>{std::nullopt});
    EXPECT_EQ(GetFocus(), list);
}

// Pictures of the list view as a person sees it, at both resolutions.
TEST_F(ListViewTest, Screenshots)
{
    const std::filesystem::path artifacts = QUILLON_ARTIFACTS_DIR;
    std::filesystem::create_directories(artifacts);
    for (int dpi : {192, 96}) {
        SCOPED_TRACE(dpi);
        gdi::SetDeviceScreenForTesting({dpi == 192 ? 480 : 240, dpi == 192 ? 640 : 320, dpi});
        // Positions and sizes below are written for a 240 by 320 screen and multiplied by 2 at 192
        // dpi, so both pictures show the same layout.
        int scale = dpi / 96;
        MoveWindow(top, 0, 0, 240 * scale, 320 * scale, TRUE);
        HWND made[4];
        const DWORD styles[] = {LVS_SHOWSELALWAYS, 0, LVS_SHOWSELALWAYS | LVS_EDITLABELS, 0};
        for (int i = 0; i < 4; ++i) {
            // The index picks a cell of a two by two grid. List 3 starts at (122, 162) and, at 112
            // by 150, ends at (234, 312), just inside 240 by 320.
            made[i] = CreateWindowEx(WS_EX_CLIENTEDGE, WC_LISTVIEW, u"", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING | styles[i],
                                     (4 + (i % 2) * 118) * scale, (4 + (i / 2) * 158) * scale, 112 * scale, 150 * scale, top, nullptr,
                                     nullptr, nullptr);
            // The mask is given for the four lists while the value is 0 for the last, which
            // therefore selects by label only.
            SendMessage(made[i], LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, i == 3 ? 0 : LVS_EX_FULLROWSELECT);
            const char16_t* names[] = {u"Channel", u"Users", u"Topic"};
            for (int c = 0; c < 3; ++c) {
                LVCOLUMN column{LVCF_TEXT | LVCF_WIDTH | LVCF_FMT, c == 1 ? LVCFMT_RIGHT : LVCFMT_LEFT, (c == 1 ? 40 : 60) * scale,
                                const_cast<char16_t*>(names[c]), 0, 0, 0, 0};
                SendMessage(made[i], LVM_INSERTCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
            }
            const char16_t* channels[] = {u"#quillon", u"#Linux", u"#debian", u"#irc", u"#help", u"#Chat", u"#news",
                                          u"#music", u"#books", u"#games", u"#zen", u"#art"};
            for (int k = 0; k < 12; ++k)
                Insert(made[i], 0, channels[k], k, Utf8ToUtf16(std::to_string(k * 37 % 200)), u"Welcome to the channel");
        }
        // Top left: focused, two rows selected, full row. Top right: the same unfocused with
        // LVS_SHOWSELALWAYS off (nothing shown) and scrolled. Bottom left: a label being edited.
        // Bottom right: disabled, label-only selection.
        for (int i : {0, 1}) {
            SetState(made[i], 2, LVIS_SELECTED, LVIS_SELECTED);
            SetState(made[i], 3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
        SetState(made[3], 1, LVIS_SELECTED, LVIS_SELECTED);
        // Row 11 is the last of the twelve, so bringing it into view scrolls the list.
        SendMessage(made[1], LVM_ENSUREVISIBLE, 11, FALSE);
        EnableWindow(made[3], FALSE);
        SetFocus(made[0]);
        headless::PumpUntilIdle();
        std::string suffix = std::to_string(dpi);
        // Builds the end of the file name, "-192dpi.png" or "-96dpi.png", so the two resolutions
        // do not overwrite each other's pictures.
        suffix.insert(0, 1, '-');
        suffix += "dpi.png";
        EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("listview-focused" + suffix)).string()));

        // Unfocused: the selection of LVS_SHOWSELALWAYS stays, in grey.
        SetFocus(top);
        SendMessage(made[2], LVM_EDITLABEL, 4, 0);
        headless::PumpUntilIdle();
        EXPECT_TRUE(headless::SaveScreenshot((artifacts / ("listview-unfocused-editing" + suffix)).string()));
        // The lists are destroyed before the next resolution, which would otherwise draw its own
        // on top of these.
        for (HWND hwnd : made)
            DestroyWindow(hwnd);
    }
}

} // namespace
