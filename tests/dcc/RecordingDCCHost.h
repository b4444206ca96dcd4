#pragma once
// A DCC handler for session and window tests: a real registry of sessions, and a record of what
// the sessions asked of it (list updates, CTCP DCC requests, status lines). The chat window is made by whatever
// the test puts in `makeChatWindow`.

#include "src/dcc/DCCSession.h"
#include "src/dcc/DCCSessionHost.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dcc_test {

using namespace quillon;

class RecordingDCCHost : public DCCSessionHost {
public:
    struct Request {
        std::u16string nick;
        std::u16string text;
        bool operator==(const Request&) const = default;
    };

    ~RecordingDCCHost() { sessions.clear(); }

    // Registers a session as the handler does after setting it up.
    template <typename T>
    T& Add(std::unique_ptr<T> session)
    {
        T& added = *session;
        sessions.push_back(std::move(session));
        return added;
    }

    void ShowList(bool show) override { listShown = show; }
    bool IsListShown() const override { return listShown; }
    std::size_t GetSessionCount() const override { return sessions.size(); }
    DCCSession* GetSession(std::size_t index) const override
    {
        return index < sessions.size() ? sessions[index].get() : nullptr;
    }
    std::u16string GetOwnNick() const override { return ownNick; }
    void RemoveSession(DCCSession* session) override
    {
        auto found = std::find_if(sessions.begin(), sessions.end(), [&](const auto& s) { return s.get() == session; });
        if (found == sessions.end())
            return;
        std::unique_ptr<DCCSession> removed = std::move(*found);
        sessions.erase(found);
        ++removedCount;
    }
    void Chat(std::u16string_view nick) override { chatOffers.emplace_back(nick); }
    void Send(std::u16string_view nick) override { sendOffers.emplace_back(nick); }

    void UpdateSession(DCCSession& session) override { updates.emplace_back(&session, session.GetState()); }
    void SendDccRequest(std::u16string_view nick, std::u16string_view text) override
    {
        requests.push_back({std::u16string(nick), std::u16string(text)});
    }
    void Notify(std::u16string_view text) override { notices.emplace_back(text); }
    DCCChatWindow* CreateChatWindow(DCCChat& chat) override
    {
        return makeChatWindow ? makeChatWindow(chat) : nullptr;
    }
    win::HWND GetDialogOwner() const override { return dialogOwner; }
    void OnListWindowDestroyed() override { listShown = false; }

    // The states a session reported through UpdateSession, in order.
    std::vector<int> StatesOf(const DCCSession* session) const
    {
        std::vector<int> states;
        for (const auto& [who, state] : updates)
            if (who == session)
                states.push_back(state);
        return states;
    }

    std::vector<std::unique_ptr<DCCSession>> sessions;
    std::vector<std::pair<const DCCSession*, int>> updates;
    std::vector<Request> requests;
    std::vector<std::u16string> notices;
    std::vector<std::u16string> chatOffers;
    std::vector<std::u16string> sendOffers;
    std::function<DCCChatWindow*(DCCChat&)> makeChatWindow;
    std::u16string ownNick = u"me";
    win::HWND dialogOwner = nullptr;
    bool listShown = false;
    int removedCount = 0;
};

} // namespace dcc_test
