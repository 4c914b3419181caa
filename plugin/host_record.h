// The plugin's side of the host record.
#pragma once

#include "plugin_info.h"

// The one record of this process, handed to the host by GetPluginInfo.
PluginInfo& HostRecord();

// The function in the record's empty hooks, also given to the parser.
EmptyHook DoNothingHook();
