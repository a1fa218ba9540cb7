#include "rtl/RT_HostPreviews.h"

#include "platform/com/HResult.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_PCBProcs.h"

void StartHostServer(const char* Name) {
    ComPtr<IClient> client = GetClient();
    if (!client) return;
    ComPtr<IUnknown> started;
    // A host without that server is not an error: its previews stay empty.
    client->StartServer(WideString(Name).c_bstr(), started.Put());
}

void StartSchematicServer() { StartHostServer("Sch"); }

void StartPcbServer() {
    StartHostServer("PCB");
    EnsurePcbApi();
}
