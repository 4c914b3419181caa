#include "run_import.h"

#include "host_record.h"
#include "import.h"

int32_t RunImport() {
  void* hostWindow = HostRecord().hostWindow;
  const ImportOutcome outcome = Import(platform::MyMusicFolder(hostWindow), platform::SystemOutputFiles(),
                                       platform::ITunesPreferenceFiles());
  for (Message message : outcome.messages) platform::ShowWarning(hostWindow, MessageText(message));
  return 0;
}
