/*
 * Runs DDE execute commands inside the process: connecting finds the handler registered for a
 * service and topic, and a transaction calls it directly with the command text. A client
 * initializes an instance, makes string handles for both names, connects, executes and
 * disconnects. Instances, conversations and servers share one state. String and conversation
 * handles are the addresses of objects held there, and they are searched for before use, so one
 * that is not found is refused without being dereferenced.
 */
#include "platform/win/Dde.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace velmora::win {
namespace {

std::string Folded(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

struct TInstance {
    UINT LastError = DMLERR_NO_ERROR;
    // Each string is allocated separately so that its address, which is the handle, survives
    // growth of the vector.
    std::vector<std::unique_ptr<std::string>> Strings;
};

struct TConversation {
    DWORD Instance = 0;
    TDdeExecuteHandler Handler;
};

struct TDdeState {
    DWORD NextInstance = 1;
    std::map<DWORD, TInstance> Instances;
    std::vector<std::unique_ptr<TConversation>> Conversations;
    std::map<std::string, TDdeExecuteHandler> Servers;  // "service|topic", folded
};

TDdeState& State() {
    static TDdeState state;
    return state;
}

TInstance* InstanceOf(DWORD instance) {
    auto found = State().Instances.find(instance);
    return found == State().Instances.end() ? nullptr : &found->second;
}

const std::string* TextOf(TInstance& instance, HSZ handle) {
    for (const auto& s : instance.Strings)
        if (reinterpret_cast<HSZ>(s.get()) == handle) return s.get();
    return nullptr;
}

TConversation* ConversationOf(HCONV conversation) {
    for (const auto& c : State().Conversations)
        if (reinterpret_cast<HCONV>(c.get()) == conversation) return c.get();
    return nullptr;
}

}  // namespace

// Case does not count: "App" and "System" are stored as "app|system". Registering the pair again
// replaces the handler for later connections only.
void RegisterDdeServer(const std::string& service, const std::string& topic, TDdeExecuteHandler handler) {
    State().Servers[Folded(service + "|" + topic)] = std::move(handler);
}

// Conversations already open keep working, because each holds its own copy of the handler.
void UnregisterDdeServer(const std::string& service, const std::string& topic) {
    State().Servers.erase(Folded(service + "|" + topic));
}

}  // namespace velmora::win

using namespace velmora::win;

UINT DdeInitializeA(DWORD* instance, PFNCALLBACK callback, DWORD command, DWORD reserved) {
    if (!instance || !callback) return DMLERR_INVALIDPARAMETER;
    *instance = State().NextInstance++;
    // The subscript alone creates the instance, with no error and no strings.
    State().Instances[*instance];
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    if (!InstanceOf(instance)) return FALSE;
    // Conversations live outside the instance, so they have to be removed explicitly; its strings
    // go with it.
    std::erase_if(State().Conversations, [&](const auto& c) { return c->Instance == instance; });
    State().Instances.erase(instance);
    return TRUE;
}

// Equal texts still get separate handles, each to be freed by itself. A code page of 0 is accepted
// like CP_WINANSI.
HSZ DdeCreateStringHandleA(DWORD instance, const char* text, int codePage) {
    TInstance* owner = InstanceOf(instance);
    if (!owner || !text || (codePage != CP_WINANSI && codePage != 0)) return nullptr;
    owner->Strings.push_back(std::make_unique<std::string>(text));
    return reinterpret_cast<HSZ>(owner->Strings.back().get());
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ handle) {
    TInstance* owner = InstanceOf(instance);
    if (!owner) return FALSE;
    const size_t before = owner->Strings.size();
    std::erase_if(owner->Strings, [&](const auto& s) { return reinterpret_cast<HSZ>(s.get()) == handle; });
    return owner->Strings.size() != before;
}

// The names are needed only for the lookup, so both string handles may be freed once this returns.
// An unknown string and an unknown server give different last errors.
HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT*) {
    TInstance* owner = InstanceOf(instance);
    if (!owner) return nullptr;
    const std::string* serviceName = TextOf(*owner, service);
    const std::string* topicName = TextOf(*owner, topic);
    if (!serviceName || !topicName) {
        owner->LastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    auto server = State().Servers.find(Folded(*serviceName + "|" + *topicName));
    if (server == State().Servers.end()) {
        owner->LastError = DMLERR_NO_CONV_ESTABLISHED;
        return nullptr;
    }
    State().Conversations.push_back(std::make_unique<TConversation>(TConversation{instance, server->second}));
    return reinterpret_cast<HCONV>(State().Conversations.back().get());
}

BOOL DdeDisconnect(HCONV conversation) {
    const size_t before = State().Conversations.size();
    std::erase_if(State().Conversations, [&](const auto& c) { return reinterpret_cast<HCONV>(c.get()) == conversation; });
    return State().Conversations.size() != before;
}

// The handler runs before this returns, even for an asynchronous request; the timeout only decides
// whether a transaction number is reported.
HDDEDATA DdeClientTransaction(const BYTE* data, DWORD length, HCONV conversation, HSZ, UINT format, UINT type,
                              DWORD timeout, DWORD* result) {
    if (result) *result = 0;
    TConversation* c = ConversationOf(conversation);
    if (!c || type != XTYP_EXECUTE || !data) return nullptr;
    TInstance* owner = InstanceOf(c->Instance);
    std::string command(reinterpret_cast<const char*>(data), length);
    // A sender may count the terminator in the length: "[open]" sent as 7 bytes reaches the
    // handler as 6 characters.
    if (const size_t end = command.find('\0'); end != std::string::npos) command.resize(end);
    // The server may end the conversation while it runs: it holds its own copy of the handler.
    const TDdeExecuteHandler handler = c->Handler;
    if (!handler || !handler(command)) {
        if (owner) owner->LastError = DMLERR_NOTPROCESSED;
        return nullptr;
    }
    if (result && timeout == TIMEOUT_ASYNC) *result = 1;
    // Just a non-null sign of success; there is no data behind it to read or free.
    return reinterpret_cast<HDDEDATA>(uintptr_t(1));
}

// Reading clears the error, so a second call answers DMLERR_NO_ERROR unless something failed in
// between.
UINT DdeGetLastError(DWORD instance) {
    TInstance* owner = InstanceOf(instance);
    if (!owner) return DMLERR_DLL_USAGE;
    const UINT error = owner->LastError;
    owner->LastError = DMLERR_NO_ERROR;
    return error;
}
