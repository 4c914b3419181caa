// The plugin's side of the host record.
#pragma once

#include "plugin_info.h"

// The one record of this process, handed to the host by GetPluginInfo.
PluginInfo& HostRecord();
