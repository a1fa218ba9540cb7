#pragma once
// The script commands over the portal-cache library's test hooks: "portal-log on|off" logs every
// request the module sends as `portal request OPERATION ARGUMENTS`; "portal-fail OPERATION
// [RECORD] [MESSAGE]" makes every request of the operation fail (wholly, or in the record at
// index RECORD); "portal-hold OPERATION" keeps its requests from completing; "portal-fail off"
// takes the failures and holds back (held requests then go on); "portal-capture OPERATION FILE"
// saves the screen when the module next sends a request of the operation; "portal-sign-out-at
// OPERATION" signs the user out as the portal takes the next request of the operation. Given
// before the library is loaded, they take effect when it opens its store.
#include <string>
#include <vector>

class THostScript;
struct IPortalCacheTestHooks;

// True when words name one of these commands and it ran; false with error set when it failed,
// false with error empty when the command is not one of these.
bool ExecutePortalHookCommand(THostScript& script, const std::vector<std::string>& words, std::string& error);
std::string PortalHookCommandHelp();
// Gives the hooks of a store just opened what the script has asked for so far.
void ApplyPortalHooks(IPortalCacheTestHooks* hooks);
