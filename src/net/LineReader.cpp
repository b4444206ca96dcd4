#include "src/net/LineReader.h"

#include "src/settings/Options.h"

#include "platform/base/CodePage.h"

#include <cstring>

namespace quillon {

void LineReader::OnRead(const char* data, win::DWORD length)
{
    const char* end = data + length;
    while (data < end) {
        // The rest of an over-long line is dropped up to its LF, so that no part of it is read
        // as a line of its own.
        if (discarding_) {
            const void* lf = std::memchr(data, '\n', static_cast<std::size_t>(end - data));
            if (!lf)
                return;
            data = static_cast<const char*>(lf) + 1;
            discarding_ = false;
            continue;
        }
        // Copy the run of ordinary bytes up to the next special byte or the buffer's limit in one go.
        const char* stop = data;
        int room = (MaxLineBytes + 1) - fill_;
        while (stop < end && room > 0 && *stop != '\n' && *stop != '\r' && *stop != '\0') {
            ++stop;
            --room;
        }
        if (stop > data) {
            std::memcpy(lineBuffer_.data() + fill_, data, static_cast<std::size_t>(stop - data));
            fill_ += static_cast<int>(stop - data);
            data = stop;
            if (fill_ > MaxLineBytes) {
                fill_ = 0;
                discarding_ = true;
                OnError(win::E_UNEXPECTED);
            }
            continue;
        }
        char byte = *data++;
        if (byte == '\n')
            DeliverLine();
        else if (byte == '\0')
            OnError(win::E_UNEXPECTED);
        // CR is dropped wherever it stands.
    }
}

void LineReader::DeliverLine()
{
    win::DecodeBytes(g_options.UTF8 ? win::CP_UTF8 : win::CP_ACP,
                     std::string_view(lineBuffer_.data(), static_cast<std::size_t>(fill_)), decoded_);
    fill_ = 0;
    OnLineRead(decoded_);
}

} // namespace quillon
