/*
 * Starts the ident server on demand; one that already runs counts as success and is left as it is.
 */
#include "src/app/IdentStarter.h"

#include "src/settings/Options.h"

namespace quillon {

win::HRESULT IdentStarter::Start()
{
    if (server_.IsRunning())
        return win::S_OK;
    return server_.Start(g_options.IdentPort, g_options.IdentUser);
}

} // namespace quillon
