// The file dialogs' calls: read the caller's record into a request, run the dialog, and write the
// chosen path and the filter in use back.

#include "platform/shell/filedialog/FileDialog.h"

#include "platform/base/Utf16.h"
#include "platform/shell/filedialog/FileDialogModel.h"
#include "platform/shell/filedialog/FileDialogWindow.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

namespace win {

namespace {

using namespace filedialog;

// Holds the error code of this thread's latest dialog call, and the code around it carries that
// call from record to result. GetFileName clears the code, checks the record, has MakeRequest copy
// it into a DialogRequest and runs the dialog. WriteAnswer touches the caller's record again only
// after a choice. Failures go through Fail, while a cancel returns FALSE directly and so leaves
// the code at 0.
thread_local DWORD lastError = 0;

BOOL Fail(DWORD error)
{
    lastError = error;
    return FALSE;
}

// Stops at the first NUL or at capacity, whichever comes first, so a buffer without a terminator
// is not read past its end.
std::u16string_view Bounded(const char16_t* text, DWORD capacity)
{
    if (!text)
        return {};
    std::u16string_view whole(text, capacity);
    return whole.substr(0, std::min(whole.find(u'\0'), whole.size()));
}

std::u16string_view OrEmpty(const char16_t* text) { return text ? std::u16string_view(text) : std::u16string_view(); }

DialogRequest MakeRequest(const OPENFILENAME& ofn, DialogKind kind)
{
    DialogRequest request;
    request.kind = kind;
    request.flags = ofn.Flags;
    request.title = ofn.lpstrTitle ? std::u16string(ofn.lpstrTitle) : kind == DialogKind::Open ? u"Open" : u"Save As";
    request.filters = ParseFilters(ofn.lpstrFilter);
    // 0 (the custom filter, which this dialog does not keep) and numbers past the end show the first.
    if (ofn.nFilterIndex >= 1 && ofn.nFilterIndex <= request.filters.size())
        request.filterIndex = ofn.nFilterIndex - 1;
    request.start = ChooseStart(Bounded(ofn.lpstrFile, ofn.nMaxFile), OrEmpty(ofn.lpstrInitialDir), CurrentDirectory(),
                                HomeFolder());
    request.defaultExtension = OrEmpty(ofn.lpstrDefExt);
    request.readOnly = (ofn.Flags & OFN_READONLY) != 0;
    return request;
}

// Cuts the text to leave room for the NUL: "report.txt" in a buffer of 8 becomes "report.".
void CopyTruncated(std::u16string_view text, char16_t* buffer, DWORD capacity)
{
    if (!buffer || capacity == 0)
        return;
    std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = u'\0';
}

BOOL WriteAnswer(OPENFILENAME& ofn, const DialogRequest& request, const DialogAnswer& answer)
{
    // Written before the size check, so the caller gets the filter in use even when the path does
    // not fit.
    if (!request.filters.empty())
        ofn.nFilterIndex = static_cast<DWORD>(answer.filterIndex + 1);
    const std::u16string& path = answer.path;
    // The second test keeps both offsets within a WORD, as ExtensionOffset can return the path's
    // full length. A path of 19 characters with nMaxFile 16 fails the first and stores 20.
    if (path.size() + 1 > ofn.nMaxFile || path.size() >= std::numeric_limits<WORD>::max()) {
        // The caller learns the size it needs from the first character.
        ofn.lpstrFile[0] = static_cast<char16_t>(std::min<std::size_t>(path.size() + 1, 0xFFFF));
        return Fail(FNERR_BUFFERTOOSMALL);
    }
    CopyTruncated(path, ofn.lpstrFile, ofn.nMaxFile);
    ofn.nFileOffset = static_cast<WORD>(NameOffset(path));
    ofn.nFileExtension = static_cast<WORD>(ExtensionOffset(path));
    CopyTruncated(NameOf(path), ofn.lpstrFileTitle, ofn.nMaxFileTitle);
    if (answer.readOnly)
        ofn.Flags |= OFN_READONLY;
    else
        ofn.Flags &= ~OFN_READONLY;
    // The current directory belongs to the whole process, so other threads see the change too. A
    // failure here is ignored and the call still succeeds.
    if (!(ofn.Flags & OFN_NOCHANGEDIR)) {
        std::error_code ignored;
        std::filesystem::current_path(Utf16ToUtf8(ParentFolder(path)), ignored);
    }
    return TRUE;
}

BOOL GetFileName(OPENFILENAME* ofn, DialogKind kind)
{
    lastError = 0;
    if (!ofn)
        return Fail(CDERR_INITIALIZATION);
    // Checked before the other fields are read, since their places depend on the caller using this
    // same layout.
    if (ofn->lStructSize != sizeof(OPENFILENAME))
        return Fail(CDERR_STRUCTSIZE);
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
        return Fail(FNERR_BUFFERTOOSMALL);
    DialogRequest request = MakeRequest(*ofn, kind);
    DialogAnswer answer;
    switch (RunFileDialog(ofn->hwndOwner, request, answer)) {
    case DialogEnd::Chosen:
        return WriteAnswer(*ofn, request, answer);
    case DialogEnd::Cancelled:
        return FALSE;
    case DialogEnd::Failed:
        break;
    }
    return Fail(CDERR_DIALOGFAILURE);
}

} // namespace

BOOL GetOpenFileName(OPENFILENAME* ofn) { return GetFileName(ofn, DialogKind::Open); }
BOOL GetSaveFileName(OPENFILENAME* ofn) { return GetFileName(ofn, DialogKind::Save); }
DWORD CommDlgExtendedError() { return lastError; }

} // namespace win
