#include "run_import.h"

int32_t RunImport(void* hostWindow) {
  ImportAtBoundary(
      [hostWindow] {
        const ImportParts system{platform::MyMusicFolder(hostWindow),
                                 platform::ITunesPreferenceFiles(),
                                 platform::SystemFileQueries(),
                                 platform::SystemOutputFiles(),
                                 platform::SystemCp932Table(),
                                 platform::SystemShortPaths()};
        return Import(system);
      },
      [hostWindow](Message message) {
        try {
          platform::ShowWarning(hostWindow, MessageText(message));
        } catch (...) {  // a warning that cannot be shown is not worth the host
        }
      });
  return 0;
}
