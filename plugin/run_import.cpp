#include "run_import.h"

#include "import.h"

int32_t RunImport(void* hostWindow) {
  const ImportParts system{platform::MyMusicFolder(hostWindow),
                           platform::ITunesPreferenceFiles(),
                           library::SystemFileQueries(),
                           platform::SystemOutputFiles(),
                           SystemCp932Table(),
                           SystemShortPaths()};
  const ImportOutcome outcome = Import(system);
  for (Message message : outcome.messages) platform::ShowWarning(hostWindow, MessageText(message));
  return 0;
}
