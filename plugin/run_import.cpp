#include "run_import.h"

int32_t RunImport(void* hostWindow) {
  ImportAtBoundary(
      [hostWindow] {
        const marovel::ImportParts system{platform::MyMusicFolder(hostWindow),
                                          platform::ITunesPreferenceFiles(),
                                          platform::SystemFileQueries(),
                                          platform::SystemOutputFiles(),
                                          platform::SystemCp932Table(),
                                          platform::SystemShortPaths()};
        return marovel::Import(system);
      },
      [hostWindow](marovel::Message message) {
        try {
          platform::ShowWarning(hostWindow, marovel::MessageText(message));
        } catch (...) {  // a warning that cannot be shown is not worth the host
        }
      });
  return 0;
}
